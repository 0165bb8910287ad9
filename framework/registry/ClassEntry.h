// How a processing class describes itself, and how the class package makes one.
#pragma once

#include "framework/object/Object.h"
#include "framework/registry/StringIds.h"
#include "qrw/Interface.h"

namespace QRWApiLib {

/// What tells one class's QRWCPP_CLASSINFO from another's.
struct ClassDescription {
    GUID clsid;
    QRWCPP_CLASSTYPEINFO type;
    u32 nameId;
    GUID furtherGuid;
};

/// E_INVALIDARG, with nothing written, for a record that is null or declares too little room.
HRESULT FillClassInfo(const ClassDescription& description, QRWCPP_CLASSINFO* info);

using ClassInfoFunction = HRESULT (*)(QRWCPP_CLASSINFO* info);
using ClassFactory = HRESULT (*)(void* param, void** out);

struct ClassEntry {
    ClassInfoFunction fillClassInfo;
    ClassFactory factory;
};

/// A new T as its IQRW_Interface. A failed creation leaves *out alone.
template <class T>
HRESULT FactoryCreate(void* param, void** out)
{
    // A constructor may raise, and the class package has no handler of its own.
    return CatchExceptions([&] {
        CQRWCPP_InterfacePtr<IUnknown> object;
        QRW_RETURN_IF_FAILED(CQRW_Object<T>::CreateInstance(param, object.Put()));
        return object->QueryInterface(IQRW_Interface::kIid, out);
    });
}

/// T has a `static constexpr ClassDescription kClass`.
template <class T>
constexpr ClassEntry MakeClassEntry()
{
    return {[](QRWCPP_CLASSINFO* info) { return FillClassInfo(T::kClass, info); }, FactoryCreate<T>};
}

} // namespace QRWApiLib
