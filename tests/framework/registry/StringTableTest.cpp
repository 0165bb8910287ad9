/*
 * Tests loading string resources into the table, and what remains when a load fails. The Platform
 * functions are defined here over a Resources struct that is passed as the module handle, so no
 * real module is read. The table outlives a test, so each one clears it.
 */
#include "framework/registry/StringTable.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <map>
#include <string>
#include <vector>

using namespace QRWApiLib;

namespace {

/// What a module handle points at in this test program.
struct Resources {
    std::vector<Platform::ResourceName> blocks;
    std::map<u32, std::u16string> texts;
};

std::u16string Text(u32 id)
{
    return GetResourceStringTable().GetString(id);
}

} // namespace

std::int32_t Platform::EnumerateStringBlocks(ModuleHandle module, StringBlockVisitor visit, void* context)
{
    for (const ResourceName& block : static_cast<Resources*>(module)->blocks) {
        if (!visit(module, block, context))
            return E_FAIL;
    }
    return S_OK;
}

int Platform::LoadResourceText(ModuleHandle module, std::uint32_t id, char16_t* buffer, int capacity)
{
    // Returns the length copied and writes no terminator; an id without a text gives 0.
    return int(static_cast<Resources*>(module)->texts[id].copy(buffer, capacity - 1));
}

TEST(StringTable, HoldsTheTextsOfTheNumberedBlocks)
{
    Resources stale{{{.number = 1}}, {{1, u"stale"}}};
    ASSERT_OK(LoadStringTable(&stale));

    // Block n starts at id (n - 1) * 16: block 2 holds 16 to 31, and the name #12 counts as number
    // 12, which starts at 176. A block with any other name is skipped.
    Resources module{{{.number = 2}, {.number = 3, .text = u"NAMED"}, {.text = u"#12"}},
                     {{16, u"first"}, {17, u""}, {31, u"last"}, {32, u"named"}, {176, std::u16string(3000, u'x')}}};
    ASSERT_OK(LoadStringTable(&module));
    EXPECT_EQ(Text(16), u"first");
    EXPECT_EQ(Text(31), u"last");
    EXPECT_EQ(Text(11 * 16), std::u16string(2046, u'x'));
    // 1 went with the earlier module, 17 is empty and 32 lies in the named block.
    for (const u32 missing : {1, 17, 32})
        EXPECT_EQ(Text(missing), u"<<null string>>") << missing;
    ClearStringTable();
}

TEST(StringTable, AFailureKeepsWhatWasLoadedBeforeIt)
{
    AttachedHost host;
    host.GetLedger().FailCall("CreateStringBuffer", 2);
    Resources module{{{.number = 1}, {.number = 2}}, {{1, u"one"}, {2, u"two"}, {16, u"sixteen"}}};
    EXPECT_TRUE(FAILED(LoadStringTable(&module)));
    EXPECT_EQ(Text(1), u"one");
    EXPECT_EQ(Text(16), u"<<null string>>");
    ClearStringTable();
}
