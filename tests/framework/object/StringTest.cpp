#include "framework/object/String.h"
#include "framework/object/StringBuffer.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <string>

using namespace QRWApiLib;
using namespace std::string_literals;

namespace {

class StringBuffer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_OK(CreateStringBuffer(m_buffer.Put()));
        ASSERT_OK(m_buffer->SetString(u"abcdef", 6));
    }

    /// With the character that ends it.
    std::u16string Text() const { return {m_buffer->GetBuffer(), std::size_t(m_buffer->GetLength()) + 1}; }

    CQRWCPP_InterfacePtr<IQRW_StringBuffer> m_buffer;
};

TEST_F(StringBuffer, TakesAPartOfItsOwnText)
{
    ASSERT_OK(m_buffer->SetString(m_buffer->GetBuffer() + 1, 3));
    EXPECT_EQ(Text(), u"bcd\0"s);
}

TEST_F(StringBuffer, KeepsNulsInsideAndEndsEveryTextWithOne)
{
    ASSERT_OK(m_buffer->SetString(u"a\0bc", 3));
    EXPECT_EQ(Text(), u"a\0b\0"s);

    QRW_CHAR* room = nullptr;
    ASSERT_OK(m_buffer->AllocBuffer(2, &room));
    room[1] = u'z';
    EXPECT_EQ(Text(), u"\0z\0"s);

    ASSERT_OK(m_buffer->SetString(u"abc", 0));
    EXPECT_EQ(Text(), u"\0"s);
}

TEST_F(StringBuffer, CopiesWhatFitsWithoutANul)
{
    const struct {
        i32 capacity;
        i32 length;
        std::u16string_view copy;
    } cases[] = {{0, 6, u"......."}, {2, 2, u"ab....."}, {7, 6, u"abcdef."}};
    for (const auto& c : cases) {
        std::u16string copy(7, u'.');
        i32 length = -1;
        ASSERT_OK(m_buffer->GetString(copy.data(), c.capacity, &length));
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(copy, c.copy);
    }
}

TEST_F(StringBuffer, ARefusedCallLeavesTheText)
{
    QRW_CHAR* room = nullptr;
    QRW_CHAR copy[8];
    i32 length = 0;
    EXPECT_RESULT(m_buffer->SetString(nullptr, 0), E_POINTER);
    EXPECT_RESULT(m_buffer->SetString(u"x", -1), E_INVALIDARG);
    EXPECT_RESULT(m_buffer->AllocBuffer(0, nullptr), E_INVALIDARG);
    EXPECT_RESULT(m_buffer->AllocBuffer(1, nullptr), E_POINTER);
    EXPECT_RESULT(m_buffer->AllocBuffer(0x7FFFFFFF, &room), E_OUTOFMEMORY);
    EXPECT_RESULT(m_buffer->GetString(copy, -1, &length), E_INVALIDARG);
    EXPECT_RESULT(m_buffer->GetString(copy, 8, nullptr), E_INVALIDARG);
    EXPECT_RESULT(m_buffer->Clone(nullptr), E_POINTER);
    EXPECT_EQ(Text(), u"abcdef\0"s);
}

TEST_F(StringBuffer, AnswersBothOfItsIdentifiers)
{
    for (const GUID& iid : {IQRW_StringBuffer::kIid, IQRW_StringBuffer::kSecondIid}) {
        CQRWCPP_InterfacePtr<IQRW_StringBuffer> same;
        EXPECT_OK(m_buffer->QueryInterface(iid, same.PutVoid()));
        EXPECT_EQ(same.Get(), m_buffer.Get());
    }
}

TEST(String, CopiesShareTheirCharactersUntilOneChanges)
{
    CQRWCPP_String first;
    ASSERT_OK(first.AssignBytes(u"abcd", 7));
    CQRWCPP_String second = first;
    EXPECT_EQ(second.GetText(), first.GetText());

    first = u"other";
    EXPECT_EQ(first.GetText(), u"other"s);
    first.Clear();
    ASSERT_OK(second.Assign(second));
    EXPECT_EQ(second.GetText(), u"abc"s);

    second = first;
    i32 length = -1;
    EXPECT_OK(second.CopyTo(nullptr, 0, &length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(second.GetText(), u""s);
}

TEST(String, GetsItsFirstBufferFromTheHostWhileThereIsOne)
{
    CQRWCPP_String early;
    early = nullptr;

    AttachedHost host;
    const int before = host.GetLedger().LiveObjects();
    early = u"still the module's";
    EXPECT_EQ(host.GetLedger().LiveObjects(), before);

    CQRWCPP_String late;
    host.GetLedger().FailCall("CreateStringBuffer");
    EXPECT_THROW(late = u"refused", Corvane::Base::CHResultException);
    late = u"the host's";
    EXPECT_EQ(host.GetLedger().LiveObjects(), before + 1);

    host.GetLedger().FailCall(1);
    const CQRWCPP_String copy = late;
    EXPECT_NE(host.GetLedger().FailedCall(), "");
    EXPECT_EQ(copy.GetText(), u"the host's"s) << "a copy has the text even when it cannot have a clone";
}

} // namespace
