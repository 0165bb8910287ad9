// The library entry and the module's one export.
#include "framework/registry/StringTable.h"
#include "module/ExternalLibrary.h"
#include "platform/Module.h"

namespace QRWApiLib {

namespace {

// Holds one reference. A plain pointer has no constructor or destructor to race with the library entry.
constinit IQRW_ExternalLibrary* g_externalLibrary = nullptr;

// Shutting down is the host's business: by now it may be gone, and must not be called.
void ModuleCleanup()
{
    CQRWCPP_InterfacePtr<IQRW_ExternalLibrary>::Adopt(std::exchange(g_externalLibrary, nullptr)).Reset();
    ClearStringTable();
}

HRESULT ModuleInit(Platform::ModuleHandle module)
{
    // The module still works with texts missing.
    LoadStringTable(module);
    return S_OK;
}

HRESULT ModuleAttach(Platform::ModuleHandle module)
{
    ModuleCleanup();
    ModuleInit(module);
    return CQRW_Object<CQRWCPP_ExternalLibrary>::CreateInstance(nullptr, &g_externalLibrary);
}

} // namespace

} // namespace QRWApiLib

bool Platform::OnLibraryAttach(ModuleHandle module)
{
    return SUCCEEDED(QRWApiLib::ModuleAttach(module));
}

void Platform::OnLibraryDetach()
{
    QRWApiLib::ModuleCleanup();
}

QRW_EXPORT HRESULT QRW_CALL QRWGetExternalLibrary(IQRW_ExternalLibrary** out)
{
    if (!out || !QRWApiLib::g_externalLibrary)
        return E_INVALIDARG;
    *out = CQRWCPP_InterfacePtr<IQRW_ExternalLibrary>(QRWApiLib::g_externalLibrary).Detach();
    return S_OK;
}
