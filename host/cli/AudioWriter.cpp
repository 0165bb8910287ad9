#include "host/cli/AudioWriter.h"

#include "host/MediaTypes.h"
#include "host/cli/Failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace StandIn::Cli {

namespace {

struct SampleFormat {
    int subtype;
    const char* text;
};

constexpr SampleFormat kSampleFormats[] = {
    {SF_FORMAT_FLOAT, "32-bit float (a .wav file too large for its header is written as RF64)"},
    {SF_FORMAT_PCM_24, "24-bit integers, clipped to full scale"},
    {SF_FORMAT_VORBIS, "Ogg Vorbis, lossy, clipped to full scale"},
    {SF_FORMAT_OPUS, "Ogg Opus, lossy, clipped to full scale"},
    {SF_FORMAT_MPEG_LAYER_III, "MPEG layer III, lossy, clipped to full scale"},
};

constexpr std::pair<std::string_view, int> kFormats[] = {
    {".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},    {".rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT},
    {".w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT},    {".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24},
    {".aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24}, {".aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    {".caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24},   {".au", SF_FORMAT_AU | SF_FORMAT_PCM_24},
    {".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},   {".oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    {".opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},    {".mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III},
};

/// The samples that a 32-bit size field can count, with room left for the header.
constexpr i64 kMaxSmallFileBytes = 0xFFFFFFFF - 4096;

int FormatByExtension(const std::string& path)
{
    std::string extension = std::filesystem::path(path).extension();
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    std::string known;
    for (const auto& [name, format] : kFormats) {
        if (name == extension)
            return format;
        known.append(" ").append(name);
    }
    throw Failure(path, "the extension must be one of" + known);
}

SF_INFO ChooseFormat(const std::string& path, const QRW_AUDIOMEDIATYPE& type)
{
    SF_INFO info{
        .samplerate = type.sampleRate, .channels = ChannelCount(type.channelMask), .format = FormatByExtension(path)};
    const int container = info.format & SF_FORMAT_TYPEMASK;
    const auto exceeds = [&](int bytesPerSample) {
        return type.frameCount > kMaxSmallFileBytes / (bytesPerSample * info.channels);
    };
    if (container == SF_FORMAT_WAV && exceeds(4))
        info.format = SF_FORMAT_RF64 | SF_FORMAT_FLOAT;
    else if (container == SF_FORMAT_WAV && info.channels > 2)
        info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    else if (container == SF_FORMAT_AIFF && exceeds(3))
        throw Failure(path, "the format cannot hold more than 4 GB");
    else if (type.frameCount == 0 &&
             (container == SF_FORMAT_MPEG || (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS))
        throw Failure(path, "the format cannot hold an empty clip");
    return info;
}

PendingFile& Pending(void* context)
{
    return *static_cast<PendingFile*>(context);
}

/// The library writes through us, since it does not report a write that fails while it closes a file.
SF_VIRTUAL_IO g_pendingFileAccess{
    .get_filelen = [](void* file) -> sf_count_t {
        struct stat status {};
        return fstat(Pending(file).Descriptor(), &status) == 0 ? status.st_size : -1;
    },
    .seek = [](sf_count_t offset, int from, void* file) -> sf_count_t {
        return lseek(Pending(file).Descriptor(), offset, from);
    },
    .read = [](void* data, sf_count_t size, void* file) -> sf_count_t {
        return read(Pending(file).Descriptor(), data, size);
    },
    .write = [](const void* data, sf_count_t size, void* file) { return Pending(file).Write(data, size) ? size : 0; },
    .tell = [](void* file) -> sf_count_t { return lseek(Pending(file).Descriptor(), 0, SEEK_CUR); },
};

} // namespace

std::string OutputFormatsHelp()
{
    std::string help = "OUT's extension chooses its format:";
    for (const auto& [subtype, text] : kSampleFormats) {
        std::string extensions;
        for (const auto& [name, format] : kFormats) {
            if ((format & SF_FORMAT_SUBMASK) == subtype)
                extensions.append(" ").append(name);
        }
        extensions.resize(std::max<std::size_t>(extensions.size(), 28), ' ');
        help.append("\n ").append(extensions).append(text);
    }
    return help;
}

AudioWriter::AudioWriter(PendingFile& file, const QRW_AUDIOMEDIATYPE& type, const std::string& software)
    : m_pending(file), m_info(ChooseFormat(file.Path(), type)),
      m_file(sf_open_virtual(&g_pendingFileAccess, SFM_WRITE, &m_info, &file), sf_close)
{
    m_pending.CheckWrites();
    if (!m_file)
        throw Failure(file.Path(), "cannot hold " + std::to_string(ChannelCount(type.channelMask)) + " channels at " +
                                       std::to_string(type.sampleRate) + " Hz: " + SoundFileError(nullptr));
    // The chunk would cost a pass over every sample. An RF64 file starts without one, and this command would add it.
    if ((m_info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RF64)
        sf_command(m_file.get(), SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(m_file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (!software.empty())
        sf_set_string(m_file.get(), SF_STR_SOFTWARE, software.c_str());
    m_layout = ChannelLayout::ForNewFile(m_file.get(), m_info, type.channelMask);
    // Float samples are written as they are, so the file holds at least their bytes, whatever its header takes.
    if ((m_info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT)
        m_pending.Reserve(std::int64_t{type.frameCount} * m_info.channels * std::int64_t{sizeof(float)});
    // Without this, a file that gets no samples may get no header either.
    if ((m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC)
        sf_command(m_file.get(), SFC_UPDATE_HEADER_NOW, nullptr, 0);
}

void AudioWriter::Write(std::span<float> samples)
{
    m_layout.ToFileOrder(samples);
    // The lossy encoders clip nothing, and none of the encoders can take a NaN.
    if ((m_info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_FLOAT) {
        for (float& sample : samples)
            sample = std::isnan(sample) ? 0.0f : std::clamp(sample, -1.0f, 1.0f);
    }
    const sf_count_t written = sf_write_float(m_file.get(), samples.data(), sf_count_t(samples.size()));
    m_pending.CheckWrites();
    if (std::size_t(written) != samples.size())
        throw Failure(m_pending.Path(), SoundFileError(m_file.get()));
}

void AudioWriter::Finish()
{
    const int error = sf_close(m_file.release());
    m_pending.CheckWrites();
    if (error != SF_ERR_NO_ERROR)
        throw Failure(m_pending.Path(), sf_error_number(error));
}

} // namespace StandIn::Cli
