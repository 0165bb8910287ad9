#include "module/ExternalLibrary.h"

#include "base/BaseLibrary.h"
#include "dsp/FftTables.h"
#include "framework/object/ModuleGlobals.h"
#include "framework/registry/SystemSetting.h"
#include "module/Identity.h"
#include "module/PluginClassPackage.h"

#include <utility>

namespace QRWApiLib {

namespace {

/// Entry `index` of a list that holds only `guid`.
HRESULT GetOnlyEntry(const GUID& guid, u32 index, GUID* out)
{
    if (index != 0 || !out)
        return E_INVALIDARG;
    *out = guid;
    return S_OK;
}

/// Empties a global. Its reference goes with the holder.
template <class T>
CQRWCPP_InterfacePtr<T> Take(T*& global)
{
    return CQRWCPP_InterfacePtr<T>::Adopt(std::exchange(global, nullptr));
}

/// Fills a global only with an object that the host has accepted. A stage that is run again keeps the one it has.
template <class T, class Held, class Registration>
HRESULT CreateAndRegister(Held*& global, void* param, IQRW_Host& host, Registration registration)
{
    if (global)
        return S_OK;
    CQRWCPP_InterfacePtr<T> object;
    QRW_RETURN_IF_FAILED(CQRW_Object<T>::CreateInstance(param, object.Put()));
    QRW_RETURN_IF_FAILED((host.*registration)(object.Get()));
    global = object.Detach();
    return S_OK;
}

template <class Held, class Unregistration>
void UnregisterAndRelease(Held*& global, IQRW_Host* host, Unregistration unregistration)
{
    // A host that ran the last step first has been let go of, and cannot be told.
    if (global && host)
        (host->*unregistration)(global);
    Take(global);
}

/// Fills an empty global with an object of one of the host's own classes.
template <class I>
HRESULT CreateHostObject(const GUID& clsid, const GUID& iid, I*& global)
{
    if (global)
        return S_OK;
    const CQRWCPP_InterfacePtr<IQRW_ClassPackage> package = GetClassPackage();
    CQRWCPP_InterfacePtr<IUnknown> object;
    QRW_RETURN_IF_FAILED(Made(package ? GetHost()->CreateObjectForPackage(package.Get(), &clsid, object.Put())
                                      : GetHost()->CreateObject(&clsid, object.Put()),
                              object));
    CQRWCPP_InterfacePtr<I> wanted;
    QRW_RETURN_IF_FAILED(Made(object->QueryInterface(iid, wanted.PutVoid()), wanted));
    global = wanted.Detach();
    return S_OK;
}

HRESULT StartLibraries(IQRW_Host& host)
{
    // One start for as long as a host is held, however often this stage runs, so that one shut-down stops it.
    if (!HasHost())
        Corvane::Base::Initialize();
    const auto previous = Take(g_module.host);
    g_module.host = CQRWCPP_InterfacePtr<IQRW_Host>(&host).Detach();
    return InitFftTables();
}

void StopLibraries()
{
    if (HasHost())
        Corvane::Base::Uninitialize();
    Take(g_module.host);
}

HRESULT RegisterPackage(IQRW_Host& host)
{
    // The setting comes first: a class may ask for a record in it as it is registered.
    QRW_RETURN_IF_FAILED(CreateAndRegister<CQRW_SystemSetting>(g_module.systemSetting, nullptr, host,
                                                               &IQRW_Host::RegisterSystemSetting));
    return CreateAndRegister<CPluginClassPackage>(g_module.classPackage, &host, host, &IQRW_Host::RegisterClassPackage);
}

void UnregisterPackage()
{
    UnregisterAndRelease(g_module.classPackage, GetHost(), &IQRW_Host::UnregisterClassPackage);
    UnregisterAndRelease(g_module.systemSetting, GetHost(), &IQRW_Host::UnregisterSystemSetting);
}

} // namespace

HRESULT CQRWCPP_ExternalLibrary::OnInitialize(IQRW_Host* host, u32 stage)
{
    if (stage >= QRW_STARTUP_STAGES)
        return S_OK;
    if (!host)
        return E_POINTER;
    if (stage == 0)
        return StartLibraries(*host);
    // A host may press on after a stage that was rolled back.
    if (!HasHost())
        return E_UNEXPECTED;
    if (stage == 1)
        return RegisterPackage(*host);
    QRW_RETURN_IF_FAILED(
        CreateHostObject(CLSID_AudioFormatService, IQRW_AudioFormatService::kIid, g_module.audioFormatService));
    QRW_RETURN_IF_FAILED(CreateHostObject(CLSID_SecondHostObject, IID_SecondHostObject, g_module.secondHostObject));
    return RegisterStandardLibSetting(*host);
}

HRESULT CQRWCPP_ExternalLibrary::RegisterStandardLibSetting(IQRW_Host& host)
{
    return CreateAndRegister<CQRW_SystemSetting_ForStandardLib>(g_module.standardLibSetting, nullptr, host,
                                                                &IQRW_Host::RegisterSystemSetting);
}

HRESULT CQRWCPP_ExternalLibrary::UnregisterStandardLibSetting(IQRW_Host* host)
{
    UnregisterAndRelease(g_module.standardLibSetting, host, &IQRW_Host::UnregisterSystemSetting);
    return S_OK;
}

void CQRWCPP_ExternalLibrary::ReleaseHostObjects()
{
    Take(g_module.audioFormatService);
    Take(g_module.secondHostObject);
}

HRESULT CQRWCPP_ExternalLibrary::GetLibraryId(GUID* out)
{
    return GetOnlyEntry(kLibraryId, 0, out);
}

HRESULT CQRWCPP_ExternalLibrary::GetLibraryGuidA(u32 index, GUID* out)
{
    return GetOnlyEntry(kFirstLibraryGuid, index, out);
}

HRESULT CQRWCPP_ExternalLibrary::GetLibraryGuidB(u32 index, GUID* out)
{
    return GetOnlyEntry(kSecondLibraryGuid, index, out);
}

HRESULT CQRWCPP_ExternalLibrary::Initialize(IQRW_Host* host, u32 stage)
{
    const HRESULT result = CatchExceptions([&] { return OnInitialize(host, stage); });
    if (SUCCEEDED(result))
        return S_OK;
    for (u32 step = 0; step < QRW_SHUTDOWN_STEPS; ++step)
        Finalize(step);
    return result;
}

// A step with nothing to undo does nothing, so shutting down after a rollback, or twice, is harmless.
HRESULT CQRWCPP_ExternalLibrary::Finalize(u32 step)
{
    switch (step) {
    case 0:
        FreeFftTables();
        break;
    case 3:
        UnregisterStandardLibSetting(GetHost());
        ReleaseHostObjects();
        break;
    case 4:
        UnregisterPackage();
        break;
    case 5:
        StopLibraries();
        break;
    }
    return S_OK;
}

} // namespace QRWApiLib
