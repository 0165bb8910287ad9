/*
 * Carries out the file services with POSIX calls and std::filesystem. Path arguments become UTF-8
 * with slashes on the way in, and path results become UTF-16 with backslashes on the way out.
 */
#include "platform/Files.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {
namespace {

namespace fs = std::filesystem;

std::string ToSystem(const std::u16string& path)
{
    std::string narrow = WideToAnsi(path);
    std::ranges::replace(narrow, '\\', '/');
    return narrow;
}

std::u16string FromSystem(const fs::path& path)
{
    std::u16string wide = AnsiToWide(path.native());
    std::ranges::replace(wide, u'/', u'\\');
    return wide;
}

} // namespace

std::uint32_t QueryPlatformId()
{
    return kPlatformIdNT;
}

bool FileServices::Remove(const std::u16string& path) const
{
    return unlink(ToSystem(path).c_str()) == 0;
}

bool FileServices::Rename(const std::u16string& from, const std::u16string& to) const
{
    // The kernel tests for an existing target and renames in one step, so no other process can
    // create the target in between.
    return renameat2(AT_FDCWD, ToSystem(from).c_str(), AT_FDCWD, ToSystem(to).c_str(), RENAME_NOREPLACE) == 0;
}

bool FileServices::MakeDirectory(const std::u16string& path) const
{
    return mkdir(ToSystem(path).c_str(), ACCESSPERMS) == 0;
}

FileKind FileServices::KindOf(const std::u16string& path) const
{
    struct stat status;
    // stat follows links: a link to a directory counts as a Directory, a dangling one as Missing.
    if (stat(ToSystem(path).c_str(), &status) != 0)
        return FileKind::Missing;
    return S_ISDIR(status.st_mode) ? FileKind::Directory : FileKind::File;
}

// On an error, each of the filesystem calls below answers the empty path.

std::u16string FileServices::FullPath(const std::u16string& path) const
{
    std::error_code error;
    // Dots are resolved in the text alone, so the path need not exist: from /home/a, `..\b` gives
    // `\home\b`.
    return FromSystem(fs::absolute(ToSystem(path), error).lexically_normal());
}

std::u16string FileServices::CurrentDirectory() const
{
    std::error_code error;
    return FromSystem(fs::current_path(error));
}

std::u16string FileServices::TempDirectory() const
{
    std::error_code error;
    // Joining an empty name adds the separator, /tmp becoming /tmp/, and leaves an empty path
    // empty.
    return FromSystem(fs::temp_directory_path(error) / "");
}

std::u16string FileServices::ModuleFile(ModuleHandle module) const
{
    std::error_code error;
    const char* file = module ? static_cast<const link_map*>(module)->l_name : "/proc/self/exe";
    // At most 260 characters remain, which leaves room for a NUL within the capacity.
    return FromSystem(fs::canonical(file, error)).substr(0, kModuleFileCapacity - 1);
}

} // namespace Platform
