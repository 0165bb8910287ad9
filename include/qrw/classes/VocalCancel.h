// "Vocal canceller": replaces each stereo channel by its difference from the other, which removes a centred voice.
#pragma once

#include "qrw/Effect.h"

/// A plain IQRW_Effect_WaveEffect with no settings. It leaves other layouts than stereo unchanged.
inline constexpr GUID CLSID_VocalCancel = "{D45B00AD-D703-4B90-A04D-FE0338944BC8}"_guid;
