#pragma once

#include "plugins/denoise/ChannelEngines.h"
#include "plugins/denoise/NoiseSection.h"

/// Has new engines learn the noise of a section of the content `key`. QRW_E_NO_FLOAT_FORMAT when the source no longer
/// has that section. After any failure the engines are of no use.
HRESULT BuildNoiseProfile(IQRW_Filter& source, const QRW_CONTENTKEY& key, const NoiseSection& section,
                          CChannelEngines& engines);
