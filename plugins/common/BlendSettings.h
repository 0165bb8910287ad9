#pragma once

#include "framework/process/Setting.h"

/// The settings of the blend effects all run from 0 to 10, and none says so in its descriptor.
constexpr QRWApiLib::DoubleSetting BlendSetting(const GUID& id, double initial, u32 change)
{
    return {.id = id,
            .initial = initial,
            .range = {0.0, 10.0},
            .rangeUse = QRWApiLib::RangeUse::kClampOnly,
            .change = change,
            .onNaN = QRWApiLib::OnNaN::kUseMinimum};
}
