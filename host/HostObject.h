#pragma once

#include "host/Ledger.h"
#include "platform/InterfacePtr.h"
#include "qrw/Unknown.h"

#include <atomic>
#include <new>
#include <utility>

namespace StandIn {

template <class I>
using Ref = CQRWCPP_InterfacePtr<I>;

/// The base of every host object: reference counting, and an entry in the ledger, which must outlive it.
template <class I>
class HostObject : public I {
public:
    explicit HostObject(Ledger& ledger) : m_ledger(ledger) { m_ledger.CountObjects(+1); }
    virtual ~HostObject() { m_ledger.CountObjects(-1); }

    HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) override
    {
        *out = nullptr;
        if (!Implements(iid))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<I*>(this);
        return S_OK;
    }

    u32 QRW_CALL AddRef() override { return ++m_references; }

    u32 QRW_CALL Release() override
    {
        const u32 left = --m_references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual bool Implements(const GUID& iid) const { return iid == I::kIid || iid == IID_IUnknown; }

    Ledger& m_ledger;

private:
    std::atomic<u32> m_references = 1;
};

template <class T, class... Arguments>
Ref<T> Make(Arguments&&... arguments)
{
    return Ref<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

/// Make, for a method that the module calls: no exception may reach it.
template <class T, class I, class... Arguments>
HRESULT Create(I** out, Arguments&&... arguments)
{
    if (!out)
        return E_POINTER;
    try {
        *out = new T(std::forward<Arguments>(arguments)...);
        return S_OK;
    } catch (const std::bad_alloc&) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
}

} // namespace StandIn
