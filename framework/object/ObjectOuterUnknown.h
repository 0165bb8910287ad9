#pragma once

#include "framework/object/Object.h"

namespace QRWApiLib {

/// Makes a class creatable as a part of another object, whose references and identity it shares. The outer object
/// owns the part: it finalises it in its own Finalize, and destroys it with itself.
template <class T>
class CQRW_ObjectOuterUnknown final : public T {
public:
    /// Writes *out only on success, and adds no reference.
    static HRESULT CreateInstance(IUnknown* outer, void* param, std::unique_ptr<T>* out)
    {
        if (!outer || !out)
            return E_POINTER;
        std::unique_ptr<CQRW_ObjectOuterUnknown> part(new (std::nothrow) CQRW_ObjectOuterUnknown(*outer));
        if (!part)
            return E_OUTOFMEMORY;
        QRW_RETURN_IF_FAILED(part->CompleteCreation(param, *outer));
        *out = std::move(part);
        return S_OK;
    }

    u32 QRW_CALL AddRef() override { return m_outer.AddRef(); }
    u32 QRW_CALL Release() override { return m_outer.Release(); }

private:
    explicit CQRW_ObjectOuterUnknown(IUnknown& outer) : m_outer(outer) {}

    IUnknown& m_outer;
};

} // namespace QRWApiLib
