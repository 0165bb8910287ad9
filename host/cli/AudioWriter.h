#pragma once

#include "host/cli/Outputs.h"
#include "host/cli/SoundFile.h"

namespace StandIn::Cli {

/// Each extension that an output may have, and the sample format that it gets: lines for the help.
std::string OutputFormatsHelp();

/// Writes a sound file in the format that its extension names. Raises Failure.
class AudioWriter {
public:
    /// The frame count of `type` is the length to come. `software` is stored in the file where its format can.
    AudioWriter(PendingFile& file, const QRW_AUDIOMEDIATYPE& type, const std::string& software = {});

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
