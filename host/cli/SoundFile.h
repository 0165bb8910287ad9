// What reading and writing sound files have in common.
#pragma once

#include "qrw/MediaType.h"

#include <sndfile.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace StandIn::Cli {

using SoundFile = std::unique_ptr<SNDFILE, decltype(&sf_close)>;

/// The library's last complaint about a file or, with null, about opening one; on one line.
std::string SoundFileError(SNDFILE* file);

/// The speakers of a file's channels. The module wants them in the order of their bits, which not every format keeps.
class ChannelLayout {
public:
    ChannelLayout() = default;
    /// From the file's own channel map or, failing that, from the custom of its format.
    static ChannelLayout OfFile(SNDFILE* file, const SF_INFO& info);
    /// Also tells the file, as far as its format can say.
    static ChannelLayout ForNewFile(SNDFILE* file, const SF_INFO& info, u32 mask);

    u32 Mask() const;
    void ToMaskOrder(std::span<float> samples) const { Reorder(samples, false); }
    void ToFileOrder(std::span<float> samples) const { Reorder(samples, true); }

private:
    explicit ChannelLayout(std::vector<int> speakerBits) : m_speakerBits(std::move(speakerBits)) {}
    void Reorder(std::span<float> samples, bool toFile) const;

    std::vector<int> m_speakerBits;
};

} // namespace StandIn::Cli
