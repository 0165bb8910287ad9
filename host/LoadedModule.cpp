/*
 * Loads a plug-in file, takes the external library object from its entry function, and drives that
 * object through start-up stages and shut-down steps. Classes are listed and created through the
 * package registered with the host, so both calls answer E_UNEXPECTED while there is none.
 */
#include "host/LoadedModule.h"

#include <stdexcept>

namespace StandIn {

u32 ProcessorFeatures()
{
#if defined(__i386__) || defined(__x86_64__)
    // The sse feature sets two bits: a processor with mmx and sse alone yields MMX, INTEGER_SSE
    // and SSE.
    return (__builtin_cpu_supports("mmx") ? QRW_CPU_MMX : 0) |
           (__builtin_cpu_supports("sse") ? QRW_CPU_INTEGER_SSE | QRW_CPU_SSE : 0) |
           (__builtin_cpu_supports("sse2") ? QRW_CPU_SSE2 : 0) | (__builtin_cpu_supports("sse3") ? QRW_CPU_SSE3 : 0) |
           (__builtin_cpu_supports("ssse3") ? QRW_CPU_SSSE3 : 0) |
           (__builtin_cpu_supports("sse4.1") ? QRW_CPU_SSE41 : 0) |
           (__builtin_cpu_supports("sse4.2") ? QRW_CPU_SSE42 : 0);
#else
    return 0;
#endif
}

std::string LoadedModule::DefaultPath()
{
    return Platform::ProgramFolder() + "MurelAudioFilter.qrw";
}

LoadedModule::LoadedModule(Host& host, const std::string& path) : m_host(host), m_file(path)
{
    const auto entry = reinterpret_cast<QRWGetExternalLibraryFunction>(m_file.FindExport(QRW_ENTRY_NAME));
    if (!entry || FAILED(entry(m_externalLibrary.Put())))
        throw std::runtime_error(path + ": not a plug-in module");
}

LoadedModule::~LoadedModule()
{
    // This runs while the members still exist. The interface goes next and the file last, because
    // m_file is declared first.
    if (m_started)
        ShutDown();
}

HRESULT LoadedModule::Start(u32 cpuFeatures)
{
    // A stage that fails undoes the earlier ones itself.
    for (u32 stage = 0; stage < QRW_STARTUP_STAGES; ++stage)
        QRW_RETURN_IF_FAILED(m_externalLibrary->Initialize(&m_host, stage));
    // Set before the settings get their features, so that the destructor still shuts down when
    // SetCpuFeatures fails.
    m_started = true;
    return m_host.SetCpuFeatures(cpuFeatures);
}

void LoadedModule::ShutDown()
{
    for (u32 step = 0; step < QRW_SHUTDOWN_STEPS; ++step)
        m_externalLibrary->Finalize(step);
    m_started = false;
}

HRESULT LoadedModule::ListClasses(std::vector<QRWCPP_CLASSINFO>& classes) const
{
    const auto package = m_host.Package();
    if (!package)
        return E_UNEXPECTED;
    classes.assign(package->GetClassCount(), {.size = sizeof(QRWCPP_CLASSINFO)});
    for (std::size_t i = 0; i < classes.size(); ++i)
        QRW_RETURN_IF_FAILED(package->GetClassInfo(i32(i), &classes[i]));
    return S_OK;
}

HRESULT LoadedModule::Create(const GUID& clsid, const GUID& iid, void** out) const
{
    const auto package = m_host.Package();
    if (!package)
        return E_UNEXPECTED;
    Ref<IUnknown> object;
    QRW_RETURN_IF_FAILED(package->CreateInstance(&clsid, object.PutVoid()));
    // QueryInterface takes a reference for the caller, so the object outlives the local one.
    return object->QueryInterface(iid, out);
}

} // namespace StandIn
