// The names by which people know the module's classes and their settings.
#pragma once

#include "qrw/Interface.h"
#include "qrw/Notify.h"
#include "qrw/Persistent.h"
#include "qrw/ProcessRequest.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace StandIn {

struct CatalogueRange {
    double minimum;
    double maximum;
};

/// A setting's type, range and status come from the object's own descriptor, but for what is noted here.
struct CatalogueSetting {
    std::string_view name; ///< As in its getter.
    GUID key;
    bool writeOnly = false;
    /// The range that the setter clamps to where the descriptor states none.
    std::optional<CatalogueRange> range;
    /// The setting that makes this one read-only.
    std::string_view readOnlyWith;
    /// Whether the setter refuses a value at or below zero.
    bool aboveZero = false;
    /// Whether the setter stores any value, whatever range the descriptor states: a choice whose unknown values
    /// mean one of the known ones.
    bool storesAnyValue = false;
    /// The settings that can leave this one unused, the nearest first.
    std::array<std::string_view, 2> unusedWith{};
};

/// What a class refuses of its input although no interface says so. Zero stands for no limit.
struct CatalogueLimits {
    i32 lowestRate = 0;
    i32 highestRate = 0;
    int channels = 0;
    /// A setting in milliseconds that must last a frame, which sets the lowest rate.
    std::string_view atLeastAFrame;
};

/// The entries of a filter that can analyse a whole content. An object of another class gives E_NOINTERFACE.
struct CatalogueAnalysis {
    HRESULT (*analyze)(IQRW_Interface& object, const QRW_CONTENTKEY& key);
    HRESULT (*setProgressSink)(IQRW_Interface& object, IQRW_ProgressSink* sink);
};

struct CatalogueClass {
    std::string_view name; ///< The short name, such as "fade-in".
    GUID clsid;
    std::span<const CatalogueSetting> settings; ///< In the order of the class's interface.
    const CatalogueAnalysis* analysis = nullptr;
    CatalogueLimits limits;

    /// Null when the class has no such setting.
    const CatalogueSetting* FindSetting(std::string_view settingName) const;
};

/// The range that the descriptor states, or else the one that the setter is known to keep to.
std::optional<CatalogueRange> RangeOf(const CatalogueSetting& setting, const QRWCPP_SETTINGDATADESC& descriptor);

/// The limit of the class that an input of this type breaks, in words; empty when it breaks none.
std::string BrokenLimit(const CatalogueClass& known, IQRW_Persistent& object, const QRW_AUDIOMEDIATYPE& input);

/// Every class, in the order of the module's class package.
std::span<const CatalogueClass> Catalogue();

/// Null when there is no such class.
const CatalogueClass* FindClass(std::string_view name);
const CatalogueClass* FindClass(const GUID& clsid);

} // namespace StandIn
