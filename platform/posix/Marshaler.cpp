// Without apartments there is nothing to marshal, but an object keeps the same identity rules as on Windows.
#include "platform/Marshaler.h"

#include "qrw/Unknown.h"

#include <atomic>
#include <new>

namespace Platform {
namespace {

/// IMarshal. As an aggregated interface it shares the identity and the lifetime of the outer object.
class Marshal final : public IUnknown {
public:
    explicit Marshal(IUnknown& outer) : m_outer(outer) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override { return m_outer.QueryInterface(iid, out); }
    u32 AddRef() override { return m_outer.AddRef(); }
    u32 Release() override { return m_outer.Release(); }
    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8);

private:
    IUnknown& m_outer;
};

class InnerUnknown final : public IUnknown {
public:
    explicit InnerUnknown(IUnknown* outer) : m_marshal(outer ? *outer : *this) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        IUnknown* found = nullptr;
        if (iid == IID_IUnknown)
            found = this;
        else if (iid == IID_IMarshal)
            found = &m_marshal;
        *out = found;
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }

    u32 AddRef() override { return ++m_references; }

    u32 Release() override
    {
        const u32 remaining = --m_references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

private:
    std::atomic<u32> m_references = 1;
    Marshal m_marshal;
};

} // namespace

IUnknown* CreateFreeThreadedMarshaler(IUnknown* outer)
{
    return new (std::nothrow) InnerUnknown(outer);
}

} // namespace Platform
