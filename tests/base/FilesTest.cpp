/*
 * Tests directory creation and file lookup on a real folder named tree in the working directory,
 * removed both before and after.
 */
#include "base/Files.h"

#include "base/BaseLibrary.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace Corvane::Base {
namespace {

TEST(Files, StartingTheLibraryChoosesTheWideServices)
{
    Initialize();
    EXPECT_TRUE(IsWinNT());
    Uninitialize();
}

TEST(Files, ATreeIsMadeFromTheTopAndNeverThroughAFile)
{
    std::filesystem::remove_all("tree");
    const std::u16string top = FullPathOf(u"tree");

    EXPECT_TRUE(CreateDirectoryTree(top + uR"(\a\b\)"));
    EXPECT_TRUE(std::filesystem::is_directory("tree/a/b"));
    EXPECT_TRUE(CreateDirectoryTree(top + uR"(\a\b)"));

    std::ofstream("tree/file").close();
    EXPECT_TRUE(FileExists(top + uR"(\file)"));
    EXPECT_FALSE(FileExists(top));
    // A file blocks the path both as its last part and further up.
    EXPECT_FALSE(CreateDirectoryTree(top + uR"(\file)"));
    EXPECT_FALSE(CreateDirectoryTree(top + uR"(\file\below)"));

    // This relies on the machine having no drive Q: on which the folders could be made.
    EXPECT_FALSE(CreateDirectoryTree(uR"(Q:\no\such\drive)"));
    EXPECT_FALSE(CreateDirectoryTree(u""));
    std::filesystem::remove_all("tree");
}

} // namespace
} // namespace Corvane::Base
