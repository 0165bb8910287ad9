#include "framework/process/MediaRoutines.h"

#include "framework/process/AnalysisPass.h"
#include "framework/process/BufferLocks.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <gmock/gmock.h>

using namespace QRWApiLib;
using testing::ElementsAre;

namespace {

TEST(ChannelBits, AreListedInOrderAsFarAsTheyFit)
{
    u32 bits[3] = {};
    i32 count = 0;
    // Bits 0, 3, 30 and 31 are set; the top one is not listed, which leaves three.
    EXPECT_OK(EnumerateChannelBits(0xC0000009, bits, 3, &count));
    EXPECT_THAT(bits, ElementsAre(0x1, 0x8, 0x40000000));
    // Six bits do not fit in three places, and the count is then 3, not 6.
    EXPECT_RESULT(EnumerateChannelBits(0x3F, bits, 3, &count), E_INVALIDARG);
    EXPECT_EQ(count, 3);
    // Without an array only the count is given: 32 bits less the top one.
    EXPECT_OK(EnumerateChannelBits(0xFFFFFFFF, nullptr, 0, &count));
    EXPECT_EQ(count, 31);
}

TEST(StatusText, PadsTheHundredthsAndPrintsAZero)
{
    // In standard printf a zero with an empty precision prints nothing; here it must print 0.
    EXPECT_EQ(FormatStatus(u"at %.d.%02d %%", std::array{0, 5}), u"at 0.05 %");
    EXPECT_EQ(FormatStatus(u"at %.d.%02d %%", std::array{100, 25}), u"at 100.25 %");
}

TEST(Buffers, CanLieOverTheCallersMemory)
{
    AttachedHost host;
    float samples[4] = {};
    BufferPtr buffer;
    EXPECT_RESULT(CreateAudioBuffer(0x03010001, QRW_CHANNELS_STEREO, 2, nullptr), E_POINTER);
    EXPECT_RESULT(CreateAudioBuffer(0x03010001, QRW_CHANNELS_STEREO, 2, buffer.Put()), E_INVALIDARG);
    // Two stereo frames of 4-byte floats take exactly the 16 bytes of samples.
    ASSERT_OK(
        CreateAudioBufferOnData(QRW_FORMAT_FLOAT32, QRW_CHANNELS_STEREO, 2, samples, sizeof samples, 0, buffer.Put()));
    EXPECT_EQ(buffer->GetFrameCapacity(), 2);
    const CQRWCPP_MemoryBufferReadOnly lock(buffer);
    ASSERT_OK(lock.Result());
    EXPECT_EQ(lock.Pointer(), samples);
}

/// A buffer with room for some frames whose host, once it is locked, gives no address for them.
class Addressless final : public StandIn::HostObject<IQRW_MemoryBuffer> {
public:
    Addressless(StandIn::Ledger& ledger, i32 frames) : HostObject(ledger), m_frames(frames) {}

    HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) override
    {
        *out = nullptr;
        return S_OK;
    }
    HRESULT QRW_CALL SetAssociatedObject(IQRW_AssociatedObject*) override { return S_OK; }
    HRESULT QRW_CALL CreateSubBuffer(i64, i64, i32, u32, IQRW_MemoryBuffer**) override { return E_NOTIMPL; }
    i32 QRW_CALL GetFrameCapacity() override { return m_frames; }
    HRESULT QRW_CALL Invalidate() override { return S_OK; }
    HRESULT QRW_CALL Lock(u32) override
    {
        // Goes up here and down in Unlock, so zero at the end means that the two were balanced.
        ++locks;
        return S_OK;
    }
    HRESULT QRW_CALL Unlock() override
    {
        --locks;
        return S_OK;
    }
    void* QRW_CALL GetPointer() override { return nullptr; }

    int locks = 0;

private:
    const i32 m_frames;
};

TEST(Buffers, WithRoomButNoAddressAreNotLocked)
{
    AttachedHost host;
    for (const i32 frames : {4, 0}) {
        const auto addressless = StandIn::Make<Addressless>(host.GetLedger(), frames);
        const BufferPtr buffer(addressless.Get());
        {
            // The guards live in an inner scope so that their destructors have run before the
            // locks are counted.
            const CQRWCPP_MemoryBufferReadOnly read(buffer);
            const CQRWCPP_MemoryBufferModify modify(buffer);
            const CQRWCPP_MemoryBufferLockInvalidateAndModify fresh(buffer);
            // With no frames to reach there is nothing to reach through null.
            for (const HRESULT result : {read.Result(), modify.Result(), fresh.Result()})
                EXPECT_RESULT(result, frames > 0 ? E_POINTER : S_OK);
        }
        EXPECT_EQ(addressless->locks, 0);
    }
}

} // namespace
