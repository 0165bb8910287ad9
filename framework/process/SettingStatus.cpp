#include "framework/process/SettingStatus.h"

namespace QRWApiLib {

HRESULT ApplySettingStatus(CQRWCPP_SettingRegistry& registry, std::initializer_list<SettingStatus> statuses)
{
    for (const SettingStatus& status : statuses) {
        QRWCPP_SETTINGDATADESC descriptor;
        QRW_RETURN_IF_FAILED(registry.GetSettingDescriptor(&status.id, nullptr, &descriptor));
        descriptor.enabled = status.enabled.value_or(BOOL{descriptor.enabled});
        descriptor.readOnly = status.readOnly.value_or(BOOL{descriptor.readOnly});
        QRW_RETURN_IF_FAILED(registry.SetSettingDescriptor(&status.id, &descriptor));
    }
    return S_OK;
}

} // namespace QRWApiLib
