// The identifiers by which a host knows this module.
#pragma once

#include "qrw/Guid.h"

inline constexpr GUID kLibraryId = "{00C1D1CF-CE3E-47E1-AAF0-AB5C75710BB2}"_guid;
inline constexpr GUID kFirstLibraryGuid = "{C0061BDC-ADFB-47DA-B448-056EF52D2D6C}"_guid;
/// The class package lists this one too.
inline constexpr GUID kSecondLibraryGuid = "{38BC9429-1A50-4371-8B67-442891AB0052}"_guid;
