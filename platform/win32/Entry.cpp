// Only a library's start-up code asks for DllMain, so no program gets this file.
#include "platform/Module.h"
#include "platform/win32/System.h"

namespace {

#if defined(__i386__) && !defined(__SEH__) && !defined(__USING_SJLJ_EXCEPTIONS__)

// The compiler's table-driven unwinder, linked into the module, and the name of its shared library.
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
using FindUnwindEntry = const void* (*)(void* code, UnwindBases* bases);
constexpr char kSharedUnwinder[] = "libgcc_s_dw2-1.dll";

// When the host has already loaded the shared unwinder, the start-up code hands the module's unwind tables to that
// one. The module throws through its own linked-in unwinder, which would then know no frame, find no handler and end
// the process. So the linked-in one is given the tables too, found where the shared one keeps them.
const void* g_registeredTables = nullptr;

/// The start of the image's section that holds the address, or null.
const void* SectionHolding(HINSTANCE instance, const void* address)
{
    const auto* image = reinterpret_cast<const unsigned char*>(instance);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    const auto* wanted = static_cast<const unsigned char*>(address);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const unsigned char* start = image + section->VirtualAddress;
        if (wanted >= start && wanted < start + section->Misc.VirtualSize)
            return start;
    }
    return nullptr;
}

void KnowUnwindTables(HINSTANCE instance)
{
    // Without the shared library the linked-in unwinder has the tables; asking it would sort them on every load.
    const HMODULE shared = GetModuleHandleA(kSharedUnwinder);
    if (!shared)
        return;
    void* const code = reinterpret_cast<void*>(&KnowUnwindTables);
    UnwindBases bases;
    if (_Unwind_Find_FDE(code, &bases))
        return;
    // The tables fill a section of their own, which ends with an empty entry.
    const auto find =
        reinterpret_cast<FindUnwindEntry>(reinterpret_cast<void*>(GetProcAddress(shared, "_Unwind_Find_FDE")));
    const void* entry = find ? find(code, &bases) : nullptr;
    g_registeredTables = entry ? SectionHolding(instance, entry) : nullptr;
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
