// Only a library's start-up code asks for DllMain, so no program gets this file.
#include "platform/Module.h"
#include "platform/win32/System.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return Platform::OnLibraryAttach(instance);
    if (reason == DLL_PROCESS_DETACH)
        Platform::OnLibraryDetach();
    return TRUE;
}
