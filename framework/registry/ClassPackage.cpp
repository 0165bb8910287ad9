#include "framework/registry/ClassPackage.h"

#include "framework/object/ModuleGlobals.h"
#include "framework/registry/SystemSetting.h"

#include <algorithm>

namespace QRWApiLib {

namespace {

/// What the framework itself requires of a host.
constexpr QRWCPP_REQUIREINFO_T<GUID> kFrameworkRequirements[] = {
    {"{FB2AD5AF-14F3-4FBC-AC11-0772827139B7}"_guid, 2},
    {"{1BFD6DB5-F91A-4146-AD47-D5964A9D1DBF}"_guid, 2},
    {"{16441709-E9E7-4FDE-A4CB-E49B05AB0E46}"_guid, 2},
};

template <class T>
HRESULT AppendOnce(CQRWCPP_Vector<T>& list, const T& item)
{
    return std::ranges::find(list, item) == list.end() ? list.Append(item) : S_OK;
}

} // namespace

HRESULT CQRW_ClassPackage::GetClassInfo(i32 index, QRWCPP_CLASSINFO* info)
{
    if (!info)
        return E_POINTER;
    if (info->size < sizeof *info)
        return E_INVALIDARG;
    QRWCPP_CLASSFACTORYINFO entry;
    QRW_RETURN_IF_FAILED(m_classes.GetAt(index, &entry));
    *info = entry.info;
    return S_OK;
}

HRESULT CQRW_ClassPackage::CreateInstance(const GUID* clsid, void** out)
{
    if (!out)
        return E_INVALIDARG;
    if (!clsid)
        return E_POINTER;
    for (const QRWCPP_CLASSFACTORYINFO& entry : m_classes) {
        if (entry.info.clsid == *clsid)
            return entry.factory(entry.param, out);
    }
    return QRW_E_UNKNOWN_CLASS;
}

HRESULT CQRW_ClassPackage::GetRequireInfo2(i32 index, GUID* id, u32* version)
{
    if (!id || !version)
        return E_INVALIDARG;
    QRWCPP_REQUIREINFO_T<GUID> requirement;
    QRW_RETURN_IF_FAILED(m_requirements.GetAt(index, &requirement));
    *id = requirement.id;
    *version = requirement.version;
    return S_OK;
}

HRESULT CQRW_ClassPackage::InitializeInstance(void* host)
{
    if (!host)
        return E_INVALIDARG;
    QRW_RETURN_IF_FAILED(RegisterClasses());
    for (const auto& requirement : kFrameworkRequirements)
        QRW_RETURN_IF_FAILED(AddRequireInfo(requirement));
    return S_OK;
}

HRESULT CQRW_ClassPackage::RegisterClass(void* param, const ClassEntry& entry)
{
    if (!entry.fillClassInfo)
        return E_POINTER;
    QRWCPP_CLASSINFO info{.size = sizeof info};
    QRW_RETURN_IF_FAILED(entry.fillClassInfo(&info));
    return AddClassFactoryInfo({param, info, entry.factory});
}

HRESULT CQRW_ClassPackage::AddRequiredGuid(const GUID& id)
{
    return AppendOnce(m_requiredGuids, id);
}

HRESULT CQRW_ClassPackage::AddRequireInfo(const QRWCPP_REQUIREINFO_T<GUID>& requirement)
{
    return AppendOnce(m_requirements, requirement);
}

HRESULT CQRW_ClassPackage::AddClassFactoryInfo(const QRWCPP_CLASSFACTORYINFO& entry)
{
    if (!entry.factory || entry.info.size < sizeof entry.info)
        return E_INVALIDARG;
    if (entry.info.flags & QRW_CLASSFLAG_SYSTEMSETTING)
        QRW_RETURN_IF_FAILED(GetSystemSetting()->AddClassRecord(entry.info.clsid));
    return m_classes.Append(entry);
}

} // namespace QRWApiLib
