// The system's file services. Paths go in and come out with backslashes, on every system.
#pragma once

#include "platform/Module.h"

#include <cstdint>
#include <string>

namespace Platform {

/// The systems that have wide-character services. POSIX counts as one.
inline constexpr std::uint32_t kPlatformIdNT = 2;

/// 0 when the system does not tell.
std::uint32_t QueryPlatformId();

enum class FileKind { Missing, File, Directory };

/// A failure answers false or the empty text.
class FileServices {
public:
    /// Without `wide`, Windows is called through its ANSI services. POSIX has the one kind.
    explicit FileServices(bool wide) : m_wide(wide) {}

    bool Remove(const std::u16string& path) const;
    /// Never replaces an existing file.
    bool Rename(const std::u16string& from, const std::u16string& to) const;
    bool MakeDirectory(const std::u16string& path) const;
    FileKind KindOf(const std::u16string& path) const;

    std::u16string FullPath(const std::u16string& path) const;
    std::u16string CurrentDirectory() const;
    /// With a separator at its end.
    std::u16string TempDirectory() const;
    /// The file of a library, or of the program for null, cut to fit kModuleFileCapacity.
    std::u16string ModuleFile(ModuleHandle module) const;

    static constexpr std::uint32_t kModuleFileCapacity = 261;

private:
    bool m_wide;
};

} // namespace Platform
