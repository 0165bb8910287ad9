#pragma once

#include "host/cli/Outputs.h"
#include "host/cli/SoundFile.h"

namespace StandIn::Cli {

/// Writes a sound file in the format that its extension names. Raises Failure.
class AudioWriter {
public:
    /// The frame count of `type` is the length to come.
    AudioWriter(PendingFile& file, const QRW_AUDIOMEDIATYPE& type);

    /// May change the samples.
    void Write(std::span<float> samples);
    void Finish();

private:
    PendingFile& m_pending;
    SF_INFO m_info;
    SoundFile m_file;
    ChannelLayout m_layout;
};

} // namespace StandIn::Cli
