/*
 * Takes the settings that a host pushes under GUID keys and keeps them, each object behind its own
 * lock. One object sorts values by key into fields or a general map, and its Refresh gathers the
 * items that a source offers into one record per class. The other takes processor bits alone and
 * passes them on to the base library at once.
 */
#include "framework/registry/SystemSetting.h"

#include "base/CpuFeatures.h"

#include <cstring>

namespace QRWApiLib {

namespace {

HRESULT ReadCpuFeatures(const void* data, u32 size, u32& features)
{
    // A longer value is accepted, and only its first bytes count. On failure `features` keeps its
    // old value, so a bad push does not lose the earlier mask.
    if (!data || size < sizeof features)
        return E_INVALIDARG;
    std::memcpy(&features, data, sizeof features);
    return S_OK;
}

} // namespace

HRESULT CQRW_SystemSetting::ClassRecord::Refresh(const GUID& clsid, IQRW_SystemSettingSource& source)
{
    *this = {};
    const i32 count = source.GetCount();
    for (i32 i = 0; i < count; ++i) {
        GUID itemClass{};
        GUID id{};
        QRW_RETURN_IF_FAILED(source.GetItem(u32(i), &itemClass, &id));
        if (itemClass != clsid)
            continue;
        u64 value = 0;
        QRW_RETURN_IF_FAILED(source.GetValue(&itemClass, &id, &value));
        // The first item is chosen until one with the id GUID_NULL comes, which wins wherever it
        // stands: of A, GUID_NULL, B the second is chosen, of A, B the first.
        if (values.empty() || id == GUID_NULL) {
            selectedId = id;
            selectedValue = value;
        }
        values.emplace(id, value);
    }
    return S_OK;
}

HRESULT CQRW_SystemSetting::SetValue(const GUID* key, const void* data, u32 size)
{
    if (!key)
        return E_POINTER;
    const CQRWCPP_WriteLockGuard lock(OwnLock());
    QRW_RETURN_IF_FAILED(lock.Result());
    if (*key == SYSTEMSETTING_CpuFeatures)
        return ReadCpuFeatures(data, size, m_cpuFeatures);
    if (*key == SYSTEMSETTING_FirstText)
        return m_firstText.AssignBytes(data, size);
    if (*key == SYSTEMSETTING_SecondText)
        return m_secondText.AssignBytes(data, size);
    // A key that is unknown here is not refused, but kept in the map.
    return m_otherValues.SetValue(*key, data, i32(size));
}

HRESULT CQRW_SystemSetting::Refresh(IQRW_SystemSettingSource* source)
{
    if (!source)
        return E_POINTER;
    return CatchExceptions([&] {
        const CQRWCPP_WriteLockGuard lock(OwnLock());
        QRW_RETURN_IF_FAILED(lock.Result());
        // A failure ends the round, and the records not yet reached keep their earlier items.
        QRW_RETURN_IF_FAILED(m_defaultRecord.Refresh(GUID_NULL, *source));
        for (auto& [clsid, record] : m_classRecords)
            QRW_RETURN_IF_FAILED(record.Refresh(clsid, *source));
        return S_OK;
    });
}

u32 CQRW_SystemSetting::GetCpuFeatureMask() const
{
    const CQRWCPP_ReadLockGuard lock(OwnLock());
    return m_cpuFeatures;
}

HRESULT CQRW_SystemSetting::AddClassRecord(const GUID& clsid)
{
    return CatchExceptions([&] {
        const CQRWCPP_WriteLockGuard lock(OwnLock());
        QRW_RETURN_IF_FAILED(lock.Result());
        // A class added twice keeps its record and items. A new record stays empty until the next
        // Refresh.
        m_classRecords.try_emplace(clsid);
        return S_OK;
    });
}

HRESULT CQRW_SystemSetting_ForStandardLib::SetValue(const GUID* key, const void* data, u32 size)
{
    if (!key)
        return E_POINTER;
    // Held across the base library's change too, so that the value kept is the one in force.
    const CQRWCPP_WriteLockGuard lock(OwnLock());
    QRW_RETURN_IF_FAILED(lock.Result());
    if (*key != SYSTEMSETTING_CpuFeatures)
        return E_INVALIDARG;
    QRW_RETURN_IF_FAILED(ReadCpuFeatures(data, size, m_cpuFeatures));
    Corvane::Base::SetEnabledCpuFeatures(ToBaseLibraryMask(m_cpuFeatures));
    return S_OK;
}

u32 CQRW_SystemSetting_ForStandardLib::GetCpuFeatures() const
{
    const CQRWCPP_ReadLockGuard lock(OwnLock());
    return m_cpuFeatures;
}

u32 CQRW_SystemSetting_ForStandardLib::ToBaseLibraryMask(u32 hostFeatures)
{
    using namespace Corvane::Base;
    // The kCpuChain bits pass straight through, the two 3DNow bits are translated one by one, and
    // any other host bit is dropped.
    return (hostFeatures & kCpuChain) | (hostFeatures & QRW_CPU_3DNOW ? kCpu3DNow : 0) |
           (hostFeatures & QRW_CPU_3DNOW_EXTENSIONS ? kCpu3DNowExtensions : 0);
}

} // namespace QRWApiLib
