// A filter gives the same samples however many frames the host asks for at a time.
#include "tests/support/ActiveClasses.h"

#include <map>

namespace {

enum class Exception {
    /// Its output differs with the blocks, as it should.
    kDependsOnBlocks,
    /// Its own test shows this, over blocks of one frame and answers in pieces.
    kShownElsewhere,
};

const std::map<std::string_view, Exception> kExceptions = {
    // The compressor raises the envelope ahead of a rise only as far back as the block at hand reaches.
    {"level", Exception::kDependsOnBlocks},
    {"level/manual", Exception::kDependsOnBlocks},
    // The crossfade's clock runs ahead by the notch's delay throughout the first block of a content.
    {"time-tone", Exception::kDependsOnBlocks},
    // Stretch.DependsNeitherOnBlocksNorOnPieces.
    {"stretch-gauss", Exception::kShownElsewhere},
    {"stretch-overlap", Exception::kShownElsewhere},
    {"stretch-wsola", Exception::kShownElsewhere},
    {"pitch", Exception::kShownElsewhere},
    // NoiseReduction.GivesTheSameSamplesHoweverRequestsAndAnswersAreCut.
    {"denoise", Exception::kShownElsewhere},
    // DCOffsetHighPass.DeliversTheWholeContentInBlocksOfAnySize.
    {"dc-offset/high-pass", Exception::kShownElsewhere},
};

std::vector<ActiveClass> FiltersToSweep()
{
    std::vector<ActiveClass> filters = ActiveFilters();
    std::erase_if(filters, [](const ActiveClass& active) {
        const auto found = kExceptions.find(active.name);
        return found != kExceptions.end() && found->second == Exception::kShownElsewhere;
    });
    return filters;
}

using BlockSizeSweep = EachActiveClass;

INSTANTIATE_TEST_SUITE_P(All, BlockSizeSweep, testing::ValuesIn(FiltersToSweep()), BlockSizeSweep::Name);

TEST_P(BlockSizeSweep, GivesTheSameSamplesForAnyBlockSize)
{
    const MemoryClip clip = BusyClip(kStereo.At(8000), 5000);
    const auto render = [&](i32 blockFrames) { return Render(CreateActive<IQRW_Filter>(active), clip, blockFrames); };
    const MemoryClip whole = render(4096);
    const bool depends = kExceptions.contains(active.name); // Those shown elsewhere are not here.
    for (const i32 blockFrames : {1, 37}) {
        const testing::AssertionResult same = SameAudio(render(blockFrames), whole);
        EXPECT_EQ(bool(same), !depends) << blockFrames << "-frame blocks: " << same.message();
    }
}

} // namespace
