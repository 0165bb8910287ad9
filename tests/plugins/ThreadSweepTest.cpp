// A chain of real filters rendered while other threads set, save, rewire and listen, as an editor's threads do.
// A fault shows as a hang, as a failed call, as something left alive or held, or to the thread sanitizer.
#include "tests/support/ActiveClasses.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <thread>

using namespace StandIn;
using namespace std::chrono_literals;

namespace {

/// An analysing filter first, whose pass is repeated by every change, then a gate, a stretcher and a compressor.
constexpr std::string_view kChain[] = {"normalize", "gate", "stretch-overlap", "level/manual"};

class ThreadSweep : public ActiveClassTest {
protected:
    ThreadSweep()
    {
        const std::vector<ActiveClass> filters = ActiveFilters();
        for (const std::string_view name : kChain) {
            m_classes.push_back(*std::ranges::find(filters, name, &ActiveClass::name));
            m_filters.push_back(CreateActive<IQRW_Filter>(m_classes.back()));
            m_saved.push_back(Save(*Persistent(m_filters.size() - 1)));
        }
    }

    Ref<IQRW_Persistent> Persistent(std::size_t index) const
    {
        Ref<IQRW_Persistent> persistent;
        EXPECT_OK(persistent.Query(*m_filters[index]));
        return persistent;
    }

    /// A chain of the filters in order behind a new source of the clip.
    Chain Chained(const MemoryClip& clip)
    {
        std::vector<IQRW_Filter*> list;
        for (const auto& filter : m_filters)
            list.push_back(filter.Get());
        return {host, list, std::make_shared<MemoryClip>(clip)};
    }

    /// The whole content, as a host plays it. A failure comes back, and so does finite input that became NaN.
    HRESULT RenderOnce(IQRW_Filter& last, const QRW_CONTENTKEY& key)
    {
        Reader reader(host, last, {.blockFrames = 500, .key = key});
        QRW_RETURN_IF_FAILED(reader.Negotiate());
        std::vector<float> samples(std::size_t(reader.Type().frameCount) * ChannelCount(reader.Type().channelMask));
        QRW_RETURN_IF_FAILED(reader.Read(samples));
        return std::ranges::all_of(samples, [](float sample) { return std::isfinite(sample); }) ? S_OK : E_FAIL;
    }

    /// One of the others' calls: a setting, a save, a rewiring or a listener, on a filter chosen at random.
    HRESULT Meddle(int kind, std::minstd_rand& random, ClipSource& source)
    {
        const auto below = [&](std::size_t count) { return std::size_t(random() / 16 % count); };
        const std::size_t index = below(m_filters.size());
        IQRW_Filter& filter = *m_filters[index];
        switch (kind) {
        case 0: {
            // Between its own value and half of it, or on and off.
            const ActiveClass& active = m_classes[index];
            if (active.values.empty() || below(4) == 0)
                return SetSetting(filter, SETTING_Filter_Enabled, BOOL(below(2)));
            const ActiveClass::Value& value = active.values[below(active.values.size())];
            return SetNumber(filter, active.Class().FindSetting(value.setting)->key,
                             value.value / double(1 + below(2)));
        }
        case 1: {
            SavedState state;
            return SaveState(ledger, *Persistent(index), state);
        }
        case 2: {
            // Each filter reads from the source or from one before it, so that no cycle can form.
            const std::size_t input = below(index + 1);
            return filter.SetInputObject(0,
                                         input == index ? static_cast<IQRW_Filter*>(&source) : m_filters[input].Get());
        }
        default: {
            const auto listener = Make<FilterRecorder>(ledger);
            QRW_RETURN_IF_FAILED(filter.AddNotify(listener.Get()));
            std::this_thread::yield();
            return filter.RemoveNotify(listener.Get());
        }
        }
    }

    std::vector<ActiveClass> m_classes;
    std::vector<Ref<IQRW_Filter>> m_filters;
    std::vector<SavedState> m_saved;
};

TEST_F(ThreadSweep, RendersWhileOthersSetSaveRewireAndListen)
{
    constexpr int kSteps = 150;
    const MemoryClip clip = BusyClip(kStereo.At(8000), 4000);
    const MemoryClip expected = Chained(clip).Render();
    Chain chain = Chained(clip);
    chain.Source().AnswerInPiecesOf(300);

    std::atomic<int> meddlers = 4;
    // A preview and an export at once: two contents, each with its own state in every filter.
    std::map<HRESULT, int> renderResults[2];
    std::vector<std::future<void>> threads;
    for (const u32 tag : {0u, 1u}) {
        threads.push_back(std::async(std::launch::async, [&, tag] {
            QRW_CONTENTKEY key = kAudioContent;
            key.Tag = tag;
            // At least twice, and then for as long as others meddle.
            for (int renders = 0; renders < 2 || meddlers > 0; ++renders)
                ++renderResults[tag][RenderOnce(chain.Last(), key)];
        }));
    }
    for (int kind = 0; kind < 4; ++kind) {
        threads.push_back(std::async(std::launch::async, [&, kind] {
            std::minstd_rand random(u32(kind + 1));
            for (int step = 0; step < kSteps; ++step)
                EXPECT_OK(Meddle(kind, random, chain.Source())) << "call " << kind << ", step " << step;
            --meddlers;
        }));
    }
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (auto& thread : threads) {
        if (thread.wait_until(deadline) == std::future_status::timeout) {
            // The threads cannot be joined, nor the test go on.
            std::fputs("ThreadSweep: the threads are still at work after a minute, so they deadlocked\n", stderr);
            std::abort();
        }
    }
    // No render may fail. Every filter here keeps the layout and the rate, so a rewiring changes no more than how
    // long a content lasts, and the frames that a shorter content no longer has come back as silence.
    for (const auto& results : renderResults) {
        for (const auto& [result, count] : results)
            EXPECT_OK(result) << "in " << count << " renders";
    }

    EXPECT_EQ(host.HeldObjects(), 0);
    EXPECT_EQ(chain.Source().Count().locksHeld, 0);

    // Put back as they were, they give what they gave before.
    for (std::size_t i = 0; i < m_filters.size(); ++i) {
        ASSERT_OK(Load(*Persistent(i), m_saved[i]));
        ASSERT_OK(m_filters[i]->SetInputObject(0, i == 0 ? static_cast<IQRW_Filter*>(&chain.Source())
                                                         : m_filters[i - 1].Get()));
    }
    EXPECT_EQ(chain.Source().Count().listeners, 1);
    chain.NewRun();
    EXPECT_TRUE(SameAudio(chain.Render(), expected));
}

} // namespace
