// The bottom and the top of every object that the module hands out: CQRW_ObjectRoot, the class, CQRW_Object.
#pragma once

#include "framework/object/Errors.h"
#include "framework/object/Locks.h"
#include "platform/InterfacePtr.h"
#include "platform/Marshaler.h"
#include "qrw/Unknown.h"

#include <atomic>
#include <memory>
#include <new>

namespace QRWApiLib {

struct IQRWCPP_Finalize {
    /// Lets go of other objects while this one is still whole. After a failure the object is never destroyed.
    virtual HRESULT Finalize() = 0;
    /// Deletes the finalised object, at once unless calls are still running inside it.
    virtual void Destroy() = 0;
    /// Adds a reference unless the last one has gone. An object that is being finalised is never taken up again:
    /// whoever got it back would hold it past its deletion.
    virtual bool AddRefUnlessReleased() = 0;

protected:
    ~IQRWCPP_Finalize() = default;
};

/// `I` is the object's one chain of interfaces, so a single pointer serves them all.
template <class I, class LockImpl = CQRWCPP_ReaderWriterLockImpl>
class CQRW_ObjectRoot : public I, public CQRWCPP_SynchronizedObjectInheritedT<LockImpl>, public IQRWCPP_Finalize {
public:
    using Interface = I;

    CQRW_ObjectRoot() : m_marshaler(CQRWCPP_InterfacePtr<IUnknown>::Adopt(Platform::CreateFreeThreadedMarshaler(this)))
    {
    }
    virtual ~CQRW_ObjectRoot() = default;

    HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) final
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return InternalQueryInterface(iid, out);
    }

    HRESULT Finalize() override { return S_OK; }
    void Destroy() override { delete this; }
    // Where the count is kept elsewhere, as in a part of another object, adding one is all that can be asked.
    bool AddRefUnlessReleased() override
    {
        this->AddRef();
        return true;
    }

protected:
    /// The second step of creation. Constructors only set defaults: whatever can fail, or needs `param`, goes here.
    virtual HRESULT InitializeInstance(void* /*param*/) { return S_OK; }

    /// Each level adds the IIDs that the main pointer answers for it.
    virtual bool Implements(const GUID& iid) const { return iid == I::kIid || iid == IID_IUnknown; }

    /// Overridden only by a level that hands out some other pointer.
    virtual HRESULT InternalQueryInterface(const GUID& iid, void** out)
    {
        if (Implements(iid)) {
            this->AddRef();
            *out = static_cast<I*>(this);
            return S_OK;
        }
        return iid == IID_IMarshal && m_marshaler ? m_marshaler->QueryInterface(iid, out) : E_NOINTERFACE;
    }

    /// The controlling IUnknown, held without a reference.
    IUnknown* Identity() const { return m_identity; }

    /// Runs InitializeInstance, then learns the identity from `controller`. A failure finalises the object.
    HRESULT CompleteCreation(void* param, IUnknown& controller)
    {
        HRESULT result = CatchExceptions([&] { return InitializeInstance(param); });
        CQRWCPP_InterfacePtr<IUnknown> identity;
        if (SUCCEEDED(result))
            result = identity.Query(controller);
        if (FAILED(result))
            Finalize();
        m_identity = identity.Get();
        return result;
    }

private:
    CQRWCPP_InterfacePtr<IUnknown> m_marshaler;
    IUnknown* m_identity = nullptr;
};

/// Makes a class creatable and counts its references.
template <class T>
class CQRW_Object final : public T {
public:
    /// Writes *out, with the object's one reference, only on success.
    template <class Out>
    static HRESULT CreateInstance(void* param, Out** out)
    {
        if (!out)
            return E_POINTER;
        std::unique_ptr<CQRW_Object> object(new (std::nothrow) CQRW_Object);
        if (!object)
            return E_OUTOFMEMORY;
        QRW_RETURN_IF_FAILED(object->CompleteCreation(param, *object));
        *out = object.release();
        return S_OK;
    }

    u32 QRW_CALL AddRef() override { return u32(++m_references); }

    bool AddRefUnlessReleased() override
    {
        for (i32 held = m_references; held > 0;) {
            if (m_references.compare_exchange_weak(held, held + 1))
                return true;
        }
        return false;
    }

    u32 QRW_CALL Release() override
    {
        if (m_references == 0)
            return 0;
        const i32 left = --m_references;
        if (left != 0)
            return u32(left);
        // While Finalize runs, the count stays far below zero, so that the references it adds and drops itself
        // never let AddRefUnlessReleased take the object up again. A plain AddRef that came first keeps it alive.
        if (i32 none = 0; !m_references.compare_exchange_strong(none, kFinalizing))
            return 0;
        // The flag keeps a failed finalisation from being tried a second time.
        if (!m_finalized.exchange(true) && SUCCEEDED(static_cast<IQRWCPP_Finalize*>(this)->Finalize())) {
            this->Destroy();
            return 0;
        }
        m_references -= kFinalizing;
        return 0;
    }

private:
    CQRW_Object() = default;

    static constexpr i32 kFinalizing = -(1 << 30);

    std::atomic<i32> m_references = 1;
    std::atomic<bool> m_finalized = false;
};

} // namespace QRWApiLib
