#include "platform/Files.h"

#include "platform/Text.h"
#include "platform/win32/System.h"

namespace Platform {
namespace {

/// The text that `service(room, buffer)` writes into a zeroed buffer of `room` characters.
template <class Char, class Service>
std::u16string ReadText(DWORD room, Service service)
{
    std::basic_string<Char> text(room, Char());
    if (room < 1 || service(room, text.data()) < 1)
        return {};
    if constexpr (std::is_same_v<Char, char>)
        return AnsiToWide(text.c_str());
    else
        return {text.c_str(), text.c_str() + wcslen(text.c_str())};
}

/// The same for a service that, given no buffer, answers the room it needs.
template <class Char, class Service>
std::u16string ReadSizedText(Service service)
{
    return ReadText<Char>(service(0, nullptr), service);
}

} // namespace

std::uint32_t QueryPlatformId()
{
    OSVERSIONINFOW version{.dwOSVersionInfoSize = sizeof(version)};
    return GetVersionExW(&version) ? version.dwPlatformId : 0;
}

bool FileServices::Remove(const std::u16string& path) const
{
    return (m_wide ? DeleteFileW(Native(path.c_str())) : DeleteFileA(WideToAnsi(path).c_str())) == TRUE;
}

bool FileServices::Rename(const std::u16string& from, const std::u16string& to) const
{
    return (m_wide ? MoveFileW(Native(from.c_str()), Native(to.c_str()))
                   : MoveFileA(WideToAnsi(from).c_str(), WideToAnsi(to).c_str())) == TRUE;
}

bool FileServices::MakeDirectory(const std::u16string& path) const
{
    return m_wide ? CreateDirectoryW(Native(path.c_str()), nullptr)
                  : CreateDirectoryA(WideToAnsi(path).c_str(), nullptr);
}

FileKind FileServices::KindOf(const std::u16string& path) const
{
    const DWORD attributes =
        m_wide ? GetFileAttributesW(Native(path.c_str())) : GetFileAttributesA(WideToAnsi(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileKind::Missing;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::Directory : FileKind::File;
}

std::u16string FileServices::FullPath(const std::u16string& path) const
{
    if (m_wide)
        return ReadSizedText<wchar_t>(
            [&](DWORD room, wchar_t* out) { return GetFullPathNameW(Native(path.c_str()), room, out, nullptr); });
    const std::string narrow = WideToAnsi(path);
    return ReadSizedText<char>(
        [&](DWORD room, char* out) { return GetFullPathNameA(narrow.c_str(), room, out, nullptr); });
}

std::u16string FileServices::CurrentDirectory() const
{
    return m_wide ? ReadSizedText<wchar_t>(GetCurrentDirectoryW) : ReadSizedText<char>(GetCurrentDirectoryA);
}

std::u16string FileServices::TempDirectory() const
{
    return m_wide ? ReadSizedText<wchar_t>(GetTempPathW) : ReadSizedText<char>(GetTempPathA);
}

std::u16string FileServices::ModuleFile(ModuleHandle module) const
{
    const auto handle = static_cast<HMODULE>(module);
    if (m_wide)
        return ReadText<wchar_t>(kModuleFileCapacity,
                                 [&](DWORD room, wchar_t* out) { return GetModuleFileNameW(handle, out, room); });
    return ReadText<char>(kModuleFileCapacity,
                          [&](DWORD room, char* out) { return GetModuleFileNameA(handle, out, room); });
}

} // namespace Platform
