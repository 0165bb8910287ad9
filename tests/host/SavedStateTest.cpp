/*
 * Pins down the byte format of a saved state, the limits and refusals of EncodeState and
 * DecodeState, and the way ChunkReader walks a tree. SmallTree and kSmallTreeBytes are the same
 * state in two forms, and the damage tests change or cut copies of those bytes. Refusal turns a
 * thrown BadState into its text, so that a test can check the reason as well as the fact.
 */
#include "host/SavedState.h"

#include "tests/support/Results.h"

#include <gmock/gmock.h>

namespace StandIn {
namespace {

using Bytes = std::vector<u8>;

constexpr GUID kOuter{.data1 = 1};
constexpr GUID kInner{.data1 = 2};
constexpr GUID kLast{.data1 = 3};

SavedState SmallTree()
{
    return {SavedEntry::Chunk(kOuter, {SavedEntry::Record(kInner, {7, 8})}), SavedEntry::Record(kLast, {})};
}

// Numbers are little-endian. After the header each entry has a kind byte, a 16-byte key and a
// 32-bit size, which counts entries for a chunk and data bytes for a record. A chunk's entries
// follow it directly, before its next sibling.
const Bytes kSmallTreeBytes{
    'Q', 'R', 'W', 'S', 1, 0, 0, 0, 2, 0, 0, 0,                                  // version 1, two entries
    2,   1,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,       // a chunk of one entry
    1,   2,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 8, // its record
    1,   3,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // an empty record
};

// Four letters, the version and the number of top-level entries: 4 + 4 + 4.
constexpr std::size_t kHeaderBytes = 12;
// Kind, key and size, without the data: 1 + 16 + 4.
constexpr std::size_t kEntryBytes = 21;

// The word for success contains none of the expected reasons, so bytes accepted by mistake fail
// the match. An exception of another type is not caught and fails the test.
std::string Refusal(const Bytes& bytes)
{
    try {
        DecodeState(bytes);
        return "accepted";
    } catch (const BadState& refusal) {
        return refusal.what();
    }
}

TEST(SavedState, IsEncodedAsDocumented)
{
    EXPECT_EQ(EncodeState(SmallTree()), kSmallTreeBytes);
    EXPECT_EQ(DecodeState(kSmallTreeBytes), SmallTree());
    const SavedState withObject{SavedEntry::Chunk(kOuter, {{SavedEntry::Kind::Object, kInner, {}, SmallTree()}})};
    EXPECT_EQ(DecodeState(EncodeState(withObject)), withObject);
}

TEST(SavedState, IsRefusedWhereverItIsCutShort)
{
    // Tries every proper prefix, from no bytes to all but the last. Even a cut within the four
    // letters has to be called truncated.
    for (auto end = kSmallTreeBytes.begin(); end != kSmallTreeBytes.end(); ++end)
        EXPECT_THAT(Refusal({kSmallTreeBytes.begin(), end}), testing::HasSubstr("truncated"));
}

TEST(SavedState, IsRefusedWithTheReasonWhenDamaged)
{
    // Offset 8 is the low byte of the entry count: with 1 in place of 2 the last record is left
    // over as stray bytes. The last case hits offset 53, the high byte of the inner record's size.
    const struct {
        std::size_t offset;
        u8 value;
        const char* reason;
    } cases[] = {
        {0, 'X', "not a saved state"},
        {4, 2, "unknown version 2"},
        {8, 1, "stray bytes"},
        {11, 0xFF, "truncated"}, // four billion entries
        {kHeaderBytes, 4, "unknown kind"},
        {kHeaderBytes + 2 * kEntryBytes - 1, 0xFF, "truncated"}, // a record of four gigabytes
    };
    for (const auto& damage : cases) {
        Bytes bytes = kSmallTreeBytes;
        bytes[damage.offset] = damage.value;
        EXPECT_THAT(Refusal(bytes), testing::HasSubstr(damage.reason)) << "at " << damage.offset;
    }
}

TEST(SavedState, TheSameLimitsHoldForEncodingAndDecoding)
{
    SavedState deepest;
    for (int depth = 0; depth < kMaxStateDepth; ++depth)
        deepest = {SavedEntry::Chunk(kOuter, deepest)};
    Bytes bytes = EncodeState(deepest);
    EXPECT_EQ(DecodeState(bytes), deepest);

    EXPECT_THROW(EncodeState({SavedEntry::Chunk(kOuter, deepest)}), BadState);
    // EncodeState refuses such depth, so the bytes are built by hand. The outermost chunk has one
    // entry; a copy of its 21 bytes put in front takes the old chunk as that entry, one level too
    // deep, and the header's count stays right.
    const Bytes chunkOfOne(bytes.begin() + kHeaderBytes, bytes.begin() + kHeaderBytes + kEntryBytes);
    bytes.insert(bytes.begin() + kHeaderBytes, chunkOfOne.begin(), chunkOfOne.end());
    EXPECT_THAT(Refusal(bytes), testing::HasSubstr("nested"));

    SavedState large(1);
    // Header, entry and data together come to one byte over the limit.
    large.front().data.resize(kMaxStateBytes - kHeaderBytes - kEntryBytes + 1);
    EXPECT_THROW(EncodeState(large), BadState);
    EXPECT_THAT(Refusal(Bytes(kMaxStateBytes + 1)), testing::HasSubstr("larger"));

    // Counted on all levels: the most, one of them a chunk around the rest, and then one more at the top.
    SavedState most{SavedEntry::Chunk(kOuter, SavedState(kMaxStateEntries - 1))};
    bytes = EncodeState(most);
    EXPECT_EQ(DecodeState(bytes).front().entries.size(), kMaxStateEntries - 1);
    most.emplace_back();
    EXPECT_THROW(EncodeState(most), BadState);
    // Raises the top-level count from 1 to 2, and the zero bytes appended next become the second
    // entry once their first byte marks it as a record. Its key and size stay zero.
    bytes[kHeaderBytes - 4] = 2;
    bytes.insert(bytes.end(), kEntryBytes, 0);
    bytes[bytes.size() - kEntryBytes] = 1;
    EXPECT_THAT(Refusal(bytes), testing::HasSubstr("more than 65536 entries"));
}

TEST(ChunkReader, ComesBackOntoAChunkThatItLeavesUnread)
{
    Ledger ledger;
    const auto reader = Make<ChunkReader>(ledger, SmallTree());
    GUID key{};
    u32 size = 0;
    u8 byte = 0;
    // A new reader stands before the first entry, so MoveNext has to come first.
    EXPECT_RESULT(reader->GetCurrentKey(&key, &size), E_UNEXPECTED);
    EXPECT_OK(reader->MoveNext());
    EXPECT_RESULT(reader->ReadData(&byte, 1, &size), E_INVALIDARG);
    EXPECT_OK(reader->EnterChunk());
    EXPECT_OK(reader->LeaveChunk());
    EXPECT_OK(reader->GetCurrentKey(&key, &size));
    EXPECT_EQ(key, kOuter);

    // Goes on to the chunk's sibling, not to the record inside it.
    EXPECT_OK(reader->MoveNext());
    EXPECT_OK(reader->GetCurrentKey(&key, &size));
    EXPECT_EQ(key, kLast);
    EXPECT_RESULT(reader->EnterChunk(), E_INVALIDARG);
    EXPECT_RESULT(reader->MoveNext(), E_FAIL);
    EXPECT_RESULT(reader->LeaveChunk(), E_UNEXPECTED);
}

} // namespace
} // namespace StandIn
