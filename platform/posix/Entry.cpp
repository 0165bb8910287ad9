// The library entry of a shared object.
//
// Static objects are made in link order and destroyed in reverse. This layer is linked last, so the entry runs after
// every other layer's static objects are made and before they are destroyed, as DllMain does.
#include "platform/Module.h"

#include <dlfcn.h>

/// The module's link asks for this symbol. No other binary does, so no other gets this file.
extern "C" const char QRWLibraryEntry = 0;

namespace Platform {
namespace {

ModuleHandle ThisModule()
{
    Dl_info info;
    ModuleHandle module = nullptr;
    dladdr1(&QRWLibraryEntry, &info, &module, RTLD_DL_LINKMAP);
    return module;
}

struct LibraryEntry {
    // The loader cannot be told to fail. After a failed attach the export has nothing to hand out, and says so.
    LibraryEntry() { OnLibraryAttach(ThisModule()); }
    ~LibraryEntry() { OnLibraryDetach(); }
};

const LibraryEntry g_entry;

} // namespace
} // namespace Platform
