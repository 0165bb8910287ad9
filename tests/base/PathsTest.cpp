/*
 * Checks the splitting and editing of paths as plain text, by tables that give each path with its
 * expected parts. The backslash and the drive's colon divide a path, while a forward slash counts
 * as part of the name. Each row is traced by its path, so that a failure in the loop tells which
 * one it was.
 */
#include "base/Paths.h"

#include "platform/Text.h"

#include <gtest/gtest.h>

namespace Corvane::Base {
namespace {

TEST(Paths, SplitIntoTheirParts)
{
    const struct {
        std::u16string path, directory, name, extension, parent, root;
    } cases[] = {
        {uR"(C:\dir\a.tar.gz)", uR"(C:\dir\)", u"a.tar.gz", u".gz", uR"(C:\dir)", u"C:"},
        {uR"(C:\a.b\file)", uR"(C:\a.b\)", u"file", u"", uR"(C:\a.b)", u"C:"},
        {uR"(C:\file)", uR"(C:\)", u"file", u"", uR"(C:\)", u"C:"},
        {u"C:file", u"C:", u"file", u"", u"C:", u"C:"},
        {uR"(\file)", uR"(\)", u"file", u"", uR"(\)", u""},
        {uR"(dir\)", uR"(dir\)", u"", u"", u"dir", u""},
        {u"a/b.c", u"", u"a/b.c", u".c", u"", u""},
        {uR"(\\pc\share\dir)", uR"(\\pc\share\)", u"dir", u"", uR"(\\pc\share)", uR"(\\pc\share)"},
        {uR"(\\pc\share)", uR"(\\pc\)", u"share", u"", uR"(\\pc)", uR"(\\pc\share)"},
        {uR"(\\pc\)", uR"(\\pc\)", u"", u"", uR"(\\pc)", uR"(\\pc)"},
        {uR"(\\pc)", uR"(\\)", u"pc", u"", uR"(\\)", uR"(\\pc)"},
        {uR"(\\)", uR"(\\)", u"", u"", uR"(\\)", uR"(\\)"},
        {},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::WideToAnsi(c.path));
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(GetFileNamePart(c.path), c.name);
        EXPECT_EQ(GetExtension(c.path), c.extension);
        EXPECT_EQ(GetParentDirectory(c.path), c.parent);
        EXPECT_EQ(GetRootPart(c.path), c.root);
    }
}

TEST(Paths, OnlyTheFileNamesExtensionChanges)
{
    EXPECT_EQ(ChangeExtension(uR"(C:\a.b\file.txt)", u".wav"), uR"(C:\a.b\file.wav)");
    EXPECT_EQ(ChangeExtension(uR"(C:\a.b\file)", u".wav"), uR"(C:\a.b\file.wav)");
}

TEST(Paths, TrailingSeparators)
{
    const struct {
        std::u16string path, added, removed, removedExceptRoot;
    } cases[] = {
        {u"dir", uR"(dir\)", u"dir", u"dir"},
        {uR"(dir\\)", uR"(dir\\)", uR"(dir\)", uR"(dir\)"},
        {uR"(C:\)", uR"(C:\)", u"C:", uR"(C:\)"},
        {uR"(\\pc\)", uR"(\\pc\)", uR"(\\pc)", uR"(\\pc\)"},
        {uR"(\\pc\share\)", uR"(\\pc\share\)", uR"(\\pc\share)", uR"(\\pc\share)"},
        {},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Platform::WideToAnsi(c.path));
        EXPECT_EQ(AddTrailingSeparator(c.path), c.added);
        EXPECT_EQ(RemoveTrailingSeparator(c.path), c.removed);
        EXPECT_EQ(RemoveTrailingSeparatorExceptRoot(c.path), c.removedExceptRoot);
    }
}

} // namespace
} // namespace Corvane::Base
