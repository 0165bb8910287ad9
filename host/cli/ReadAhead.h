#pragma once

#include "qrw/Types.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace StandIn::Cli {

/// Reads the stretches of a file that follow the one asked for on threads of their own, so that the system's copy of
/// the next stretches overlaps the work on this one and the writes. It reads on from wherever it was last asked.
class ReadAhead {
public:
    /// Reads whole frames from `firstFrame` into `samples`, and answers how many of them it read; for the rest,
    /// `error` says why. Each is called on a thread of its own only, so that it may own a handle of the file.
    using Fill = std::function<i64(i64 firstFrame, std::span<float> samples, std::string& error)>;

    ReadAhead(i64 frames, i64 channels, std::vector<Fill> fills);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    /// Whole frames, all inside the file, from one thread at a time. Answers how many frames it copied: fewer than
    /// asked for where one could not be read, and then `error` says why.
    i64 Read(i64 firstFrame, std::span<float> samples, std::string& error);

private:
    struct Stretch {
        i64 firstFrame = 0;
        i64 frames = 0;
        i64 readFrames = 0;
        std::string error;
        std::vector<float> samples;

        i64 EndFrame() const { return firstFrame + frames; }
        bool Holds(i64 frame) const { return frame >= firstFrame && frame < EndFrame(); }
    };

    void Run(const Fill& fill);
    /// Makes current the stretch that begins at `firstFrame`, read again from there if it is not the next one.
    void Take(i64 firstFrame);

    const i64 m_frames;
    const i64 m_channels;
    const i64 m_stretchFrames;
    const std::vector<Fill> m_fills;

    std::mutex m_lock;
    std::condition_variable m_changed;
    /// Read for the current place, in any order, since the threads finish in any order.
    std::vector<std::unique_ptr<Stretch>> m_ready;
    std::vector<std::unique_ptr<Stretch>> m_free;
    /// Where the threads read next; after a stretch that could not be read whole they read no further.
    i64 m_nextFrame = 0;
    bool m_failed = false;
    /// Counts the moves elsewhere, so that a stretch read for the old place is not taken for one of the new.
    u64 m_moves = 0;
    bool m_started = false;
    bool m_stopping = false;

    /// Held by the thread that reads the clip: the stretch last taken, and the one before it, which filters may look
    /// back into.
    std::unique_ptr<Stretch> m_current;
    std::unique_ptr<Stretch> m_previous;

    std::vector<std::thread> m_threads;
};

} // namespace StandIn::Cli
