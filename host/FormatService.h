/*
 * Declares the service that compares and describes audio types and creates buffers for them; it
 * keeps no state between calls but a constant flag.
 */
#pragma once

#include "host/HostObject.h"
#include "qrw/MemoryBuffer.h"

namespace StandIn {

class FormatService final : public HostObject<IQRW_AudioFormatService> {
public:
    FormatService(Ledger& ledger, bool strict) : HostObject(ledger), m_strict(strict) {}

    // The unnamed last argument is ignored, so flags do not change the comparison.
    BOOL QRW_CALL CompareMediaTypes(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, u32) override;
    /// Any rate and any mask pass: the module must look after itself.
    BOOL QRW_CALL CheckMediaType(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override;
    HRESULT QRW_CALL DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* bytesPerFrame, u32* format,
                                       u32* channelMask, u32* sampleRate) override;
    // Refuses a type without a frame size or with a negative length, and one whose bytes would not
    // fit an i32.
    HRESULT QRW_CALL CreateMemoryBuffer(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer** out) override;
    HRESULT QRW_CALL CreateMemoryBufferView(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer, i32 firstFrame,
                                            i32 frameCount, IQRW_MemoryBuffer** out) override;

private:
    // Handed on to the buffers that CreateMemoryBuffer makes.
    const bool m_strict;
};

} // namespace StandIn
