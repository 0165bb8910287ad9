/*
 * Exercises the file services on a real scratch directory, once per value of the flag that selects
 * wide or ANSI calls. The fixture deletes that directory before and after each test, so leftovers
 * of a broken run do no harm.
 */
#include "platform/Files.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Platform {
namespace {

/// Runs with the wide services and with the ANSI ones.
class Files : public testing::TestWithParam<bool> {
protected:
    Files() { std::filesystem::remove_all("scratch"); }
    ~Files() override { std::filesystem::remove_all("scratch"); }

    const FileServices m_files{GetParam()};
};

TEST_P(Files, AreRenamedAndRemovedButNeverOverwritten)
{
    const std::u16string a = u"scratch\\a", b = u"scratch\\b", accented = u"scratch\\caf\u00E9";
    ASSERT_TRUE(m_files.MakeDirectory(u"scratch"));
    EXPECT_FALSE(m_files.MakeDirectory(u"scratch"));
    EXPECT_FALSE(m_files.Remove(u"scratch"));
    EXPECT_EQ(m_files.KindOf(u"scratch"), FileKind::Directory);
    std::ofstream("scratch/a").close();
    std::ofstream("scratch/b").close();

    EXPECT_FALSE(m_files.Rename(a, b));
    EXPECT_TRUE(m_files.Rename(a, accented));
    EXPECT_EQ(m_files.KindOf(a), FileKind::Missing);
    // Asked of the wide services in both runs, so the accented name must reach the disk intact
    // even when the ANSI services did the renaming.
    EXPECT_EQ(FileServices(true).KindOf(accented), FileKind::File);
    EXPECT_TRUE(m_files.Remove(accented));
    EXPECT_FALSE(m_files.Remove(accented));
}

TEST_P(Files, PathsComeBackWithBackslashes)
{
    // The two dots cancel the a, which leaves b directly below the current directory.
    EXPECT_EQ(m_files.FullPath(u"a\\..\\b"), m_files.CurrentDirectory() + u"\\b");
    EXPECT_EQ(m_files.FullPath(u""), u"");
    EXPECT_TRUE(m_files.TempDirectory().ends_with(u'\\'));
    EXPECT_EQ(m_files.KindOf(m_files.TempDirectory()), FileKind::Directory);
    EXPECT_NE(m_files.ModuleFile(nullptr).find(u"\\test_platform"), std::u16string::npos);
    EXPECT_EQ(m_files.KindOf(m_files.ModuleFile(nullptr)), FileKind::File);
}

INSTANTIATE_TEST_SUITE_P(Wide, Files, testing::Bool());

} // namespace
} // namespace Platform
