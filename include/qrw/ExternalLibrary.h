// The module's one export, and the object through which a host starts and stops it.
#pragma once

#include "qrw/Host.h"

/// A host runs the stages from 0 up to start the module, and the steps from 0 up to shut it down.
inline constexpr u32 QRW_STARTUP_STAGES = 3;
inline constexpr u32 QRW_SHUTDOWN_STEPS = 6;

struct IQRW_ExternalLibrary : IUnknown {
    static constexpr GUID kIid = "{C5D02561-6293-4DFE-9951-E510BA81A019}"_guid;

    virtual HRESULT QRW_CALL GetLibraryId(GUID* out) = 0; // 3
    /// Two lists of further identifiers, of one entry each.
    virtual u32 QRW_CALL GetGuidCountA() = 0;                           // 4
    virtual HRESULT QRW_CALL GetLibraryGuidA(u32 index, GUID* out) = 0; // 5
    virtual u32 QRW_CALL GetGuidCountB() = 0;                           // 6
    virtual HRESULT QRW_CALL GetLibraryGuidB(u32 index, GUID* out) = 0; // 7
    /// One start-up stage. A failure shuts down everything that the earlier stages started.
    virtual HRESULT QRW_CALL Initialize(IQRW_Host* host, u32 stage) = 0; // 8
    /// One shut-down step; always S_OK.
    virtual HRESULT QRW_CALL Finalize(u32 step) = 0; // 9
};

inline constexpr char QRW_ENTRY_NAME[] = "QRWGetExternalLibrary";
using QRWGetExternalLibraryFunction = HRESULT(QRW_CALL*)(IQRW_ExternalLibrary** out);
