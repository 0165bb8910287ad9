// Only a library's start-up code asks for DllMain, so no program gets this file.
#include "platform/Module.h"
#include "platform/win32/System.h"

#include <cstring>

namespace {

#if defined(__i386__) && !defined(__SEH__) && !defined(__USING_SJLJ_EXCEPTIONS__)

// The compiler's table-driven unwinder, linked into the module.
extern "C" {
struct UnwindBases {
    void* text;
    void* data;
    void* function;
};
const void* _Unwind_Find_FDE(void* code, UnwindBases* bases);
void __register_frame(const void* tables);
void __deregister_frame(const void* tables);
}

// When the host has already loaded the compiler's shared unwinder, the start-up code hands the module's unwind tables
// to that one. The module throws through its own linked-in unwinder, which would then know no frame, find no handler
// and end the process. So the linked-in one is given the tables whenever it does not know them yet.
const void* g_registeredTables = nullptr;

const void* UnwindTables(HINSTANCE instance)
{
    const auto* image = reinterpret_cast<const unsigned char*>(instance);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    // An image keeps only the first eight characters of a section's name. The section ends with an empty entry.
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        if (std::memcmp(section->Name, ".eh_fram", IMAGE_SIZEOF_SHORT_NAME) == 0)
            return image + section->VirtualAddress;
    }
    return nullptr;
}

void KnowUnwindTables(HINSTANCE instance)
{
    UnwindBases bases;
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(&KnowUnwindTables), &bases))
        return;
    g_registeredTables = UnwindTables(instance);
    if (g_registeredTables)
        __register_frame(g_registeredTables);
}

void ForgetUnwindTables()
{
    if (g_registeredTables)
        __deregister_frame(g_registeredTables);
    g_registeredTables = nullptr;
}

#else

// Other targets unwind by the system's own tables.
void KnowUnwindTables(HINSTANCE) {}
void ForgetUnwindTables() {}

#endif

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        KnowUnwindTables(instance);
        if (Platform::OnLibraryAttach(instance))
            return TRUE;
        // Windows sends no detach after a failed attach.
        ForgetUnwindTables();
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        Platform::OnLibraryDetach();
        ForgetUnwindTables();
    }
    return TRUE;
}
