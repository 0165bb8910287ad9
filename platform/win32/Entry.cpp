// Only a library's start-up code asks for DllMain, so no program gets this file.
#include "platform/Module.h"
#include "platform/win32/System.h"

#include <cstdint>
#include <cstring>
#include <span>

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

/// The image's section that holds the address, or an empty span.
std::span<const unsigned char> SectionHolding(HINSTANCE instance, const void* address)
{
    const auto* image = reinterpret_cast<const unsigned char*>(instance);
    const auto* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    const auto* wanted = static_cast<const unsigned char*>(address);
    for (WORD i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        const unsigned char* start = image + section->VirtualAddress;
        if (wanted >= start && wanted < start + section->Misc.VirtualSize)
            return {start, section->Misc.VirtualSize};
    }
    return {};
}

/// Whether the section holds unwind tables from its first byte, as a list of records that reaches `entry`. Tables
/// that shared a section with other data would be read wrongly from its start, so they are better left alone.
bool TablesFromStart(std::span<const unsigned char> section, const unsigned char* entry)
{
    const auto word = [&](std::size_t offset) {
        std::uint32_t value = 0;
        std::memcpy(&value, section.data() + offset, sizeof value);
        return value;
    };
    // The first record describes what the others share: it has a length, and an id of 0 where the others have an
    // offset back to it.
    if (section.size() < 8 || word(0) == 0 || word(4) != 0)
        return false;
    for (std::size_t offset = 0; offset + 4 <= section.size();) {
        const std::uint32_t length = word(offset);
        // An empty record ends the list; the largest length announces a 64-bit one, which this target never writes.
        if (length == 0 || length == 0xffffffffu || length > section.size() - offset - 4)
            return false;
        if (section.data() + offset == entry)
            return true;
        offset += 4 + length;
    }
    return false;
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
    // The tables fill a section of their own, which ends with an empty entry. Where the section does not look so,
    // nothing is registered, and an exception ends the process as it would without this.
    const auto find =
        reinterpret_cast<FindUnwindEntry>(reinterpret_cast<void*>(GetProcAddress(shared, "_Unwind_Find_FDE")));
    const auto* entry = static_cast<const unsigned char*>(find ? find(code, &bases) : nullptr);
    const std::span<const unsigned char> section =
        entry ? SectionHolding(instance, entry) : std::span<const unsigned char>{};
    if (!TablesFromStart(section, entry))
        return;
    g_registeredTables = section.data();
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
        // MinGW's start-up code sends a detach after a failed attach too, so this runs again there, and finds nothing
        // left to forget.
        ForgetUnwindTables();
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) {
        Platform::OnLibraryDetach();
        ForgetUnwindTables();
    }
    return TRUE;
}
