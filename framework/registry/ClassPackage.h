#pragma once

#include "base/Vector.h"
#include "framework/registry/ClassEntry.h"
#include "qrw/Host.h"

namespace QRWApiLib {

template <class Id>
struct QRWCPP_REQUIREINFO_T {
    Id id;
    u32 version;

    friend constexpr bool operator==(const QRWCPP_REQUIREINFO_T&, const QRWCPP_REQUIREINFO_T&) = default;
};

/// The catalogue of a module's classes. It is created with the host as its parameter, and its lists are complete
/// before the host sees it, so it takes no lock.
class CQRW_ClassPackage : public CQRW_ObjectRoot<IQRW_ClassPackage> {
public:
    u32 QRW_CALL GetClassCount() override { return u32(m_classes.Count()); }
    HRESULT QRW_CALL GetClassInfo(i32 index, QRWCPP_CLASSINFO* info) override;
    HRESULT QRW_CALL CreateInstance(const GUID* clsid, void** out) override;

    u32 QRW_CALL GetRequiredGuidCount() override { return u32(m_requiredGuids.Count()); }
    HRESULT QRW_CALL GetRequiredGuid(i32 index, GUID* out) override { return m_requiredGuids.GetAt(index, out); }
    u32 QRW_CALL GetRequireInfoCount2() override { return u32(m_requirements.Count()); }
    HRESULT QRW_CALL GetRequireInfo2(i32 index, GUID* id, u32* version) override;

    // Nothing adds to the other three lists, so no index lies inside them.
    u32 QRW_CALL GetRequireInfoCount1() override { return 0; }
    HRESULT QRW_CALL GetRequireInfo1(i32, GUID*, u32*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetClassTypeRequireCount() override { return 0; }
    HRESULT QRW_CALL GetClassTypeRequire(i32, GUID*, GUID*, u32*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetRequireInfoCount3() override { return 0; }
    HRESULT QRW_CALL GetRequireInfo3(i32, GUID*, u32*) override { return E_INVALIDARG; }

protected:
    HRESULT InitializeInstance(void* host) override;

    /// Calls RegisterClass for each class, in the order in which the host is to list them.
    virtual HRESULT RegisterClasses() = 0;

    /// `param` is handed to the class's factory.
    HRESULT RegisterClass(void* param, const ClassEntry& entry);
    /// These two list an item once, however often it is added.
    HRESULT AddRequiredGuid(const GUID& id);
    HRESULT AddRequireInfo(const QRWCPP_REQUIREINFO_T<GUID>& requirement);

private:
    struct QRWCPP_CLASSFACTORYINFO {
        void* param;
        QRWCPP_CLASSINFO info;
        ClassFactory factory;
    };

    HRESULT AddClassFactoryInfo(const QRWCPP_CLASSFACTORYINFO& entry);

    CQRWCPP_Vector<QRWCPP_CLASSFACTORYINFO> m_classes;
    CQRWCPP_Vector<GUID> m_requiredGuids;
    CQRWCPP_Vector<QRWCPP_REQUIREINFO_T<GUID>> m_requirements;
};

} // namespace QRWApiLib
