// Loading a library, being one, and reading one's texts.
#pragma once

#include <cstdint>
#include <string>

namespace Platform {

/// A loaded library, as the system knows it.
using ModuleHandle = void*;

/// A library loaded for as long as this object lives.
class Library {
public:
    /// Raises std::runtime_error, with the system's reason, when the file cannot be loaded.
    explicit Library(const std::string& path);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// Null when there is no such export.
    void* FindExport(const char* name) const;

private:
    ModuleHandle m_handle;
};

/// The folder of the running program, with a separator at its end.
std::string ProgramFolder();

/// The library entry. The module defines both and the system's loader runs them. Windows fails the load on false.
bool OnLibraryAttach(ModuleHandle module);
void OnLibraryDetach();

/// The texts lie in numbered blocks: block b holds the ids from (b - 1) * 16 up.
inline constexpr std::uint32_t kStringsPerBlock = 16;

/// A block is known by its number or, when `text` is not null, by a text.
struct ResourceName {
    std::uint32_t number;
    const char16_t* text;
};

/// Answers false to stop the enumeration.
using StringBlockVisitor = bool (*)(ModuleHandle module, ResourceName name, void* context);

/// Visits each string block of the module. Answers an HRESULT, a failure also when the visitor stopped it.
std::int32_t EnumerateStringBlocks(ModuleHandle module, StringBlockVisitor visit, void* context);

/// Copies at most capacity - 1 characters of a text and a NUL. Answers their number: 0 for an id with no text.
int LoadResourceText(ModuleHandle module, std::uint32_t id, char16_t* buffer, int capacity);

} // namespace Platform
