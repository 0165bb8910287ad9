#include "plugins/common/SoundTouchProcessor.h"

#include <gtest/gtest.h>
#include <soundtouch/SoundTouch.h>

#include <utility>

// The library exports these two, but does not install their header.
uint detectCPUextensions();
void disableExtensions(uint disabledMask);

namespace {

TEST(SoundTouchProcessor, SetsEveryParameterThatTheSoundDependsOn)
{
    // The library's defaults differ for most of these, and some it would choose anew for each tempo.
    for (const bool sse : {false, true}) {
        for (const auto& [sampleRate, channels] : {std::pair{8000, 1u}, {44100, 2u}, {192000, 2u}}) {
            SoundTouchProcessor processor;
            ASSERT_EQ(processor.Open({.tempo = 1.5f, .pitchOctaves = -0.5f, .sse = sse}, sampleRate, channels), S_OK);
            EXPECT_EQ(processor.Setting(SETTING_SEQUENCE_MS), 82);
            EXPECT_EQ(processor.Setting(SETTING_SEEKWINDOW_MS), 14);
            EXPECT_EQ(processor.Setting(SETTING_OVERLAP_MS), 12);
            EXPECT_EQ(processor.Setting(SETTING_USE_QUICKSEEK), 0);
            EXPECT_EQ(processor.Setting(SETTING_USE_AA_FILTER), 1);
            EXPECT_EQ(processor.Setting(SETTING_AA_FILTER_LENGTH), 32);
        }
    }
}

TEST(SoundTouchProcessor, RefusesARateOrLayoutThatTheLibraryCannotTake)
{
    const struct {
        i32 sampleRate;
        u32 channels;
        HRESULT result;
    } cases[] = {
        {192000, 16, S_OK},
        {192001, 1, QRW_E_FORMAT_MISMATCH},
        {0, 1, QRW_E_FORMAT_MISMATCH},
        {-44100, 2, QRW_E_FORMAT_MISMATCH},
        {44100, 0, QRW_E_FORMAT_MISMATCH},
        {44100, 17, QRW_E_FORMAT_MISMATCH},
    };
    for (const auto& [sampleRate, channels, result] : cases) {
        SoundTouchProcessor processor;
        EXPECT_EQ(processor.Open({}, sampleRate, channels), result) << sampleRate << " Hz, " << channels << " channels";
    }
}

TEST(SoundTouchProcessor, LeavesTheProcessWideExtensionsAsItFoundThem)
{
    // Another user of the library in the host's process may have switched some off, SSE (0x8) for one.
    for (const uint disabled : {0u, 0x8u}) {
        disableExtensions(disabled);
        const uint before = detectCPUextensions();
        for (const bool sse : {true, false}) {
            SoundTouchProcessor processor;
            ASSERT_EQ(processor.Open({.sse = sse}, 44100, 2), S_OK);
            EXPECT_EQ(detectCPUextensions(), before) << disabled << ", " << sse;
        }
    }
    disableExtensions(0);
}

} // namespace
