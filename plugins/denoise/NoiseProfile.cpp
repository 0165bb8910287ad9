/*
 * Teaches the engines the noise in one section of a content. It finds a float type of the source
 * that matches the section, runs the engines in analysing mode from the section's start to its
 * end, and closes the profile only if some frames came.
 */
#include "plugins/denoise/NoiseProfile.h"

#include "framework/process/MediaRoutines.h"
#include "framework/process/Negotiation.h"

using namespace QRWApiLib;

namespace {

/// The first of the listed types in which the section was found.
HRESULT FindSectionType(IQRW_ProcessRequest& listing, const NoiseSection& section, NegotiatedFormat& found)
{
    return ForEachMediaType(listing, [&](const QRW_AUDIOMEDIATYPE& type) {
        // The rate and the channels must match, because the section's frame numbers and the
        // engines were made for them. The walk goes on after a match, but `found` keeps the first.
        if (!found && type.format == QRW_FORMAT_FLOAT32 && type.sampleRate == section.sampleRate &&
            type.channelMask == section.channelMask)
            found = MakeFloatMediaType(type.sampleRate, type.channelMask, type.frameCount);
        return S_OK;
    });
}

} // namespace

HRESULT BuildNoiseProfile(IQRW_Filter& source, const QRW_CONTENTKEY& key, const NoiseSection& section,
                          CChannelEngines& engines)
{
    RequestPtr listing;
    QRW_RETURN_IF_FAILED(ListSourceMediaTypes(source, key, &listing));
    NegotiatedFormat type;
    QRW_RETURN_IF_FAILED(FindSectionType(*listing, section, type));
    const i64 noiseEnd = section.noiseStart + section.noiseLength;
    if (!type || noiseEnd > type->frameCount || engines.Channels() == 0)
        return QRW_E_NO_FLOAT_FORMAT;

    // What follows the section is not noise, so the last block looks ahead into silence.
    const FilterCall call{source, *listing, QRW_REQUEST_FILL, key};
    const EngineInput noise{call, *type, noiseEnd};
    engines.Seek(section.noiseStart);
    i64 framesLearnt = 0;
    i64 frames = 0;
    // A short block ends the loop. A section of two and a half blocks takes three calls; one of
    // exactly two also takes three, the last giving 0 frames.
    do {
        QRW_RETURN_IF_FAILED(engines.ProcessNextBlock(noise, true, &frames));
        framesLearnt += frames;
    } while (frames == CChannelEngines::kBlockFrames);
    if (framesLearnt == 0)
        return QRW_E_NO_FLOAT_FORMAT;
    engines.FinishNoiseProfile();
    return S_OK;
}
