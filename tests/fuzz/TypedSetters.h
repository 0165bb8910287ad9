// Each class's own setters, which a host calls as often as SetSettingData, reached by the setting's key.
#pragma once

#include "qrw/Interface.h"

namespace Fuzz {

/// Calls the setter of the class's interface that stores this setting, with the value in the setter's own type:
/// an integer setting gets the number rounded and held within i32, a BOOL one gets 0 or 1. E_NOTIMPL where the
/// interface has no setter of that key.
HRESULT CallTypedSetter(IQRW_Interface& object, const GUID& key, double value);

/// The i32 nearest to the number, 0 for a NaN.
i32 ToInteger(double number);

} // namespace Fuzz
