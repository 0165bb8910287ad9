// A setting, described once: its key, its default, what its setter admits and what a change announces.
#pragma once

#include "qrw/Interface.h"
#include "qrw/Notify.h"

#include <cmath>
#include <optional>

namespace QRWApiLib {

/// The two change masks of the filters.
inline constexpr u32 kContentChanged = QRW_CHANGE_CONTENT;
inline constexpr u32 kStructureChanged = QRW_CHANGE_CONTENT | QRW_CHANGE_STRUCTURE;

/// Those of the effects. What they mean is the host's affair.
inline constexpr u32 kEffectChanged = 0x01;
inline constexpr u32 kEffectStructureChanged = kEffectChanged | QRW_CHANGE_STRUCTURE;

template <class T>
struct SettingRange {
    T minimum;
    T maximum;
};

/// The setter and the descriptor do not always both know of a range.
enum class RangeUse { kClampAndDescribe, kClampOnly, kDescribeOnly };

enum class OnNaN { kRefuse, kUseMinimum };

template <class T, u32 Type>
struct SettingT {
    using Value = T;

    GUID id;
    T initial{};
    /// Left empty for a setting with no range.
    SettingRange<T> range{};
    RangeUse rangeUse = RangeUse::kClampAndDescribe;
    T step{};
    /// Left out for a setting whose changes are not announced. A mask of 0 is announced like any other.
    std::optional<u32> change;
    OnNaN onNaN = OnNaN::kRefuse;
    bool keptBySetDefaults = false;

    constexpr bool HasRange() const { return range.minimum < range.maximum; }

    /// Turns a caller's value into the one to store. A stored NaN would spread to every sample, so it never gets in.
    HRESULT Admit(T& value) const
    {
        if (std::isnan(value)) {
            if (onNaN == OnNaN::kRefuse)
                return E_INVALIDARG;
            value = range.minimum;
        }
        if (HasRange() && rangeUse != RangeUse::kDescribeOnly) {
            // A value at a bound becomes the bound itself, so that -0.0 is stored as the 0 that the range names.
            if (!(value > range.minimum))
                value = range.minimum;
            else if (!(value < range.maximum))
                value = range.maximum;
        }
        return S_OK;
    }

    QRWCPP_SETTINGDATADESC Descriptor() const
    {
        QRWCPP_SETTINGDATADESC descriptor{.type = Type, .enabled = TRUE};
        if (HasRange() && rangeUse != RangeUse::kClampOnly) {
            descriptor.hasRange = TRUE;
            descriptor.minimum = Bound(range.minimum);
            descriptor.maximum = Bound(range.maximum);
            descriptor.step = Bound(step);
        }
        return descriptor;
    }

private:
    static QRWCPP_SETTINGBOUND Bound(i32 value) { return {.integer = value}; }
    static QRWCPP_SETTINGBOUND Bound(double value) { return {.real = value}; }
};

using BooleanSetting = SettingT<BOOL, QRW_SETTINGTYPE_BOOLEAN>;
using IntegerSetting = SettingT<i32, QRW_SETTINGTYPE_INTEGER>;
using DoubleSetting = SettingT<double, QRW_SETTINGTYPE_DOUBLE>;

} // namespace QRWApiLib
