#pragma once

#include "host/Arbiter.h"
#include "host/MemoryBuffer.h"
#include "qrw/ClassPackage.h"
#include "qrw/Host.h"
#include "qrw/SystemSetting.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace StandIn {

struct HostOptions {
    /// What the synchronisers answer to IsSynchronizationEnabled.
    bool synchronize = true;
    /// Buffers poison what they may discard, and complain of a pointer that is taken without a lock.
    bool strict = false;
    /// Handed to every object in place of a synchroniser of its own, to play a host that decides otherwise.
    IQRW_ObjectSynchronizer* synchronizer = nullptr;
};

struct ReportedError {
    HRESULT code;
    std::u16string text;
};

/// The host object. Its owner keeps it alive, for longer than everything that it has made.
class Host final : public IQRW_Host {
public:
    explicit Host(HostOptions options = {});
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    Ledger& GetLedger() { return m_ledger; }
    bool IsStrict() const { return m_options.strict; }
    /// The references that others hold on the host itself.
    u32 References() const { return m_references; }
    /// The locks and modifications that threads hold on objects now.
    int HeldObjects() const { return m_arbiter.Held(); }
    /// What is still alive, referenced, registered or locked, in words; empty when nothing is.
    std::string Leaks() const;

    /// Null while none is registered.
    Ref<IQRW_ClassPackage> Package() const;
    /// In the order of their registration.
    std::vector<Ref<IQRW_SystemSetting>> SystemSettings() const;
    /// Gives every registered system setting a value of QRW_CPU_ bits.
    HRESULT SetCpuFeatures(u32 features);

    /// A new service object, as the module gets from CreateObject. This call is never made to fail.
    Ref<IQRW_AudioFormatService> NewFormatService();

    /// A buffer over the caller's samples, in the layout of `type`. Never made to fail either.
    Ref<MemoryBuffer> BufferOver(const QRW_AUDIOMEDIATYPE& type, std::span<float> samples);

    std::vector<ReportedError> Errors() const;
    /// What ReportError is to put into its result. With nothing, as at first, it leaves the result alone.
    void AnswerErrorsWith(std::optional<HRESULT> result);

    HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) override;
    u32 QRW_CALL AddRef() override { return ++m_references; }
    u32 QRW_CALL Release() override { return --m_references; }

    HRESULT QRW_CALL RegisterClassPackage(IQRW_ClassPackage* package) override;
    HRESULT QRW_CALL UnregisterClassPackage(IQRW_ClassPackage* package) override;
    HRESULT QRW_CALL CreateObject(const GUID* clsid, IUnknown** out) override;
    HRESULT QRW_CALL CreateObjectForPackage(IQRW_ClassPackage* package, const GUID* clsid, IUnknown** out) override;
    HRESULT QRW_CALL RegisterSystemSetting(IQRW_SystemSetting* setting) override;
    HRESULT QRW_CALL UnregisterSystemSetting(IQRW_SystemSetting* setting) override;
    HRESULT QRW_CALL CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out) override;
    HRESULT QRW_CALL CreateMemoryBufferOnData(u32 bytesPerFrame, u32, u32, void* data, u32 byteSize, u32, u32,
                                              u32 flags, IQRW_MemoryBuffer** out) override;
    HRESULT QRW_CALL CreateProcessRequest(IQRW_ProcessRequest** out) override;
    HRESULT QRW_CALL CreateStringBuffer(IQRW_StringBuffer** out) override;
    HRESULT QRW_CALL CreateAssociatedObject(IQRW_AssociatedObject** out) override;
    HRESULT QRW_CALL ReportError(HRESULT code, const QRW_CHAR* text, u32 length, HRESULT* result) override;

private:
    HRESULT CreateService(const GUID& clsid, IUnknown** out);

    Ledger m_ledger;
    Arbiter m_arbiter;
    const HostOptions m_options;
    std::atomic<u32> m_references = 0;

    mutable std::mutex m_mutex;
    Ref<IQRW_ClassPackage> m_package;
    std::vector<Ref<IQRW_SystemSetting>> m_systemSettings;
    std::vector<ReportedError> m_errors;
    std::optional<HRESULT> m_errorAnswer;
};

} // namespace StandIn
