/*
 * Serves sequential reads of a clip from a fixed pool of buffers that worker threads fill ahead of
 * the caller. Read copies out of the two stretches taken last and calls Take when neither holds
 * the frame. Take returns the older one to the pool and waits for a worker to deliver the next.
 * Each worker in Run claims the next place under the lock but fills it unlocked. Buffers circulate
 * between free, ready and held, so the pool's size limits how far the workers get ahead.
 */
#include "host/cli/ReadAhead.h"

#include <algorithm>

namespace StandIn::Cli {

namespace {

/// Samples in one stretch, whatever the channels, so that the memory stays the same.
constexpr i64 kStretchSamples = 65536;

} // namespace

ReadAhead::ReadAhead(i64 frames, i64 channels, std::vector<Fill> fills)
    : m_frames(frames), m_channels(channels), m_stretchFrames(std::max<i64>(kStretchSamples / channels, 1)),
      m_fills(std::move(fills))
{
    // The two that the reading thread holds, one being read by each thread, and one ready for each.
    const std::size_t stretches = 2 + 2 * m_fills.size();
    // Two fills make 2 + 2 * 2 = 6 stretches; in stereo each holds 65536 / 2 = 32768 frames.
    for (std::size_t i = 0; i < stretches; ++i) {
        auto& stretch = m_free.emplace_back(std::make_unique<Stretch>());
        stretch->samples.resize(std::size_t(m_stretchFrames * channels));
    }
    for (const Fill& fill : m_fills)
        m_threads.emplace_back([this, &fill] { Run(fill); });
}

ReadAhead::~ReadAhead()
{
    {
        // Set under the lock, so that a worker between testing its condition and going to sleep
        // cannot miss the wake-up.
        const std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

i64 ReadAhead::Read(i64 firstFrame, std::span<float> samples, std::string& error)
{
    i64 copied = 0;
    while (!samples.empty()) {
        if (!(m_current && m_current->Holds(firstFrame)) && !(m_previous && m_previous->Holds(firstFrame)))
            Take(firstFrame);
        const Stretch& stretch = m_current->Holds(firstFrame) ? *m_current : *m_previous;
        const i64 wanted = i64(samples.size()) / m_channels;
        const i64 frames = std::min(stretch.firstFrame + stretch.readFrames - firstFrame, wanted);
        // Holds goes by the frames claimed, not those read. If only 1000 of 32768 frames from
        // frame 0 were read, frame 1000 is still held but leaves 0 to copy, and the error comes
        // out here.
        if (frames <= 0) {
            error = stretch.error;
            return copied;
        }
        std::copy_n(&stretch.samples[std::size_t((firstFrame - stretch.firstFrame) * m_channels)], frames * m_channels,
                    samples.data());
        samples = samples.subspan(std::size_t(frames * m_channels));
        firstFrame += frames;
        copied += frames;
    }
    return copied;
}

void ReadAhead::Take(i64 firstFrame)
{
    std::unique_lock lock(m_lock);
    // The threads read on from the current stretch, unless one of them met a failure where this one begins.
    const bool next = m_current && m_current->EndFrame() == firstFrame && (firstFrame < m_nextFrame || !m_failed);
    if (m_previous)
        m_free.push_back(std::move(m_previous));
    m_previous = std::move(m_current);
    if (!next) {
        for (auto& stretch : m_ready)
            m_free.push_back(std::move(stretch));
        m_ready.clear();
        m_nextFrame = firstFrame;
        m_failed = false;
        m_started = true;
        // Stretches still being filled for the old place are in neither list; the new count makes
        // Run discard them.
        ++m_moves;
    }
    m_changed.notify_all();
    const auto found = [&] {
        return std::ranges::find_if(m_ready, [&](const auto& stretch) { return stretch->firstFrame == firstFrame; });
    };
    m_changed.wait(lock, [&] { return found() != m_ready.end(); });
    const auto taken = found();
    m_current = std::move(*taken);
    m_ready.erase(taken);
    m_changed.notify_all();
}

void ReadAhead::Run(const Fill& fill)
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] {
            return m_stopping || (m_started && !m_failed && !m_free.empty() && m_nextFrame < m_frames);
        });
        if (m_stopping)
            return;
        std::unique_ptr<Stretch> stretch = std::move(m_free.back());
        m_free.pop_back();
        const u64 moves = m_moves;
        stretch->firstFrame = m_nextFrame;
        stretch->frames = std::min(m_stretchFrames, m_frames - m_nextFrame);
        // Moved on before unlocking, so that no two workers claim the same frames.
        m_nextFrame += stretch->frames;
        lock.unlock();

        stretch->error.clear();
        stretch->readFrames =
            fill(stretch->firstFrame, std::span(stretch->samples).first(std::size_t(stretch->frames * m_channels)),
                 stretch->error);

        lock.lock();
        if (moves != m_moves) {
            // Needs no notify, as this same worker tests the pool again at once.
            m_free.push_back(std::move(stretch));
            continue;
        }
        m_failed = m_failed || stretch->readFrames < stretch->frames;
        m_ready.push_back(std::move(stretch));
        m_changed.notify_all();
    }
}

} // namespace StandIn::Cli
