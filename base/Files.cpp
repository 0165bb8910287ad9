/*
 * Passes the file operations on to a platform service object, built anew for each call from the
 * recorded platform id. That id is the only state kept here, so recording it again affects the
 * very next call. The text conversions do not depend on it.
 */
#include "base/Files.h"

#include "base/Paths.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace Corvane::Base {
namespace {

constinit u32 g_platformId = 0;

Platform::FileServices Services()
{
    return Platform::FileServices(IsWinNT());
}

} // namespace

void RecordPlatformId()
{
    g_platformId = Platform::QueryPlatformId();
}

bool IsWinNT()
{
    return g_platformId == Platform::kPlatformIdNT;
}

std::string WideToAnsiString(const std::u16string& text)
{
    return Platform::WideToAnsi(text.c_str());
}

std::u16string AnsiToWideString(const std::string& text)
{
    return Platform::AnsiToWide(text.c_str());
}

bool RemoveFile(const std::u16string& path)
{
    return Services().Remove(path);
}

bool RenameFile(const std::u16string& from, const std::u16string& to)
{
    return Services().Rename(from, to);
}

bool FileExists(const std::u16string& path)
{
    return Services().KindOf(path) == Platform::FileKind::File;
}

bool DirectoryExists(const std::u16string& path)
{
    return Services().KindOf(path) == Platform::FileKind::Directory;
}

bool CreateDirectoryTree(const std::u16string& path)
{
    const std::u16string directory = RemoveTrailingSeparatorExceptRoot(path);
    if (directory.empty())
        return false;
    if (DirectoryExists(directory))
        return true;
    const std::u16string parent = GetDirectoryPart(directory);
    return parent != directory && CreateDirectoryTree(parent) && Services().MakeDirectory(directory);
}

std::u16string FullPathOf(const std::u16string& path)
{
    return Services().FullPath(path);
}

std::u16string CurrentDirectory()
{
    return Services().CurrentDirectory();
}

std::u16string TempDirectory()
{
    return Services().TempDirectory();
}

std::u16string ModuleFileName(Platform::ModuleHandle module)
{
    return Services().ModuleFile(module);
}

} // namespace Corvane::Base
