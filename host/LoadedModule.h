#pragma once

#include "host/Host.h"
#include "platform/Module.h"
#include "qrw/ExternalLibrary.h"

#include <string>
#include <vector>

namespace StandIn {

/// The QRW_CPU_ bits of the processor that runs this program.
u32 ProcessorFeatures();

/// The module file, loaded for as long as this object lives. Its objects must be released before that ends.
class LoadedModule {
public:
    /// The module beside the running program.
    static std::string DefaultPath();

    /// Loads the file without starting it. Raises std::runtime_error when it is no module.
    explicit LoadedModule(Host& host, const std::string& path = DefaultPath());
    /// Shuts the module down if it is started.
    ~LoadedModule();

    /// Runs the start-up stages, then gives the system settings the processor features.
    HRESULT Start(u32 cpuFeatures = ProcessorFeatures());
    /// Runs the shut-down steps, whether or not the module is started. Host::Leaks is empty afterwards.
    void ShutDown();

    IQRW_ExternalLibrary& ExternalLibrary() const { return *m_externalLibrary; }

    // These need a started module.

    HRESULT ListClasses(std::vector<QRWCPP_CLASSINFO>& classes) const;

    /// A new object of a class, as its interface I.
    template <class I>
    HRESULT Create(const GUID& clsid, Ref<I>& out) const
    {
        return Create(clsid, I::kIid, out.PutVoid());
    }

private:
    HRESULT Create(const GUID& clsid, const GUID& iid, void** out) const;

    Host& m_host;
    Platform::Library m_file;
    Ref<IQRW_ExternalLibrary> m_externalLibrary;
    bool m_started = false;
};

} // namespace StandIn
