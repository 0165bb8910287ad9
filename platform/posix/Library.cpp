#include "platform/Module.h"

#include <cfenv>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>

namespace Platform {

Library::Library(const std::string& path)
{
    // Loading Debian's SoundTouch makes this thread flush denormal floats to zero, which nothing does on Windows.
    std::fenv_t floatMode;
    std::fegetenv(&floatMode);
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::fesetenv(&floatMode);
    if (!m_handle)
        throw std::runtime_error(dlerror());
}

Library::~Library()
{
    dlclose(m_handle);
}

void* Library::FindExport(const char* name) const
{
    return dlsym(m_handle, name);
}

std::string ProgramFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").remove_filename();
}

} // namespace Platform
