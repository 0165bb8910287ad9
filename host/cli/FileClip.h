#pragma once

#include "host/Clip.h"
#include "host/cli/ReadAhead.h"
#include "host/cli/SoundFile.h"

namespace StandIn::Cli {

/// A sound file, read through a window: small requests share one read, and filters may look back without a seek.
class FileClip final : public Clip {
public:
    /// Raises Failure.
    explicit FileClip(std::string path);

    const std::string& Path() const { return m_path; }
    /// Raises the first failure of a Read, also when the filter that asked took it for the end of its input.
    void CheckReads() const;

    QRW_AUDIOMEDIATYPE Type() const override { return m_type; }
    HRESULT Read(i64 firstFrame, std::span<float> samples) override;

private:
    void MeasureLength();
    HRESULT MoveWindow(i64 frame);
    HRESULT ReadFile(i64 firstFrame, std::span<float> samples);
    /// Checks frames as they are read, and puts their channels in the module's order.
    HRESULT CheckSamples(i64 firstFrame, std::span<float> samples);
    /// Another handle of the same file, or null where there is none, with `error` saying why.
    SoundFile OpenAgain(std::string& error) const;
    /// For a file that seeks freely: a read on each thread of `m_readAhead`, on a handle of the file of its own.
    std::vector<ReadAhead::Fill> ReadsAhead();
    /// Where the library cannot seek: reads on to `frame`, from the start again when that is behind.
    HRESULT DecodeUpTo(i64 frame);

    const std::string m_path;
    SF_INFO m_info{};
    SoundFile m_file;
    ChannelLayout m_layout;
    QRW_AUDIOMEDIATYPE m_type;
    i64 m_filePosition = 0;
    /// The frames from the start that have been read and found finite.
    i64 m_checkedFrames = 0;
    std::string m_error;

    std::vector<float> m_window;
    i64 m_windowStart = 0;
    i64 m_windowEnd = 0;

    /// The threads of a file that seeks freely own `m_file` and `m_filePosition`, and a second handle. Last, so that
    /// they end before the file closes.
    SoundFile m_secondFile{nullptr, sf_close};
    i64 m_secondPosition = 0;
    std::unique_ptr<ReadAhead> m_readAhead;
};

} // namespace StandIn::Cli
