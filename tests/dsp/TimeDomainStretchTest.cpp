/*
 * Holds a time-stretching engine to a plain version that sees the whole input at once, and demands
 * the same bits. PlainBestOffset picks where each sequence starts, PlainStretch cross-fades the
 * sequences, and Stretched drives the engine in uneven pieces, so that a result depending on
 * buffering shows up. The Search tests compare the vector search with the same plain choice for
 * each lane width. Others cover changed parameters, pitch, the pass-through and refused
 * parameters.
 */
#include "dsp/TimeDomainStretch.h"
#include "tests/dsp/Signals.h"

#include <algorithm>

namespace {

// Correlates the tail with the input at each offset, weighting sample i by i * (size - i). With 16
// samples that is 15 at the edges and 64 in the middle, and 0 for the first, which the loop
// therefore skips. Among equal sums max_element returns the first, so the earliest offset wins.
std::size_t PlainBestOffset(std::span<const float> tail, std::span<const float> input, std::size_t seekLength)
{
    std::vector<double> sums(seekLength);
    for (std::size_t i = 1; i < tail.size(); ++i) {
        // Weight times tail is rounded to float, but the sums run in double. Near ties hang on
        // these roundings, so changing the precision here can change the chosen offset.
        const double reference = ToFloat(ToFloat(double(i * (tail.size() - i))) * tail[i]);
        for (std::size_t offset = 0; offset < seekLength; ++offset)
            sums[offset] += input[offset + i] * reference;
    }
    return std::size_t(std::ranges::max_element(sums) - sums.begin());
}

/// The whole input at once, sequence by sequence.
Samples PlainStretch(std::span<const float> input, float tempo, u32 rate)
{
    // At 8000 Hz this gives a seek of 224, a sequence of 656 and an overlap of 224. The minimum of
    // 16 takes over at low rates: at 300 Hz the three are 8, 24 and 16.
    const std::size_t seek = rate * 28 / 1000, sequence = rate * 82 / 1000, overlap = std::max<std::size_t>(seek, 16);
    // The output grows by sequence - overlap samples per round while the input advances by this
    // many: 432 against 540 at 8000 Hz and tempo 1.25.
    const float skip = float(sequence - overlap) * tempo;
    std::span<const float> tail = input.first(overlap);
    input = input.subspan(overlap);
    Samples output;
    // Goes on only while the furthest offset still has a full sequence behind it and the skip
    // leaves an overlap. For 8000 Hz and 1.25 that takes 224 + max(540 + 224, 656) = 988 samples.
    for (float carried = 0; input.size() >= seek + std::max(std::size_t(skip + 0.5) + overlap, sequence);) {
        const auto chosen = input.subspan(PlainBestOffset(tail, input, seek), sequence);
        for (std::size_t i = 0; i < overlap; ++i)
            output.push_back(float((tail[i] * double(overlap - i) + chosen[i] * double(i)) / double(overlap)));
        // Does nothing if the sequence is shorter than two overlaps. At 300 Hz it would run from
        // 16 to 8, and the round yields just the 16 mixed samples.
        for (std::size_t i = overlap; i < sequence - overlap; ++i)
            output.push_back(chosen[i]);
        // Held back from the output, to be mixed into the next sequence. It is a view of the
        // caller's samples, so moving `input` on does not disturb it.
        tail = chosen.last(overlap);
        // Only whole samples can be consumed, so the fraction is kept for later rounds. At 208 Hz
        // and tempo 0.5 the skip is 0.5: one round consumes nothing and the next consumes 1.
        carried += skip;
        input = input.subspan(std::size_t(carried));
        carried -= std::floor(carried);
    }
    return output;
}

/// Feeds and drains the engine in uneven pieces.
Samples Stretched(std::span<const float> input, double tempo, u32 rate)
{
    CTimeDomainStretch engine;
    EXPECT_OK(engine.SetParameters(tempo, rate));
    Samples output;
    // Input pieces run from 0 to 300 samples and output pieces from 0 to 289, so empty ones occur
    // as well. The loop also drains what is ready after the last input; input too short for
    // another sequence stays in the engine.
    for (std::size_t step = 1; !input.empty() || engine.OutputCount() != 0; ++step) {
        const std::size_t count = std::min(step * step % 301, input.size());
        EXPECT_OK(engine.AppendInput(input.first(count)));
        input = input.subspan(count);
        EXPECT_OK(engine.Process());
        Samples piece(step * 37 % 290);
        piece.resize(engine.TakeOutput(piece));
        output.insert(output.end(), piece.begin(), piece.end());
    }
    return output;
}

class Search : public testing::TestWithParam<SearchLanes> {
protected:
    void SetUp() override
    {
        // Relies on the enumerators of SearchLanes being ordered by width.
        if (GetParam() > WidestSearchLanes())
            GTEST_SKIP() << "This processor has no such vectors.";
    }

    std::size_t Find(const Samples& tail, const Samples& input)
    {
        // The input must be no shorter than the tail, or this unsigned difference wraps.
        const std::size_t seekLength = input.size() - tail.size();
        EXPECT_OK(m_search.Reserve(tail.size(), seekLength));
        return m_search.FindBestOffset(tail, input, seekLength);
    }

    OverlapSearch m_search{GetParam()};
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Lanes, Search, testing::Values(SearchLanes::Sse2, SearchLanes::Avx2));

TEST_P(Search, FindsAMatchAtEveryOffsetAndPrefersTheEarliest)
{
    const Samples tail(16, 0.5f);
    for (std::size_t offset = 0; offset < 101; ++offset) {
        Samples input(101 + tail.size());
        // Every offset from this one on sees a full match and ties, so only a search that prefers
        // the earliest returns it.
        std::fill(input.begin() + offset + 1, input.end(), 0.5f); // The tail's first sample has no weight.
        EXPECT_EQ(Find(tail, input), offset);
    }
    // All sums are negative here, and in the next check there are no candidates at all; both must
    // give 0.
    EXPECT_EQ(Find(tail, Samples(100, -1.0f)), 0u);
    EXPECT_EQ(Find(tail, Samples(16)), 0u);
}

TEST_P(Search, DecidesNearTiesAsASumInOrderDoes)
{
    // 224 and 1344 are multiples of 7 and get a period of 7, the others a period of 2. Offsets a
    // whole period apart see the same samples, which adds exact ties to the near ones.
    for (const std::size_t length : {17, 224, 1234, 1344}) {
        for (u32 seed = 0; seed < 4; ++seed) {
            // A short period against a constant tail: the candidates differ by little more than their rounding.
            const Samples period = Noise(length % 7 == 0 ? 7 : 2, 1, seed);
            Samples input(2 * length);
            for (std::size_t i = 0; i < input.size(); ++i)
                input[i] = period[i % period.size()];
            for (const Samples& tail : {Samples(length, 0.3f), Noise(length, 1, seed)})
                EXPECT_EQ(Find(tail, input), PlainBestOffset(tail, input, length)) << length << ", " << seed;
        }
    }
}

TEST(TimeDomainStretch, AnyPiecesGiveTheSamplesOfThePlainMethod)
{
    // At 300 Hz a sequence is shorter than two overlaps, and at 208 Hz only every other one consumes a sample.
    const std::pair<float, u32> cases[] = {{1.25f, 8000}, {0.5f, 8000}, {2.0f, 11025}, {1.37f, 1000},
                                           {0.7f, 500},   {1.5f, 300},  {0.5f, 208}};
    for (const auto& [tempo, rate] : cases) {
        const Samples input = Noise(2 * rate);
        EXPECT_TRUE(SameBits(Stretched(input, tempo, rate), PlainStretch(input, tempo, rate))) << tempo << ", " << rate;
    }
}

TEST(TimeDomainStretch, OnlyALongerOverlapStartsTheStreamAgain)
{
    // At 8000 Hz and tempo 1.25 every sequence consumes exactly 540 samples, so new parameters carry no fraction away.
    const Samples first = Noise(5000, 1, 1), second = Noise(6000, 1, 2);
    const auto drained = [](CTimeDomainStretch& engine) {
        Samples output(engine.OutputCount());
        engine.TakeOutput(output);
        return output;
    };
    CTimeDomainStretch engine;
    ASSERT_OK(engine.SetParameters(1.25, 8000));
    ASSERT_OK(engine.AppendInput(first));
    ASSERT_OK(engine.Process());
    Samples output = drained(engine);
    // Setting the same parameters again must not disturb the stream: the output has to equal that
    // of both inputs joined.
    ASSERT_OK(engine.SetParameters(1.25, 8000));
    ASSERT_OK(engine.AppendInput(second));
    ASSERT_OK(engine.Process());
    const Samples more = drained(engine);
    output.insert(output.end(), more.begin(), more.end());
    Samples whole = first;
    whole.insert(whole.end(), second.begin(), second.end());
    EXPECT_TRUE(SameBits(output, PlainStretch(whole, 1.25f, 8000)));

    // A longer overlap takes a new tail from what is queued, which is then stretched as if the stream began there.
    ASSERT_OK(engine.SetParameters(1.25, 11025));
    // The overlap grows from 224 to 308 samples. InputCount is read before the next append, so it
    // marks the part of `whole` that is still queued.
    Samples rest(whole.end() - std::ptrdiff_t(engine.InputCount()), whole.end());
    ASSERT_OK(engine.AppendInput(first));
    rest.insert(rest.end(), first.begin(), first.end());
    ASSERT_OK(engine.Process());
    EXPECT_TRUE(SameBits(drained(engine), PlainStretch(rest, 1.25f, 11025)));
}

TEST(TimeDomainStretch, ChangesTheLengthButNotThePitch)
{
    // The overlap of 224 samples holds seven periods, so every join can be seamless.
    const Samples output = Stretched(Tone(40000, 1.0 / 32), 1.25, 8000);
    // The tolerance leaves room for the input that is too short for another sequence.
    EXPECT_NEAR(double(output.size()), 40000 / 1.25, 1000);
    EXPECT_TRUE(Near(output, Tone(output.size(), 1.0 / 32), 1e-6));
}

TEST(TimeDomainStretch, ATempoThatRoundsToOnePassesAChannelThrough)
{
    CTimeDomainStretch engine;
    ASSERT_OK(engine.SetParameters(1.0000000001, 48000));
    // Reads channel 2 of frames of three, which are the samples 3 and 6. TakeOutput below writes
    // them to channel 1 of frames of two and leaves the other places at 0.
    ASSERT_OK(engine.AppendInput(Samples{1, 2, 3, 4, 5, 6}, 3, 2));
    ASSERT_OK(engine.Process());
    EXPECT_EQ(engine.InputCount(), 0u);
    Samples frames(6);
    EXPECT_EQ(engine.TakeOutput(frames, 2, 1), 2u);
    EXPECT_EQ(frames, (Samples{0, 3, 0, 6, 0, 0}));
}

TEST(TimeDomainStretch, RefusesParametersAtWhichItCouldNotAdvance)
{
    // At 207 Hz sequence and overlap are both 16 samples, which leaves nothing to skip; 208 Hz
    // gives 17 and is accepted above. After a refusal the new engine passes its input through
    // unchanged.
    const std::pair<double, u32> cases[] = {{1.5, 0},   {1.5, 100},    {2.0, 207},  {0.0, 8000},
                                            {-1, 8000}, {1e-20, 8000}, {NAN, 8000}, {1e20, 8000}};
    for (const auto& [tempo, rate] : cases) {
        CTimeDomainStretch engine;
        EXPECT_RESULT(engine.SetParameters(tempo, rate), E_INVALIDARG) << tempo << ", " << rate;
        ASSERT_OK(engine.AppendInput(Samples(1000)));
        EXPECT_OK(engine.Process());
        EXPECT_EQ(engine.OutputCount(), 1000u);
    }
}
