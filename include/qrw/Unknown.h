// The root of every interface. The number after a method is its slot.
//
// Interfaces have no virtual destructor and no overloads: either would move slots. An object that comes back through
// an out-parameter carries one reference for the caller.
#pragma once

#include "qrw/Guid.h"
#include "qrw/Results.h"
#include "qrw/Types.h"

struct IUnknown {
    static constexpr GUID kIid = "{00000000-0000-0000-C000-000000000046}"_guid;

    /// The object's interface `iid`, or E_NOINTERFACE and null.
    virtual HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) = 0; // 0
    /// Both answer the new reference count.
    virtual u32 QRW_CALL AddRef() = 0;  // 1
    virtual u32 QRW_CALL Release() = 0; // 2
};

inline constexpr GUID IID_IUnknown = IUnknown::kIid;

/// Answered by the free-threaded marshaler inside every object, so that pointers cross the host's threads as they are.
inline constexpr GUID IID_IMarshal = "{00000003-0000-0000-C000-000000000046}"_guid;
