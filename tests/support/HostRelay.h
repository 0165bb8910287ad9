// A host that stands between the module and another host and passes every call on, for a test to change a few.
#pragma once

#include "qrw/Host.h"

// Each override hands its arguments to the wrapped host unchanged and returns that host's own
// answer, failures included. A test derives from this class and overrides just the calls it wants
// to change.
class HostRelay : public IQRW_Host {
public:
    // Takes no reference on the host, which must therefore outlive the relay.
    explicit HostRelay(IQRW_Host& host) : m_host(host) {}

    // The pointer comes from the wrapped host, so calls made through it can go past the overrides
    // of a derived class.
    HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) override { return m_host.QueryInterface(iid, out); }
    // The counts are the wrapped host's. Release never destroys the relay, so its owner must keep
    // it alive for as long as it may be called.
    u32 QRW_CALL AddRef() override { return m_host.AddRef(); }
    u32 QRW_CALL Release() override { return m_host.Release(); }
    HRESULT QRW_CALL RegisterClassPackage(IQRW_ClassPackage* package) override
    {
        return m_host.RegisterClassPackage(package);
    }
    HRESULT QRW_CALL UnregisterClassPackage(IQRW_ClassPackage* package) override
    {
        return m_host.UnregisterClassPackage(package);
    }
    HRESULT QRW_CALL CreateObject(const GUID* clsid, IUnknown** out) override
    {
        return m_host.CreateObject(clsid, out);
    }
    // Goes straight to its counterpart, so an override of CreateObject does not change this call
    // too.
    HRESULT QRW_CALL CreateObjectForPackage(IQRW_ClassPackage* package, const GUID* clsid, IUnknown** out) override
    {
        return m_host.CreateObjectForPackage(package, clsid, out);
    }
    HRESULT QRW_CALL RegisterSystemSetting(IQRW_SystemSetting* setting) override
    {
        return m_host.RegisterSystemSetting(setting);
    }
    HRESULT QRW_CALL UnregisterSystemSetting(IQRW_SystemSetting* setting) override
    {
        return m_host.UnregisterSystemSetting(setting);
    }
    HRESULT QRW_CALL CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out) override
    {
        return m_host.CreateObjectSynchronizer(out);
    }
    HRESULT QRW_CALL CreateMemoryBufferOnData(u32 bytesPerFrame, u32 second, u32 third, void* data, u32 byteSize,
                                              u32 sixth, u32 seventh, u32 flags, IQRW_MemoryBuffer** out) override
    {
        return m_host.CreateMemoryBufferOnData(bytesPerFrame, second, third, data, byteSize, sixth, seventh, flags,
                                               out);
    }
    HRESULT QRW_CALL CreateProcessRequest(IQRW_ProcessRequest** out) override
    {
        return m_host.CreateProcessRequest(out);
    }
    HRESULT QRW_CALL CreateStringBuffer(IQRW_StringBuffer** out) override { return m_host.CreateStringBuffer(out); }
    HRESULT QRW_CALL CreateAssociatedObject(IQRW_AssociatedObject** out) override
    {
        return m_host.CreateAssociatedObject(out);
    }
    HRESULT QRW_CALL ReportError(HRESULT code, const QRW_CHAR* text, u32 length, HRESULT* result) override
    {
        return m_host.ReportError(code, text, length, result);
    }

protected:
    // Protected, so that an override can still pass its call on.
    IQRW_Host& m_host;
};
