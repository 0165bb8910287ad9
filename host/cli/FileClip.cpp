#include "host/cli/FileClip.h"

#include "host/cli/Failure.h"
#include "host/cli/StatusLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace StandIn::Cli {

namespace {

/// Frames that one read brings, and frames before them that stay in the window.
constexpr i64 kWindowFrames = 32768;
constexpr i64 kLookBackFrames = 4096;

constexpr char kCompressedFromPipe[] =
    "a compressed stream must come from a file, not a pipe, since its length is measured first";

/// Seeking in other files is slow, and in some it does not give the same samples again.
bool SeeksFreely(const SF_INFO& info)
{
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return info.seekable && encoding <= SF_FORMAT_DOUBLE && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC;
}

/// A descriptor of a regular file opened a second time, or -1. Opening a pipe again would wait for a writer that has
/// gone, or take bytes from the decoder; the name "-" stands for standard input, which the decoder already reads.
int OpenRegularAgain(const std::string& path)
{
    const int descriptor = path == "-" ? -1 : open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat status {};
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        return descriptor;
    close(descriptor);
    return -1;
}

/// The same as a stream, or null.
std::unique_ptr<FILE, int (*)(FILE*)> OpenAgain(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(nullptr, std::fclose);
    const int descriptor = OpenRegularAgain(path);
    if (descriptor >= 0)
        file.reset(fdopen(descriptor, "rb"));
    if (!file && descriptor >= 0)
        close(descriptor);
    return file;
}

/// The library reads no further than the length that it has guessed for an MPEG stream. The guess was too low if
/// another frame, and more than a little padding, follows there.
bool MpegGoesOnAfter(const std::string& path, sf_count_t frames)
{
    constexpr off_t kPaddingBytes = 8192;
    const auto bytes = OpenAgain(path);
    if (!bytes)
        return false;
    const int descriptor = fileno(bytes.get());
    SF_INFO info{};
    const SoundFile file(sf_open_fd(descriptor, SFM_READ, &info, SF_FALSE), sf_close);
    float lastFrame[2];
    if (!file || sf_seek(file.get(), frames - 1, SEEK_SET) < 0 ||
        sf_read_float(file.get(), lastFrame, info.channels) == 0)
        return false;
    const off_t end = lseek(descriptor, 0, SEEK_CUR);
    u8 sync[2];
    return lseek(descriptor, 0, SEEK_END) - end > kPaddingBytes && pread(descriptor, sync, 2, end) == 2 &&
           sync[0] == 0xFF && sync[1] >= 0xE0;
}

/// What the header of a RIFF WAVE file says, as far as it can be read; -1 for what it does not say.
struct WaveHeader {
    i64 sampleRate = -1;
    i64 channels = -1;
    /// As the data chunk counts them, or for an RF64 file the ds64 chunk, which comes first.
    i64 promisedFrames = -1;
};

WaveHeader ReadWaveHeader(const std::string& path)
{
    WaveHeader wave;
    const auto file = OpenAgain(path);
    u8 head[12];
    if (!file || std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
        (std::memcmp(head, "RIFF", 4) != 0 && std::memcmp(head, "RF64", 4) != 0) ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return wave;
    const auto number = [](const u8* bytes, int size) {
        u64 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = value << 8 | bytes[i];
        return value;
    };
    constexpr u64 kCountedElsewhere = 0xFFFFFFFF;
    u64 blockAlign = 0, longDataSize = kCountedElsewhere;
    // The data chunk follows a few others, unless the file is not what it says.
    for (int chunk = 0; chunk < 64; ++chunk) {
        u8 header[8], fields[16];
        if (std::fread(header, 1, sizeof header, file.get()) != sizeof header)
            return wave;
        u64 size = number(header + 4, 4);
        if (std::memcmp(header, "data", 4) == 0) {
            if (size == kCountedElsewhere)
                size = longDataSize;
            if (blockAlign != 0 && size != kCountedElsewhere)
                wave.promisedFrames = i64(size / blockAlign);
            return wave;
        }
        long skip = long(size) + long(size & 1);
        const bool format = std::memcmp(header, "fmt ", 4) == 0, longSizes = std::memcmp(header, "ds64", 4) == 0;
        if ((format || longSizes) && size >= sizeof fields) {
            if (std::fread(fields, 1, sizeof fields, file.get()) != sizeof fields)
                return wave;
            if (format) {
                wave.channels = i64(number(fields + 2, 2));
                wave.sampleRate = i64(number(fields + 4, 4));
                blockAlign = number(fields + 12, 2);
            } else {
                longDataSize = number(fields + 8, 8);
            }
            skip -= long(sizeof fields);
        }
        if (std::fseek(file.get(), skip, SEEK_CUR) != 0)
            return wave;
    }
    return wave;
}

[[gnu::always_inline]] inline bool AnyNonFinite(std::span<const float> samples)
{
    u32 any = 0;
    for (const float sample : samples)
        any |= u32((std::bit_cast<u32>(sample) & 0x7F800000u) == 0x7F800000u);
    return any != 0;
}

/// The check is bound by how fast the cache gives the samples, and the wider loads take twice as many at once.
[[gnu::target("avx2")]] bool AnyNonFiniteWide(std::span<const float> samples)
{
    return AnyNonFinite(samples);
}

/// Whether any of the samples is a NaN or infinite: checked in bulk, since nearly every block holds none.
bool HoldsNonFinite(std::span<const float> samples)
{
    return __builtin_cpu_supports("avx2") ? AnyNonFiniteWide(samples) : AnyNonFinite(samples);
}

/// Reads whole frames from `firstFrame`, seeking there from `position` first, and answers how many it read; for the
/// rest, `error` says why.
i64 ReadFrames(SNDFILE* file, const SF_INFO& info, i64& position, i64 firstFrame, std::span<float> samples,
               std::string& error)
{
    if (firstFrame != position && sf_seek(file, firstFrame, SEEK_SET) != firstFrame) {
        error = "cannot seek: " + SoundFileError(file);
        return 0;
    }
    const sf_count_t count = sf_read_float(file, samples.data(), sf_count_t(samples.size()));
    position = firstFrame + count / info.channels;
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = SoundFileError(file);
        return 0;
    }
    if (std::size_t(count) < samples.size())
        error = "ends before the length that it announces";
    return count / info.channels;
}

SoundFile Open(const std::string& path, SF_INFO& info)
{
    // The library takes "-" for standard input, and no signal ends its wait for a terminal.
    std::error_code unknown;
    if (std::filesystem::is_character_file(path == "-" ? "/dev/stdin" : path, unknown))
        throw Failure(path, "is a device, not a sound file");
    if (std::filesystem::is_directory(path, unknown))
        throw Failure(path, "is a folder, not a sound file");
    if (path == "-" && fcntl(STDIN_FILENO, F_GETFD) < 0)
        throw Failure(path, "standard input is closed");
    SoundFile file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        // The library's reader of FLAC seeks while it opens a stream, and then speaks only of lost sync.
        const std::string reason = SoundFileError(nullptr);
        if (!std::filesystem::is_regular_file(path == "-" ? "/dev/stdin" : path, unknown) &&
            reason.starts_with("flac "))
            throw Failure(path, kCompressedFromPipe);
        // The library's own words for these speak of its structures, not of the file.
        const WaveHeader wave = ReadWaveHeader(path);
        if (wave.sampleRate == 0)
            throw Failure(path, "its sample rate is 0");
        if (wave.channels == 0)
            throw Failure(path, "it has no channels");
        throw Failure(path, reason);
    }
    return file;
}

} // namespace

FileClip::FileClip(std::string path) : m_path(std::move(path)), m_file(Open(m_path, m_info))
{
    if (m_info.channels > int(QRW_MAX_CHANNELS))
        throw Failure(m_path, "has more than 31 channels");
    m_window.resize((kLookBackFrames + kWindowFrames) * m_info.channels);
    // A file that was encoded into a pipe has no length, or, as an MPEG stream, one guessed from its first frame.
    const bool mpeg = m_info.seekable && (m_info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    const sf_count_t announced = m_info.frames;
    if (mpeg || announced == SF_COUNT_MAX) {
        // The stream would have to be read again from its start.
        if (!m_info.seekable)
            throw Failure(m_path, kCompressedFromPipe);
        MeasureLength();
    }
    if (mpeg && m_info.frames == announced && MpegGoesOnAfter(m_path, announced))
        throw Failure(m_path, "is longer than it announces, and would be read only in part");
    // The library reads a file that was cut short as far as it goes, and says nothing.
    if (const i64 promised = ReadWaveHeader(m_path).promisedFrames; promised > m_info.frames)
        Warn(m_path, "its header promises " + std::to_string(promised) + " frames, but it holds " +
                         std::to_string(m_info.frames) + "; rendering those");
    m_layout = ChannelLayout::OfFile(m_file.get(), m_info);
    m_type = FloatType(m_layout.Mask(), m_info.samplerate, m_info.frames);
    if (SeeksFreely(m_info))
        m_readAhead = std::make_unique<ReadAhead>(m_info.frames, m_info.channels, ReadsAhead());
}

std::vector<ReadAhead::Fill> FileClip::ReadsAhead()
{
    std::vector<ReadAhead::Fill> fills{[this](i64 firstFrame, std::span<float> samples, std::string& error) {
        return ReadFrames(m_file.get(), m_info, m_filePosition, firstFrame, samples, error);
    }};
    // A second thread reads on a second handle, since one alone cannot copy the file from the system as fast as a
    // filter that only measures takes it. A file that cannot be opened so is read by one thread alone.
    std::string unused;
    m_secondFile = OpenAgain(unused);
    if (!m_secondFile)
        return fills;
    fills.push_back([this](i64 firstFrame, std::span<float> samples, std::string& error) {
        return ReadFrames(m_secondFile.get(), m_info, m_secondPosition, firstFrame, samples, error);
    });
    return fills;
}

SoundFile FileClip::OpenAgain(std::string& error) const
{
    // Standard input is opened anew through its name in the system, which gives a redirected file from its start, at a
    // position of its own.
    const int descriptor = OpenRegularAgain(m_path == "-" ? "/dev/stdin" : m_path);
    if (descriptor < 0) {
        error = "this command reads its input twice, so it needs a file, not a pipe";
        return SoundFile(nullptr, sf_close);
    }
    SF_INFO info{};
    // The library closes the descriptor also when it cannot open the file.
    SoundFile again(sf_open_fd(descriptor, SFM_READ, &info, SF_TRUE), sf_close);
    if (!again || info.channels != m_info.channels || info.samplerate != m_info.samplerate ||
        info.format != m_info.format || info.frames != m_info.frames) {
        error = "changed while it was read";
        again.reset();
    }
    return again;
}

void FileClip::MeasureLength()
{
    while (const sf_count_t frames = sf_readf_float(m_file.get(), m_window.data(), kWindowFrames)) {
        CheckNotCancelled();
        if (sf_error(m_file.get()) != SF_ERR_NO_ERROR)
            throw Failure(m_path, SoundFileError(m_file.get()));
        m_filePosition += frames;
    }
    m_info.frames = m_filePosition;
}

void FileClip::CheckReads() const
{
    if (!m_error.empty())
        throw Failure(m_path, m_error);
}

HRESULT FileClip::Read(i64 firstFrame, std::span<float> samples)
{
    const i64 channels = m_info.channels;
    if (m_readAhead) {
        if (!m_error.empty())
            return E_FAIL;
        if (m_readAhead->Read(firstFrame, samples, m_error) < i64(samples.size()) / channels)
            return E_FAIL;
        return CheckSamples(firstFrame, samples);
    }
    while (!samples.empty()) {
        if (firstFrame < m_windowStart || firstFrame >= m_windowEnd)
            QRW_RETURN_IF_FAILED(MoveWindow(firstFrame));
        const i64 frames = std::min(m_windowEnd - firstFrame, i64(samples.size()) / channels);
        std::copy_n(&m_window[(firstFrame - m_windowStart) * channels], frames * channels, samples.data());
        samples = samples.subspan(frames * channels);
        firstFrame += frames;
    }
    return S_OK;
}

// The library seeks in no file of some encodings, such as GSM 6.10, even where the file itself could. Such a file is
// opened again to go back, and decoded up to the frame, which gives the same samples as the first time.
HRESULT FileClip::DecodeUpTo(i64 frame)
{
    if (frame < m_filePosition) {
        SoundFile again = OpenAgain(m_error);
        if (!again)
            return E_FAIL;
        m_file = std::move(again);
        m_filePosition = 0;
    }
    std::vector<float> passedOver(std::min(frame - m_filePosition, kLookBackFrames) * m_info.channels);
    while (m_filePosition < frame) {
        const i64 frames = std::min<i64>(frame - m_filePosition, i64(passedOver.size()) / m_info.channels);
        const sf_count_t count = sf_readf_float(m_file.get(), passedOver.data(), frames);
        m_filePosition += count;
        if (sf_error(m_file.get()) != SF_ERR_NO_ERROR) {
            m_error = SoundFileError(m_file.get());
            return E_FAIL;
        }
        if (count < frames) {
            m_error = "ends before the length that it announces";
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT FileClip::MoveWindow(i64 frame)
{
    const i64 channels = m_info.channels;
    const i64 held = m_windowEnd - m_windowStart;
    const i64 kept = frame == m_windowEnd ? std::min(held, kLookBackFrames) : 0;
    if (kept < held)
        std::copy_n(m_window.data() + (held - kept) * channels, kept * channels, m_window.data());
    m_windowStart = frame - kept;
    m_windowEnd = frame;

    const i64 frames = std::min<i64>(m_info.frames - frame, kWindowFrames);
    QRW_RETURN_IF_FAILED(ReadFile(frame, std::span(m_window).subspan(kept * channels, frames * channels)));
    m_windowEnd += frames;
    return S_OK;
}

HRESULT FileClip::ReadFile(i64 firstFrame, std::span<float> samples)
{
    if (!m_error.empty())
        return E_FAIL;
    if (firstFrame != m_filePosition && !m_info.seekable)
        QRW_RETURN_IF_FAILED(DecodeUpTo(firstFrame));
    std::string error;
    if (ReadFrames(m_file.get(), m_info, m_filePosition, firstFrame, samples, error) <
        i64(samples.size()) / m_info.channels) {
        m_error = error;
        return E_FAIL;
    }
    return CheckSamples(firstFrame, samples);
}

HRESULT FileClip::CheckSamples(i64 firstFrame, std::span<float> samples)
{
    // One such sample would spread through every filter that measures, and nothing could be heard of the rest. A
    // file that seeks freely gives a command that reads it twice the same samples again, so each is checked once.
    const i64 readFrames = i64(samples.size()) / m_info.channels;
    const i64 checked = SeeksFreely(m_info) ? std::clamp<i64>(m_checkedFrames - firstFrame, 0, readFrames) : 0;
    const std::span<const float> unchecked = samples.subspan(std::size_t(checked * m_info.channels));
    if (HoldsNonFinite(unchecked)) {
        const auto found = std::ranges::find_if(unchecked, [](float sample) { return !std::isfinite(sample); });
        const i64 index = checked * m_info.channels + (found - unchecked.begin());
        m_error = "frame " + std::to_string(firstFrame + index / m_info.channels) + " (counting from 0), channel " +
                  std::to_string(index % m_info.channels + 1) + " (counting from 1) is " +
                  (std::isnan(*found) ? "not a number" : "infinite");
        return E_FAIL;
    }
    if (firstFrame <= m_checkedFrames)
        m_checkedFrames = std::max(m_checkedFrames, firstFrame + readFrames);
    m_layout.ToMaskOrder(samples);
    return S_OK;
}

} // namespace StandIn::Cli
