#pragma once

#include "framework/persist/SettingRegistry.h"

#include <initializer_list>
#include <optional>

namespace QRWApiLib {

/// What the other settings make of one setting. A word that is left out keeps its value.
struct SettingStatus {
    const GUID& id;
    std::optional<BOOL> enabled;
    std::optional<BOOL> readOnly;
};

/// Rewrites the descriptors in order, up to the first failure.
HRESULT ApplySettingStatus(CQRWCPP_SettingRegistry& registry, std::initializer_list<SettingStatus> statuses);

} // namespace QRWApiLib
