// A constant for each id of the string table: kStringPackageName, kStringNormalize and so on.
#pragma once

#include "qrw/Types.h"

namespace QRWApiLib {

#define QRW_STRING(id, name, text) inline constexpr u32 name = id;
#include "framework/registry/Strings.def"
#undef QRW_STRING

} // namespace QRWApiLib
