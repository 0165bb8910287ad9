/*
 * Checks how a processor's identity becomes a feature mask, and how that mask limits what a host
 * may enable. The masks are state of the whole process, so the tests that feed in made-up
 * processors first call ForgetCpuFeaturesForTests. The last test goes through Initialize and
 * Uninitialize instead, whose calls are counted.
 */
#include "base/CpuFeatures.h"
#include "base/BaseLibrary.h"

#include <gtest/gtest.h>

using namespace Corvane::Base;

namespace {

constexpr u32 kEdxMmx = 1u << 23;
constexpr u32 kEdxSse = 1u << 25;
constexpr u32 kEdxUpToSse2 = kEdxMmx | kEdxSse | 1u << 26;

TEST(CpuFeatures, AnExtensionNeedsThoseItBuildsOn)
{
    // Each pair is a mask and what remains of it. 0xB lacks bit 2, so bit 3 goes and 0x3 stays;
    // 0xE lacks bit 0, and nothing stays.
    const std::pair<u32, u32> cases[] = {{0x5, 0x1},   {0xF, 0xF},     {0xB, 0x3},      {0xE, 0},
                                         {0xFF, 0xFF}, {0x101, 0x101}, {0x301, 0x101},  {0x303, 0x303},
                                         {0x100, 0},   {0x203, 0x3},   {0x8402, 0x8400}};
    for (const auto& [mask, normal] : cases)
        EXPECT_EQ(NormalizeCpuFeatures(mask), normal) << std::hex << mask;
}

TEST(CpuFeatures, DetectionReadsTheFeatureFlags)
{
    const std::pair<CpuIdentity, u32> cases[] = {
        {{}, 0},
        {{.featuresEdx = kEdxMmx | kEdxSse}, 0x7},
        {{.featuresEcx = 1 | 1 << 9, .featuresEdx = kEdxUpToSse2}, 0x3F},
        {{.featuresEcx = 1 | 1 << 9 | 1 << 19 | 1 << 20, .featuresEdx = kEdxUpToSse2}, 0xFF},
        {{.featuresEcx = 1 << 20, .featuresEdx = kEdxUpToSse2}, 0xF},
        {{.featuresEdx = kEdxMmx, .extendedFeaturesEdx = 1u << 31}, 0x101},
        {{.featuresEdx = kEdxMmx, .extendedFeaturesEdx = 1u << 22 | 3u << 30}, 0x303},
    };
    for (const auto& [cpu, features] : cases) {
        // Detections add up, so without this a case would inherit the features of the one before.
        ForgetCpuFeaturesForTests();
        DetectCpuFeatures(cpu);
        EXPECT_EQ(GetDetectedCpuFeatures(), features);
        EXPECT_EQ(GetEnabledCpuFeatures(), features);
    }
}

TEST(CpuFeatures, ALaterDetectionOnlyAdds)
{
    ForgetCpuFeaturesForTests();
    DetectCpuFeatures({.featuresEdx = kEdxMmx, .extendedFeaturesEdx = 1u << 31});
    DetectCpuFeatures({.featuresEdx = kEdxMmx | kEdxSse});
    // 0x101 from the first, 0x7 from the second.
    EXPECT_EQ(GetDetectedCpuFeatures(), 0x107u);
    EXPECT_EQ(GetEnabledCpuFeatures(), 0x107u);
    DetectCpuFeatures({});
    EXPECT_EQ(GetDetectedCpuFeatures(), 0x107u);
}

TEST(CpuFeatures, AHostMayEnableWhatIsOffByDefaultButNotWhatIsMissing)
{
    ForgetCpuFeaturesForTests();
    DetectCpuFeatures({.vendor = "AuthenticAMD", .signature = 0x662, .featuresEdx = kEdxMmx | kEdxSse});
    EXPECT_EQ(GetEnabledCpuFeatures(), 0x3u);
    // Everything is asked for, but only the detected 0x7 is granted.
    SetEnabledCpuFeatures(0xFF);
    EXPECT_EQ(GetEnabledCpuFeatures(), 0x7u);
}

TEST(BaseLibrary, OnlyTheFirstStartDetects)
{
    Uninitialize(); // With nothing to stop, it must not count.
    SetEnabledCpuFeatures(0);
    Initialize();
    EXPECT_TRUE(GetEnabledCpuFeatures() & kCpuSse2) << "every processor that runs this build has SSE2";
    EXPECT_EQ(IdentifyCpu().vendor.size(), 12u);

    // This choice is a marker: another detection would turn SSE2 on again and so replace it.
    SetEnabledCpuFeatures(kCpuMmx);
    Initialize();
    Uninitialize();
    Initialize();
    EXPECT_EQ(GetEnabledCpuFeatures(), kCpuMmx);

    // Three starts and one stop leave two starts open, so it takes both of these stops before the
    // next start detects afresh.
    Uninitialize();
    Uninitialize();
    Initialize();
    EXPECT_TRUE(GetEnabledCpuFeatures() & kCpuSse2);
    Uninitialize();
}

} // namespace
