#include "host/LoadedModule.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A library built with fast maths can change the mode as it loads. Quiet tails would then differ between systems.
TEST(FloatMode, DenormalsSurviveLoadingTheModule)
{
    StandIn::Host host;
    const StandIn::LoadedModule module(host);
    volatile float smallestNormal = std::numeric_limits<float>::min();
    EXPECT_EQ(std::bit_cast<u32>(smallestNormal / 2), 0x00400000u);
}

} // namespace
