/*
 * Cuts paths as plain text, mostly at the last backslash or colon, without asking the file system.
 * A search that finds neither answers -1, so adding one gives both the length of the directory
 * part and the start of the file name. The two parts therefore join back into the whole path.
 */
#include "base/Paths.h"

namespace Corvane::Base {
namespace {

constexpr char16_t kPathSeparator = u'\\';
constexpr char16_t kDriveSeparator = u':';
constexpr char16_t kExtensionMark = u'.';
constexpr std::u16string_view kSeparators = u"\\:";
constexpr std::u16string_view kDriveRootEnd = u":\\";
constexpr std::u16string_view kNetworkPrefix = u"\\\\";

std::u16string First(std::u16string_view path, std::size_t length)
{
    // A length past the end, npos included, gives the whole path; GetRootPart relies on this.
    return std::u16string(path.substr(0, length));
}

} // namespace

i32 FindLastOfChars(std::u16string_view chars, std::u16string_view path)
{
    const std::size_t index = path.find_last_of(chars);
    return index == path.npos ? -1 : i32(index);
}

bool IsPathSeparatorAt(std::u16string_view path, i32 index)
{
    return IsCharOfSetAt({&kPathSeparator, 1}, path, index);
}

bool IsCharOfSetAt(std::u16string_view chars, std::u16string_view path, i32 index)
{
    return index >= 0 && std::size_t(index) < path.size() && chars.find(path[index]) != chars.npos;
}

std::u16string GetDirectoryPart(std::u16string_view path)
{
    return First(path, FindLastOfChars(kSeparators, path) + 1);
}

std::u16string GetParentDirectory(std::u16string_view path)
{
    const i32 last = FindLastOfChars(kSeparators, path);
    const bool endsAName = last > 0 && IsPathSeparatorAt(path, last) && !IsCharOfSetAt(kSeparators, path, last - 1);
    return First(path, endsAName ? last : last + 1);
}

std::u16string GetFileNamePart(std::u16string_view path)
{
    return std::u16string(path.substr(FindLastOfChars(kSeparators, path) + 1));
}

std::u16string GetRootPart(std::u16string_view path)
{
    if (path.size() >= 2 && path[1] == kDriveSeparator)
        return First(path, 2);
    if (!path.starts_with(kNetworkPrefix))
        return {};
    const std::size_t serverEnd = path.find(kPathSeparator, kNetworkPrefix.size());
    if (serverEnd == path.npos || serverEnd == path.size() - 1)
        return First(path, serverEnd);
    return First(path, path.find(kPathSeparator, serverEnd + 1));
}

std::u16string GetExtension(std::u16string_view path)
{
    // Looks in the file name alone, so the full stop in Q:\a.b\c does not count.
    const std::u16string name = GetFileNamePart(path);
    const std::size_t mark = name.rfind(kExtensionMark);
    return mark == name.npos ? std::u16string() : name.substr(mark);
}

std::u16string ChangeExtension(std::u16string_view path, std::u16string_view extension)
{
    return First(path, path.size() - GetExtension(path).size()).append(extension);
}

std::u16string AddTrailingSeparator(std::u16string_view path)
{
    // Removing one separator first keeps a path that already ends with one from getting a second.
    return path.empty() ? std::u16string() : RemoveTrailingSeparator(path) + kPathSeparator;
}

std::u16string RemoveTrailingSeparator(std::u16string_view path)
{
    return First(path, path.size() - path.ends_with(kPathSeparator));
}

std::u16string RemoveTrailingSeparatorExceptRoot(std::u16string_view path)
{
    // True for \\srv\, where the first backslash after the prefix is also the last character. The
    // prefix test must come first: for an empty path, size() - 1 wraps to npos and would equal a
    // failed search.
    const bool isServerRoot =
        path.starts_with(kNetworkPrefix) && path.find(kPathSeparator, kNetworkPrefix.size()) == path.size() - 1;
    return isServerRoot || path.ends_with(kDriveRootEnd) ? std::u16string(path) : RemoveTrailingSeparator(path);
}

} // namespace Corvane::Base
