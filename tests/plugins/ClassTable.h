// What hosts and saved projects rely on for each class, written down apart from the code that provides it.
#pragma once

#include "tests/support/ActiveClasses.h"

#include <optional>

struct Bounds {
    double minimum;
    double maximum;
};

struct SettingFacts {
    std::string_view name;
    u32 type;
    double initial;
    /// Left out where a change is not announced.
    std::optional<u32> change;
    /// What the setter keeps the value within.
    std::optional<Bounds> limits;
    /// What the descriptor shows.
    std::optional<Bounds> range;
    double step = 0;
    u32 traits = 0;

    enum : u32 {
        kStartsDisabled = 1 << 0,
        kStartsReadOnly = 1 << 1,
        kNaNIsMinimum = 1 << 2,    ///< Otherwise a NaN is refused.
        kRefusesOutliers = 1 << 3, ///< Otherwise a value past the limits becomes the nearer one.
        kKeptBySetDefaults = 1 << 4,
        kWriteOnly = 1 << 5,
    };

    bool Has(u32 trait) const { return (traits & trait) != 0; }
};

struct ClassFacts {
    std::string_view name;
    std::u16string_view displayName;
    ClassKind kind;
    /// In the order of the saved records. A filter's enable flag comes before them.
    std::vector<SettingFacts> settings = {};
    GUID userDataChunk = CHUNK_UserData_DelphiCompatible;

    const GUID& Clsid() const { return StandIn::FindClass(name)->clsid; }
    const GUID& Key(const SettingFacts& setting) const;
    /// Those that can be read, a filter's enable flag first.
    std::vector<SettingFacts> StoredSettings() const;
};

/// In the package's order.
const std::vector<ClassFacts>& ClassTable();
const ClassFacts& FactsOf(std::string_view name);
