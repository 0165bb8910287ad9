// The names by which people know the module's classes and their settings.
#pragma once

#include "qrw/Interface.h"
#include "qrw/Notify.h"
#include "qrw/ProcessRequest.h"

#include <span>
#include <string_view>

namespace StandIn {

/// A setting's type, range and status come from the object's own descriptor.
struct CatalogueSetting {
    std::string_view name; ///< As in its getter.
    GUID key;
    bool writeOnly = false;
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

    /// Null when the class has no such setting.
    const CatalogueSetting* FindSetting(std::string_view settingName) const;
};

/// Every class, in the order of the module's class package.
std::span<const CatalogueClass> Catalogue();

/// Null when there is no such class.
const CatalogueClass* FindClass(std::string_view name);
const CatalogueClass* FindClass(const GUID& clsid);

} // namespace StandIn
