#pragma once

#include "framework/object/Object.h"
#include "qrw/ExternalLibrary.h"

namespace QRWApiLib {

/// Starts and stops the module. It has no state of its own: what a stage makes lies in the module's globals.
class CQRWCPP_ExternalLibrary : public CQRW_ObjectRoot<IQRW_ExternalLibrary> {
public:
    HRESULT QRW_CALL GetLibraryId(GUID* out) override;
    u32 QRW_CALL GetGuidCountA() override { return 1; }
    HRESULT QRW_CALL GetLibraryGuidA(u32 index, GUID* out) override;
    u32 QRW_CALL GetGuidCountB() override { return 1; }
    HRESULT QRW_CALL GetLibraryGuidB(u32 index, GUID* out) override;
    HRESULT QRW_CALL Initialize(IQRW_Host* host, u32 stage) override;
    HRESULT QRW_CALL Finalize(u32 step) override;

    // The object's own finalisation shares its name with the shut-down step.
    using CQRW_ObjectRoot::Finalize;
};

} // namespace QRWApiLib
