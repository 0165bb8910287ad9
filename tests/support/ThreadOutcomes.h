// What the many-thread tests share: the classes by name, the answers that the contract does not allow, a render
// in a run, and the end of two renders over a fork.
#pragma once

#include "host/ClipSource.h"
#include "host/Reader.h"
#include "tests/support/ActiveClasses.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace StandIn {

/// The system's code for a possible deadlock. A call on a sender from inside its own event or request may be refused
/// with it at once, changing nothing.
inline constexpr HRESULT kWouldDeadlock = HRESULT(0x8007046B);

inline const ActiveClass& Active(std::string_view name)
{
    static const std::vector<ActiveClass> filters = ActiveFilters();
    // Effects are not among them: a name not found throws rather than reading past the table.
    return filters.at(std::size_t(std::ranges::find(filters, name, &ActiveClass::name) - filters.begin()));
}

/// The answers of a scenario's calls that the contract does not allow, gathered from every thread.
class Outcomes {
public:
    /// A call from outside any event must succeed. One made from inside an event of the object that it calls may
    /// also be refused.
    void Note(std::string_view call, HRESULT result, bool insideEvent = false)
    {
        if (result == S_OK || (insideEvent && result == kWouldDeadlock))
            return;
        const std::scoped_lock lock(m_mutex);
        ++m_unexpected[std::string(call)][result];
    }

    /// Empty when every answer was allowed.
    std::string Unexpected() const
    {
        const std::scoped_lock lock(m_mutex);
        std::ostringstream text;
        for (const auto& [call, results] : m_unexpected) {
            for (const auto& [result, count] : results)
                text << call << " answered 0x" << std::hex << u32(result) << std::dec << " " << count << " times; ";
        }
        return text.str();
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<HRESULT, int>> m_unexpected;
};

/// The whole content of `tag` through `filter`, in a run of its own as a player makes one. A failure comes back, and
/// so does finite input that became NaN or infinite.
inline HRESULT RenderInARun(Host& host, IQRW_Filter& filter, u32 tag)
{
    const ProcessingRun run(filter);
    QRW_RETURN_IF_FAILED(run.Result());
    QRW_CONTENTKEY key = kAudioContent;
    key.Tag = tag;
    Reader reader(host, filter, {.blockFrames = 1000, .key = key});
    QRW_RETURN_IF_FAILED(reader.Negotiate());
    std::vector<float> samples(std::size_t(reader.Type().frameCount) * ChannelCount(reader.Type().channelMask));
    QRW_RETURN_IF_FAILED(reader.Read(samples));
    return std::ranges::all_of(samples, [](float sample) { return std::isfinite(sample); }) ? S_OK : E_FAIL;
}

/// A busy stereo source under `up`, and `up` under both branches of a fork.
inline Ref<ClipSource> WireFork(Host& host, IQRW_Filter& up, IQRW_Filter& left, IQRW_Filter& right)
{
    auto source = Make<ClipSource>(host, std::make_shared<MemoryClip>(BusyClip(kStereo, 8000)));
    EXPECT_OK(up.SetInputObject(0, source.Get()));
    EXPECT_OK(left.SetInputObject(0, &up));
    EXPECT_OK(right.SetInputObject(0, &up));
    return source;
}

/// After two threads rendered both branches of a fork whose `listened` branch has `listener`: every answer was one
/// that the contract allows, the listener heard the analysis, nothing is held, every run ended, and all is unwired.
template <class Listener>
void ExpectTheForkEnded(Host& host, const Outcomes& outcomes, IQRW_Filter& listened, Listener& listener,
                        ClipSource& source, std::initializer_list<IQRW_Filter*> downstreamFirst)
{
    EXPECT_EQ(outcomes.Unexpected(), "");
    EXPECT_GT(listener.statuses.load(), 0);
    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_OK(listened.RemoveNotify(&listener));
    EXPECT_EQ(source.Count().begins, source.Count().ends);
    for (IQRW_Filter* filter : downstreamFirst)
        EXPECT_OK(filter->SetInputObject(0, nullptr));
}

} // namespace StandIn
