// "Additive synthesis": adds input B, with the position as its gain, to the whole of input A. The sum is not limited.
#pragma once

#include "qrw/Effect.h"
#include "qrw/SettingProperty.h"

/// A plain IQRW_Effect_WaveBlendEffect with no settings. It also offers an empty
/// IQRW_SettingProperty_Setting_PropertyList.
inline constexpr GUID CLSID_Add = "{15C70459-C4D9-4ED6-B521-5F7C340E21D4}"_guid;
/// The `furtherGuid` of the class's record.
inline constexpr GUID FURTHERGUID_Add = "{845B2F4A-BC1D-4EDC-B9B6-F2A8561D1839}"_guid;
