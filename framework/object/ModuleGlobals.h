// The few objects that any part of the module may need.
//
// Only start-up and shut-down write them, and a host runs nothing else meanwhile, so they are read without a lock.
#pragma once

#include "qrw/ClassPackage.h"
#include "qrw/Host.h"
#include "qrw/MemoryBuffer.h"
#include "qrw/SystemSetting.h"

namespace QRWApiLib {

class CQRW_SystemSetting;

/// Each holds one reference. They are plain pointers because a host that unloads the module without shutting it down
/// may be gone by the time that static destructors run.
struct ModuleGlobals {
    IQRW_Host* host;
    CQRW_SystemSetting* systemSetting;
    IQRW_ClassPackage* classPackage;
    IQRW_AudioFormatService* audioFormatService;
    IUnknown* secondHostObject;
    IQRW_SystemSetting* standardLibSetting;
};

inline constinit ModuleGlobals g_module{};

// None of these adds a reference.

inline bool HasHost()
{
    return g_module.host != nullptr;
}

inline IQRW_Host* GetHost()
{
    return g_module.host;
}

inline CQRW_SystemSetting* GetSystemSetting()
{
    return g_module.systemSetting;
}

inline IQRW_ClassPackage* GetClassPackage()
{
    return g_module.classPackage;
}

inline IQRW_AudioFormatService* GetAudioFormatService()
{
    return g_module.audioFormatService;
}

/// The result of a call that hands back a pointer. A call that answers success but leaves its out-pointer empty has
/// made nothing, and counts as failed: `Made(host->Create(out.Put()), out)`. `out` is read only after the call has run.
template <class Out>
HRESULT Made(HRESULT result, const Out& out)
{
    return SUCCEEDED(result) && !out ? E_POINTER : result;
}

/// A new buffer from the audio-format service, which the module holds from the last start-up stage on.
inline HRESULT CreateMemoryBuffer(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer** out)
{
    return GetAudioFormatService() ? Made(GetAudioFormatService()->CreateMemoryBuffer(type, out), *out) : E_UNEXPECTED;
}

} // namespace QRWApiLib
