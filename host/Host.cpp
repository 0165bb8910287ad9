/*
 * Plays the host to a module: it takes its registrations, creates the objects that it asks for and
 * records the errors that it reports. Most entry points first ask the ledger, which can refuse the
 * call, and then work under the mutex on the shared lists or create an object tied to the same
 * ledger. Leaks sums up what is still held, so it is of use once the module should have let go of
 * everything.
 */
#include "host/Host.h"

#include "host/FormatService.h"
#include "host/ProcessRequest.h"
#include "host/StringBuffer.h"
#include "host/Synchronizer.h"

#include <algorithm>

namespace StandIn {

namespace {

class SecondHostObject final : public HostObject<IUnknown> {
public:
    using HostObject::HostObject;

private:
    // Accepts its own id besides IUnknown, although it has no methods beyond those of IUnknown.
    bool Implements(const GUID& iid) const override { return iid == IID_SecondHostObject || iid == IID_IUnknown; }
};

} // namespace

Host::Host(HostOptions options) : m_options(options) {}

std::string Host::Leaks() const
{
    std::string leaks;
    // Zero counts are skipped, so an empty string means that nothing is left. Two objects and a
    // package give "2 host objects alive, 1 class package registered".
    const auto note = [&leaks](long count, const char* what) {
        if (count != 0)
            leaks += (leaks.empty() ? "" : ", ") + std::to_string(count) + what;
    };
    const std::scoped_lock lock(m_mutex);
    note(m_ledger.LiveObjects(), " host objects alive");
    note(long(i32(m_references)), " references to the host");
    note(HeldObjects(), " locks or modifications held");
    note(m_package ? 1 : 0, " class package registered");
    note(long(m_systemSettings.size()), " system settings registered");
    return leaks;
}

Ref<IQRW_ClassPackage> Host::Package() const
{
    const std::scoped_lock lock(m_mutex);
    return m_package;
}

std::vector<Ref<IQRW_SystemSetting>> Host::SystemSettings() const
{
    const std::scoped_lock lock(m_mutex);
    // A copy, so that callers can use the settings without holding the mutex.
    return m_systemSettings;
}

HRESULT Host::SetCpuFeatures(u32 features)
{
    // Every registered setting gets the value, and the first failure ends the loop with the
    // earlier ones already changed. With no settings registered this succeeds without doing
    // anything.
    for (const auto& setting : SystemSettings())
        QRW_RETURN_IF_FAILED(setting->SetValue(&SYSTEMSETTING_CpuFeatures, &features, sizeof features));
    return S_OK;
}

Ref<IQRW_AudioFormatService> Host::NewFormatService()
{
    // The returned Ref is built from the plain pointer while the temporary one still holds the
    // object.
    return Make<FormatService>(m_ledger, m_options.strict).Get();
}

Ref<MemoryBuffer> Host::BufferOver(const QRW_AUDIOMEDIATYPE& type, std::span<float> samples)
{
    // The buffer is given the caller's own samples as bytes, which is how an effect's output gets
    // back to Apply and Blend. The samples must outlive it.
    return Make<MemoryBuffer>(m_ledger, m_options.strict, BytesPerFrame(type), std::as_writable_bytes(samples));
}

std::vector<ReportedError> Host::Errors() const
{
    const std::scoped_lock lock(m_mutex);
    return m_errors;
}

void Host::AnswerErrorsWith(std::optional<HRESULT> result)
{
    const std::scoped_lock lock(m_mutex);
    // An empty value goes back to leaving the caller's result alone in ReportError.
    m_errorAnswer = result;
}

HRESULT Host::QueryInterface(const GUID& iid, void** out)
{
    *out = nullptr;
    // No other interface is handed out, and the output is already null when this fails.
    if (iid != IID_IUnknown)
        return E_NOINTERFACE;
    // The caller owns this reference and must release it; until then it counts in Leaks.
    AddRef();
    *out = static_cast<IQRW_Host*>(this);
    return S_OK;
}

HRESULT Host::RegisterClassPackage(IQRW_ClassPackage* package)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("RegisterClassPackage"));
    const std::scoped_lock lock(m_mutex);
    if (m_package)
        m_ledger.Complain("a second class package was registered");
    // A second package replaces the first even though it is complained of.
    m_package = package;
    return S_OK;
}

// The module takes no notice of a failure to unregister, so both of these let go even when they are made to fail.

HRESULT Host::UnregisterClassPackage(IQRW_ClassPackage* package)
{
    const std::scoped_lock lock(m_mutex);
    if (m_package.Get() != package)
        m_ledger.Complain("a class package was unregistered that was not registered");
    // Whatever package is held goes, even when the pointer given is another one.
    m_package.Reset();
    return m_ledger.Admit("UnregisterClassPackage");
}

HRESULT Host::UnregisterSystemSetting(IQRW_SystemSetting* setting)
{
    const std::scoped_lock lock(m_mutex);
    // Removes all registrations of this setting at once. RegisterSystemSetting accepts duplicates
    // silently, so a setting that was registered twice is first noticed here, as is one that never
    // was.
    if (std::erase_if(m_systemSettings, [setting](const auto& held) { return held.Get() == setting; }) != 1)
        m_ledger.Complain("a system setting was unregistered that was not registered once");
    return m_ledger.Admit("UnregisterSystemSetting");
}

HRESULT Host::RegisterSystemSetting(IQRW_SystemSetting* setting)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("RegisterSystemSetting"));
    const std::scoped_lock lock(m_mutex);
    m_systemSettings.emplace_back(setting);
    return S_OK;
}

HRESULT Host::CreateObject(const GUID* clsid, IUnknown** out)
{
    // Asks under its own name, so that this entry and CreateObjectForPackage can be made to fail
    // separately although they share CreateService.
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateObject"));
    return CreateService(*clsid, out);
}

HRESULT Host::CreateObjectForPackage(IQRW_ClassPackage*, const GUID* clsid, IUnknown** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateObjectForPackage"));
    return CreateService(*clsid, out);
}

HRESULT Host::CreateService(const GUID& clsid, IUnknown** out)
{
    if (clsid == CLSID_AudioFormatService)
        return Create<FormatService>(out, m_ledger, m_options.strict);
    if (clsid == CLSID_SecondHostObject)
        return Create<SecondHostObject>(out, m_ledger);
    // Classes other than the two above do not exist for the module.
    return QRW_E_UNKNOWN_CLASS;
}

HRESULT Host::CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out)
{
    // A synchroniser given in the options is shared by all who ask, each with a reference of their
    // own. Otherwise every call makes a new one, and these are tied together by the common
    // arbiter.
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateObjectSynchronizer"));
    *out = m_options.synchronizer ? Ref<IQRW_ObjectSynchronizer>(m_options.synchronizer).Detach()
                                  : Make<Synchronizer>(m_ledger, m_arbiter, m_options.synchronize).Detach();
    return S_OK;
}

HRESULT Host::CreateMemoryBufferOnData(u32 bytesPerFrame, u32, u32, void* data, u32 byteSize, u32, u32, u32,
                                       IQRW_MemoryBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateMemoryBufferOnData"));
    // Null data is accepted for an empty buffer. The frame size must not be zero even then.
    if (bytesPerFrame == 0 || (!data && byteSize != 0))
        return E_INVALIDARG;
    return Create<MemoryBuffer>(out, m_ledger, m_options.strict, bytesPerFrame,
                                std::span(static_cast<std::byte*>(data), byteSize));
}

HRESULT Host::CreateProcessRequest(IQRW_ProcessRequest** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateProcessRequest"));
    return Create<ProcessRequest>(out, m_ledger);
}

HRESULT Host::CreateStringBuffer(IQRW_StringBuffer** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateStringBuffer"));
    return Create<StringBuffer>(out, m_ledger);
}

HRESULT Host::CreateAssociatedObject(IQRW_AssociatedObject** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("CreateAssociatedObject"));
    return Create<AssociatedObject>(out, m_ledger);
}

HRESULT Host::ReportError(HRESULT code, const QRW_CHAR* text, u32 length, HRESULT* result)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("ReportError"));
    const std::scoped_lock lock(m_mutex);
    // The text is copied by its length, so it needs no terminator and may go away after the call.
    m_errors.push_back({code, std::u16string(text, length)});
    // Without a set answer the result is not written and keeps the value that the caller put
    // there.
    if (m_errorAnswer)
        *result = *m_errorAnswer;
    return S_OK;
}

} // namespace StandIn
