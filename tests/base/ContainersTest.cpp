/*
 * Tests the base containers at their edges: growth, refused indices and sizes, zeroed memory, and
 * contents that outlive a failed resize. No state passes from one test to another.
 */
#include "base/AlignedMemory.h"
#include "base/ByteBuffer.h"
#include "base/GrowableArray.h"
#include "base/Vector.h"
#include "qrw/Guid.h"
#include "tests/support/Results.h"

#include <gmock/gmock.h>

#include <vector>

using namespace QRWApiLib;
using testing::ElementsAre;

namespace {

TEST(Vector, KeepsItsOrderAsItGrowsByEight)
{
    CQRWCPP_Vector<int> vector;
    for (int i = 0; i < 8; ++i)
        ASSERT_OK(vector.Append(i));
    // The eight items just fill the array, so the insertion below has to move them to a larger
    // one.
    EXPECT_EQ(vector.Capacity(), 8);
    // The item lies in the array that this insertion replaces.
    ASSERT_OK(vector.InsertAt(2, vector.begin()[7]));
    EXPECT_EQ(vector.Capacity(), 16);

    int item = -1;
    // With nine items held, 10 lies beyond the end even for an insertion, and 9 is one past the
    // last item that can be read.
    EXPECT_RESULT(vector.InsertAt(-1, 0), E_INVALIDARG);
    EXPECT_RESULT(vector.InsertAt(10, 0), E_INVALIDARG);
    EXPECT_RESULT(vector.GetAt(9, &item), E_INVALIDARG);
    EXPECT_RESULT(vector.GetAt(0, nullptr), E_INVALIDARG);
    EXPECT_THAT(std::vector(vector.begin(), vector.end()), ElementsAre(0, 1, 7, 2, 3, 4, 5, 6, 7));
}

TEST(ByteBuffer, BytesGainedReadAsZero)
{
    CQRWCPP_ByteBuffer buffer;
    const auto bytes = [&] { return std::vector(buffer.Data(), buffer.Data() + buffer.Size()); };
    ASSERT_OK(buffer.Resize(4));
    std::fill_n(buffer.Data(), 4, u8{9});
    // Kept to look at the bytes beyond Size() after the shrink, and to show that growing back to 4
    // reuses the same array.
    const u8* const array = buffer.Data();

    ASSERT_OK(buffer.Resize(2));
    EXPECT_THAT(std::vector(array, array + 4), ElementsAre(9, 9, 0, 0)) << "a shrink clears what it drops";
    ASSERT_OK(buffer.Resize(4));
    EXPECT_EQ(buffer.Data(), array);
    EXPECT_THAT(bytes(), ElementsAre(9, 9, 0, 0));

    ASSERT_OK(buffer.Resize(6));
    EXPECT_RESULT(buffer.Resize(-1), E_INVALIDARG);
    EXPECT_THAT(bytes(), ElementsAre(9, 9, 0, 0, 0, 0));
}

TEST(GrowableArray, KeepsItsElementsThroughGrowthAndFailure)
{
    CGrowableArrayT<float> array;
    ASSERT_OK(array.Resize(2));
    array[1] = 0.5f;
    ASSERT_OK(array.Resize(100000));
    ASSERT_OK(array.Reserve(1));
    // Four times this count is 4 in 32 bits.
    EXPECT_RESULT(array.Resize(0x40000001), E_OUTOFMEMORY);
    // The refused size must leave both the count and the elements untouched.
    EXPECT_EQ(array.Count(), 100000u);
    EXPECT_EQ(array[1], 0.5f);
}

TEST(AlignedMemory, ArraysAreAlignedAndZeroed)
{
    for (const std::size_t count : {1, 3, 1000}) {
        const auto array = MakeAlignedArray<float>(count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.get()) % 32, 0u);
        EXPECT_THAT(std::vector(array.get(), array.get() + count), testing::Each(0.0f));
    }
    // With a 64-bit size_t the count is 2^62 + 1, and four times that is 2^64 + 4.
    EXPECT_FALSE(MakeAlignedArray<float>(SIZE_MAX / 4 + 2)) << "the size in bytes would wrap to 4";
}

TEST(Guid, OrdersByItsStoredBytes)
{
    // 0x100 is stored as the bytes 00 01 and 0x1 as 01 00, so the greater number sorts first.
    EXPECT_TRUE(GUID{0x100} < GUID{0x1});
    EXPECT_TRUE(GUID{0x7F} < GUID{0x80});
    EXPECT_FALSE(GUID{0x1} < GUID{0x1});
}

} // namespace
