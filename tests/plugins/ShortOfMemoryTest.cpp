#include "qrw/classes/TimeTone.h"

#include "tests/support/ModuleTest.h"

namespace {

class ShortOfMemory : public ModuleTest {
protected:
    Ref<IQRW_Filter_Effect_ReduceTimeTone> filter = Create(CLSID_TimeTone);
};

TEST_F(ShortOfMemory, ABlockTooLargeForTheProcessFailsTheCallAndLeavesTheFilterWorking)
{
    // The notch keeps a float copy of the block and of its delayed input beside the host's two buffers, so four
    // copies of 400 MB cannot fit in a 32-bit process: the host's buffers are made, and then the module's own
    // container raises inside it, where the call's boundary turns that into a result code.
    if (sizeof(void*) > 4)
        GTEST_SKIP() << "only a 32-bit process runs out of room for such a block";
    constexpr i64 kFrames = 100'000'000;
    const MemoryClip clip = Noise(kMono.At(8000), 100);
    Chain chain = Wire(filter, clip);
    chain.entryBuffer = false;
    EXPECT_RESULT(chain.Fill(0, kFrames).result, E_OUTOFMEMORY);
    EXPECT_EQ(chain.Fill(0, 100).audio.Frames(), 100);
}

} // namespace
