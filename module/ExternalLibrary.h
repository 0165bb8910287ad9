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

protected:
    /// One start-up stage. Initialize rolls back whatever a failing one leaves.
    virtual HRESULT OnInitialize(IQRW_Host* host, u32 stage);

private:
    /// Makes the setting that narrows the base library, and has the host accept it. On a failure the global stays
    /// empty.
    static HRESULT RegisterStandardLibSetting(IQRW_Host& host);
    /// Takes the setting back from the host, when there is one to tell, and lets it go.
    static HRESULT UnregisterStandardLibSetting(IQRW_Host* host);
    /// Lets go of the objects of the host's own classes.
    static void ReleaseHostObjects();
};

} // namespace QRWApiLib
