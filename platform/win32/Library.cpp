#include "platform/Module.h"
#include "platform/Text.h"
#include "platform/win32/System.h"

#include <stdexcept>

namespace Platform {

Library::Library(const std::string& path) : m_handle(LoadLibraryW(Native(AnsiToWide(path).c_str())))
{
    if (!m_handle) {
        const DWORD error = GetLastError();
        throw std::runtime_error(path + ": cannot be loaded (Windows error " + std::to_string(error) + ")");
    }
}

Library::~Library()
{
    FreeLibrary(static_cast<HMODULE>(m_handle));
}

void* Library::FindExport(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

std::string ProgramFolder()
{
    constexpr DWORD kLongestPath = 32768;
    std::u16string path(kLongestPath, u'\0');
    path.resize(GetModuleFileNameW(nullptr, Native(path.data()), kLongestPath));
    return WideToAnsi(path.substr(0, path.rfind(u'\\') + 1));
}

} // namespace Platform
