#pragma once

#include "framework/process/Setting.h"

/// The four settings that the time-tone filter has in common with the obsolete effect. Each class has its own keys and
/// change masks.
namespace TimeToneSettings {

using QRWApiLib::IntegerSetting;

constexpr IntegerSetting StageCount(const GUID& id, std::optional<u32> change = {})
{
    return {.id = id, .initial = 10, .range = {0, 100}, .step = 1, .change = change};
}

constexpr IntegerSetting Duration(const GUID& id, std::optional<u32> change = {})
{
    return {.id = id, .initial = 2000, .range = {0, 10000}, .step = 1, .change = change};
}

constexpr IntegerSetting CrossfadeLength(const GUID& id, std::optional<u32> change = {})
{
    return {.id = id, .initial = 1000, .range = {0, 10000}, .step = 1, .change = change};
}

constexpr IntegerSetting Frequency(const GUID& id, std::optional<u32> change = {})
{
    return {.id = id, .initial = 1000, .range = {1, 8000}, .step = 1, .change = change};
}

} // namespace TimeToneSettings
