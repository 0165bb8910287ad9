// Filters two at a time, as an editor strings them together, behind a source that answers in short pieces.
//
// Every ordered pair reads two contents in turn and seeks in one; each filter, followed by the next in the list,
// also meets the corners of length, layout and rate. Every pair at every corner would take eighteen times as long,
// and a corner is a matter of a filter and of what reaches it, not of which filter that came from.
#include "tests/support/ActiveClasses.h"

#include <cmath>
#include <limits>

using namespace StandIn;

namespace {

/// A filter that cannot work on what reaches it, and what it answers then.
struct Refusal {
    std::string_view filter;
    bool (*applies)(const Layout& input);
    HRESULT result;
};

const Refusal kRefusals[] = {
    // It makes one channel of two, and offers nothing for any other layout.
    {"bilingual", [](const Layout& in) { return in.channelMask != QRW_CHANNELS_STEREO; }, QRW_E_NO_FLOAT_FORMAT},
    // The engine that they share takes no more than 192 kHz.
    {"pitch", [](const Layout& in) { return in.sampleRate > 192000; }, QRW_E_FORMAT_MISMATCH},
    {"stretch-wsola", [](const Layout& in) { return in.sampleRate > 192000; }, QRW_E_FORMAT_MISMATCH},
    // Below 208 Hz its 82 ms sequences are no longer than the 16 frames by which they overlap.
    {"stretch-overlap", [](const Layout& in) { return in.sampleRate < 208; }, QRW_E_FORMAT_MISMATCH},
};

/// What a filter makes of the length and layout that reach it.
struct Stream {
    Layout layout;
    i64 frames;
    HRESULT result = S_OK;
};

Stream Through(const ActiveClass& active, Stream in)
{
    if (FAILED(in.result))
        return in;
    for (const Refusal& refusal : kRefusals) {
        if (active.name == refusal.filter && refusal.applies(in.layout))
            return {in.layout, 0, refusal.result};
    }
    if (active.name == "bilingual")
        in.layout.channelMask = QRW_CHANNELS_MONO;
    // The stretchers' settings are tempos: 1.25 plays a quarter faster and so lasts 4/5 as long.
    if (active.name.starts_with("stretch-")) {
        for (const auto& [setting, value] : active.values) {
            if (setting == "Ratio" || setting == "Tempo")
                in.frames = i64(double(in.frames) / value);
        }
    }
    return in;
}

Layout LayoutOf(const MemoryClip& clip)
{
    return {clip.channelMask, clip.sampleRate};
}

/// What one content brought, and the frames that were made up as silence.
struct Rendering {
    HRESULT result = S_OK;
    MemoryClip audio;
    i64 missingFrames = 0;
};

/// Filters in order behind one source, each new and configured.
class Pair : public ActiveClassTest {
protected:
    Chain Wire(const std::vector<ActiveClass>& classes, std::shared_ptr<Clip> clip)
    {
        std::vector<IQRW_Filter*> list;
        for (const ActiveClass& active : classes)
            list.push_back(m_filters.emplace_back(CreateActive<IQRW_Filter>(active)).Get());
        Chain chain(host, list, std::move(clip));
        chain.Source().AnswerInPiecesOf(kPieceFrames);
        return chain;
    }

    /// Reads each content block by block, one block of each in turn, from `startFrame` on.
    std::vector<Rendering> ReadInTurn(Chain& chain, std::vector<QRW_CONTENTKEY> keys, i64 startFrame = 0)
    {
        std::vector<Reader> readers;
        readers.reserve(keys.size());
        std::vector<Rendering> renderings(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            Reader& reader = readers.emplace_back(host, chain.Last(), ReadOptions{kBlockFrames, true, keys[i]});
            renderings[i].result = reader.Negotiate();
            if (SUCCEEDED(renderings[i].result)) {
                const QRW_AUDIOMEDIATYPE type = reader.Type();
                renderings[i].audio = Constant({type.channelMask, type.sampleRate}, type.frameCount - startFrame,
                                               std::numeric_limits<float>::quiet_NaN());
                reader.Seek(startFrame);
            }
        }
        for (bool reading = true; reading;) {
            reading = false;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                Rendering& rendering = renderings[i];
                const std::size_t channels = std::size_t(rendering.audio.Channels());
                const i64 done = readers[i].Position() - startFrame;
                if (FAILED(rendering.result) || done >= rendering.audio.Frames())
                    continue;
                const i64 frames = std::min<i64>(kBlockFrames, rendering.audio.Frames() - done);
                rendering.result =
                    readers[i].Read(std::span(rendering.audio.samples)
                                        .subspan(std::size_t(done) * channels, std::size_t(frames) * channels));
                rendering.missingFrames = readers[i].MissingFrames();
                reading = true;
            }
        }
        return renderings;
    }

    /// The content came whole and finite, or was refused as the table says.
    static void ExpectComplete(const Rendering& rendering, const Stream& expected)
    {
        EXPECT_RESULT(rendering.result, expected.result);
        if (FAILED(rendering.result) || FAILED(expected.result))
            return;
        EXPECT_EQ(rendering.audio.Frames(), expected.frames);
        EXPECT_EQ(rendering.audio.channelMask, expected.layout.channelMask);
        EXPECT_EQ(rendering.audio.sampleRate, expected.layout.sampleRate);
        EXPECT_EQ(rendering.missingFrames, 0);
        EXPECT_TRUE(std::isfinite(Peak(rendering.audio)));
    }

    static constexpr i32 kBlockFrames = 1000;
    static constexpr i64 kPieceFrames = 251;

private:
    std::vector<Ref<IQRW_Filter>> m_filters;
};

/// The stream that comes out of the filters in order.
Stream Expected(const std::vector<ActiveClass>& filters, Stream in)
{
    for (const ActiveClass& active : filters)
        in = Through(active, in);
    return in;
}

/// Each first filter in a test of its own, before every filter in turn.
class EveryPair : public Pair, public testing::WithParamInterface<ActiveClass> {};

INSTANTIATE_TEST_SUITE_P(All, EveryPair, testing::ValuesIn(ActiveFilters()), EachActiveClass::Name);

TEST_P(EveryPair, ServesTwoContentsInTurnAsEachAloneAndSeeks)
{
    // Of other layouts, rates and lengths, so that neither content can pass for the other.
    const std::shared_ptr<MemoryClip> clips[] = {std::make_shared<MemoryClip>(BusyClip(kStereo.At(8000), 4000)),
                                                 std::make_shared<MemoryClip>(BusyClip(kMono.At(11025), 2500))};
    std::vector<QRW_CONTENTKEY> keys = {kAudioContent, kAudioContent};
    keys[1].Tag = 1;

    for (const ActiveClass& second : ActiveFilters()) {
        SCOPED_TRACE(testing::Message() << "then " << second.name);
        const std::vector<ActiveClass> filters = {GetParam(), second};
        Chain chain = Wire(filters, clips[0]);
        chain.Source().SetClip(clips[1], 1);
        const std::vector<Rendering> together = ReadInTurn(chain, keys);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "content " << i);
            const Stream expected = Expected(filters, {LayoutOf(*clips[i]), clips[i]->Frames()});
            ExpectComplete(together[i], expected);
            if (FAILED(expected.result))
                continue;
            // The source serves a tag that it does not know from the clip of tag 0.
            Chain alone = Wire(filters, clips[i]);
            EXPECT_TRUE(SameAudio(together[i].audio, ReadInTurn(alone, {keys[i]})[0].audio));
        }

        const Stream expected = Expected(filters, {LayoutOf(*clips[0]), clips[0]->Frames()});
        const i64 seek = expected.frames / 3;
        ExpectComplete(ReadInTurn(chain, {keys[0]}, seek)[0],
                       {expected.layout, expected.frames - seek, expected.result});
    }
}

/// Each filter followed by the next, the last by the first.
class Neighbours : public Pair, public testing::WithParamInterface<std::size_t> {
public:
    static std::string Name(const testing::TestParamInfo<std::size_t>& row)
    {
        const std::vector<ActiveClass> filters = Of(row.param);
        return TestName(filters[0].name) + "_then_" + TestName(filters[1].name);
    }

protected:
    static std::vector<ActiveClass> Of(std::size_t first)
    {
        const std::vector<ActiveClass> all = ActiveFilters();
        return {all[first], all[(first + 1) % all.size()]};
    }

    const std::vector<ActiveClass> filters = Of(GetParam());
};

INSTANTIATE_TEST_SUITE_P(All, Neighbours, testing::Range<std::size_t>(0, ActiveFilters().size()), Neighbours::Name);

TEST_P(Neighbours, WorkFromEmptyClipsToSurroundAt192Kilohertz)
{
    // Each layout meets each rate and each length once; at the last two rates some filters must refuse.
    const Stream cases[] = {
        {kMono.At(8000), 0},        {kStereo.At(44100), 0},   {kSurround.At(192000), 0},  {kMono.At(192000), 1},
        {kStereo.At(8000), 1},      {kSurround.At(44100), 1}, {kMono.At(44100), 11025},   {kStereo.At(192000), 24000},
        {kSurround.At(8000), 2000}, {kStereo.At(200), 100},   {kStereo.At(384000), 9600},
    };
    for (const Stream& in : cases) {
        SCOPED_TRACE(testing::Message() << in.frames << " frames at " << in.layout.sampleRate << " Hz, mask 0x"
                                        << std::hex << in.layout.channelMask);
        Chain chain = Wire(filters, std::make_shared<MemoryClip>(BusyClip(in.layout, in.frames)));
        ExpectComplete(ReadInTurn(chain, {kAudioContent})[0], Expected(filters, in));
    }
}

/// Each filter before the time-tone filter, whose window ends in the second block.
class BeforeTheTimeTone : public Pair, public testing::WithParamInterface<ActiveClass> {
protected:
    /// The content in blocks of `blockFrames`, but for a first block that is `lead` frames longer.
    MemoryClip ReadAfterALead(Chain& chain, i32 lead, i32 blockFrames)
    {
        Reader reader(host, chain.Last(), {blockFrames + lead, true, kAudioContent});
        EXPECT_OK(reader.Negotiate());
        const QRW_AUDIOMEDIATYPE type = reader.Type();
        MemoryClip out = Constant({type.channelMask, type.sampleRate}, type.frameCount, 0.0f);
        const std::span<float> samples(out.samples);
        const std::size_t channels = std::size_t(out.Channels());
        for (i64 frames = blockFrames + lead; reader.Position() < out.Frames(); frames = blockFrames) {
            frames = std::min(frames, out.Frames() - reader.Position());
            EXPECT_OK(reader.Read(
                samples.subspan(std::size_t(reader.Position()) * channels, std::size_t(frames) * channels)));
        }
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(All, BeforeTheTimeTone, testing::ValuesIn(ActiveFilters()), EachActiveClass::Name);

TEST_P(BeforeTheTimeTone, SoundsAsTheTwoRenderedOneAfterTheOther)
{
    const std::vector<ActiveClass> all = ActiveFilters();
    const ActiveClass& timeTone = *std::ranges::find(all, "time-tone", &ActiveClass::name);
    // The time-tone filter reads its first block with its delay added, and every block after it by that delay ahead.
    // A filter whose samples depend on the blocks gets the same blocks when it is rendered alone.
    const i32 delay = 2 * i32(std::ranges::find(timeTone.values, "StageCount", &ActiveClass::Value::setting)->value);
    const auto clip = std::make_shared<MemoryClip>(BusyClip(kStereo.At(8000), 6000));
    for (const i32 blockFrames : {kBlockFrames, 37}) {
        Chain chain = Wire({GetParam(), timeTone}, clip);
        Chain first = Wire({GetParam()}, clip);
        Chain second = Wire({timeTone}, std::make_shared<MemoryClip>(ReadAfterALead(first, delay, blockFrames)));
        EXPECT_TRUE(SameAudio(ReadAfterALead(chain, 0, blockFrames), ReadAfterALead(second, 0, blockFrames)))
            << blockFrames << "-frame blocks";
    }
}

} // namespace
