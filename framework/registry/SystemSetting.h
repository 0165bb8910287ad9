// The two objects into which the host pushes its host-wide settings.
#pragma once

#include "framework/object/Object.h"
#include "framework/object/String.h"
#include "framework/persist/PersistentMap.h"
#include "qrw/SystemSetting.h"

#include <map>

namespace QRWApiLib {

/// The module's store of the host's settings. Of all that it keeps, the classes read only the processor features.
class CQRW_SystemSetting : public CQRW_ObjectRoot<IQRW_SystemSetting> {
public:
    /// What the host offers for one class, and the choice among it. The setting's own lock guards its records.
    struct ClassRecord {
        GUID selectedId{};
        u64 selectedValue = 0;
        std::map<GUID, u64> values;

        /// Gathers the items of one class anew. After a failure the record holds what was gathered so far.
        HRESULT Refresh(const GUID& clsid, IQRW_SystemSettingSource& source);
    };

    HRESULT QRW_CALL SetValue(const GUID* key, const void* data, u32 size) override;
    HRESULT QRW_CALL Refresh(IQRW_SystemSettingSource* source) override;

    /// The host's QRW_CPU_ bits as it gave them; 0 until it has.
    u32 GetCpuFeatureMask() const;

    /// From now on Refresh also gathers the items of this class.
    HRESULT AddClassRecord(const GUID& clsid);

private:
    u32 m_cpuFeatures = 0;
    CQRWCPP_String m_firstText;
    CQRWCPP_String m_secondText;
    CQRWCPP_PersistentMap m_otherValues{GUID_NULL};
    ClassRecord m_defaultRecord; // The items of class GUID_NULL.
    std::map<GUID, ClassRecord> m_classRecords;
};

/// Narrows the base library's processor extensions to the host's, and accepts nothing else.
class CQRW_SystemSetting_ForStandardLib : public CQRW_ObjectRoot<IQRW_SystemSetting> {
public:
    HRESULT QRW_CALL SetValue(const GUID* key, const void* data, u32 size) override;
    HRESULT QRW_CALL Refresh(IQRW_SystemSettingSource*) override { return S_OK; }

    /// The host's QRW_CPU_ bits as it last gave them; 0 until it has.
    u32 GetCpuFeatures() const;

    /// A host's QRW_CPU_ bits as the base library numbers them.
    static u32 ToBaseLibraryMask(u32 hostFeatures);

private:
    u32 m_cpuFeatures = 0;
};

} // namespace QRWApiLib
