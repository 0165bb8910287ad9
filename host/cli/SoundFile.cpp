#include "host/cli/SoundFile.h"

#include "host/MediaTypes.h"

#include <algorithm>
#include <numeric>

namespace StandIn::Cli {

namespace {

/// The library's name for the speaker of each mask bit.
constexpr int kSpeakers[] = {
    SF_CHANNEL_MAP_LEFT,
    SF_CHANNEL_MAP_RIGHT,
    SF_CHANNEL_MAP_CENTER,
    SF_CHANNEL_MAP_LFE,
    SF_CHANNEL_MAP_REAR_LEFT,
    SF_CHANNEL_MAP_REAR_RIGHT,
    SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER,
    SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER,
    SF_CHANNEL_MAP_REAR_CENTER,
    SF_CHANNEL_MAP_SIDE_LEFT,
    SF_CHANNEL_MAP_SIDE_RIGHT,
    SF_CHANNEL_MAP_TOP_CENTER,
    SF_CHANNEL_MAP_TOP_FRONT_LEFT,
    SF_CHANNEL_MAP_TOP_FRONT_CENTER,
    SF_CHANNEL_MAP_TOP_FRONT_RIGHT,
    SF_CHANNEL_MAP_TOP_REAR_LEFT,
    SF_CHANNEL_MAP_TOP_REAR_CENTER,
    SF_CHANNEL_MAP_TOP_REAR_RIGHT,
};

/// -1 for a speaker that has no bit.
int BitOf(int speaker)
{
    if (speaker >= SF_CHANNEL_MAP_FRONT_LEFT && speaker <= SF_CHANNEL_MAP_FRONT_CENTER)
        return speaker - SF_CHANNEL_MAP_FRONT_LEFT;
    const int* found = std::ranges::find(kSpeakers, speaker);
    return found != std::end(kSpeakers) ? int(found - kSpeakers) : -1;
}

/// The speaker bits of a file that names none.
std::vector<int> CustomaryBits(const SF_INFO& info)
{
    // Up to 7.1, in the order of an Ogg stream. Other formats have the same speakers in the order of their bits.
    static const std::vector<int> kByCount[] = {
        {2},
        {0, 1},
        {0, 2, 1},
        {0, 1, 4, 5},
        {0, 2, 1, 4, 5},
        {0, 2, 1, 4, 5, 3},
        {0, 2, 1, 9, 10, 8, 3},
        {0, 2, 1, 9, 10, 4, 5, 3},
    };
    std::vector<int> bits(info.channels);
    std::iota(bits.begin(), bits.end(), 0);
    if (bits.size() <= std::size(kByCount))
        bits = kByCount[bits.size() - 1];
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_OGG)
        std::ranges::sort(bits);
    return bits;
}

} // namespace

std::string SoundFileError(SNDFILE* file)
{
    std::string text = sf_strerror(file);
    text = text.substr(0, text.find('\n'));
    for (const std::string_view noise : {"System error : ", "Error : "}) {
        if (text.starts_with(noise))
            text.erase(0, noise.size());
    }
    if (text.ends_with('.'))
        text.pop_back();
    return text;
}

ChannelLayout ChannelLayout::OfFile(SNDFILE* file, const SF_INFO& info)
{
    // One channel is mono and two are stereo, whatever the file calls them.
    std::vector<int> map(info.channels);
    if (info.channels > 2 && sf_command(file, SFC_GET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int)))) {
        std::ranges::transform(map, map.begin(), BitOf);
        const ChannelLayout named(map);
        if (std::ranges::min(map) >= 0 && ChannelCount(named.Mask()) == info.channels)
            return named;
    }
    return ChannelLayout(CustomaryBits(info));
}

ChannelLayout ChannelLayout::ForNewFile(SNDFILE* file, const SF_INFO& info, u32 mask)
{
    std::vector<int> map;
    for (std::size_t bit = 0; bit < std::size(kSpeakers); ++bit) {
        if (mask >> bit & 1)
            map.push_back(kSpeakers[bit]);
    }
    if (info.channels > 2 && map.size() == std::size_t(info.channels))
        sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), int(map.size() * sizeof(int)));
    return ChannelLayout(CustomaryBits(info));
}

u32 ChannelLayout::Mask() const
{
    u32 mask = QRW_CHANNELS_FLAG;
    for (const int bit : m_speakerBits)
        mask |= 1u << bit;
    return mask;
}

void ChannelLayout::Reorder(std::span<float> samples, bool toFile) const
{
    if (std::ranges::is_sorted(m_speakerBits))
        return;
    const std::size_t channels = m_speakerBits.size();
    int place[QRW_MAX_CHANNELS];
    for (std::size_t channel = 0; channel < channels; ++channel)
        place[channel] = ChannelCount(Mask() & ((1u << m_speakerBits[channel]) - 1));

    float before[QRW_MAX_CHANNELS];
    for (float* frame = samples.data(); frame != samples.data() + samples.size(); frame += channels) {
        std::copy_n(frame, channels, before);
        for (std::size_t channel = 0; channel < channels; ++channel) {
            if (toFile)
                frame[channel] = before[place[channel]];
            else
                frame[place[channel]] = before[channel];
        }
    }
}

} // namespace StandIn::Cli
