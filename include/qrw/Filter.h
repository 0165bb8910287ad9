// A link in the host's pull chain: asked for a block, a filter gets what it needs from its source and answers.
#pragma once

#include "qrw/Notify.h"
#include "qrw/Persistent.h"
#include "qrw/ProcessRequest.h"

/// Input 0 is the source of every request; the others are only held.
inline constexpr u32 QRW_MAX_INPUTS = 16;

struct IQRW_Filter : IQRW_Persistent {
    static constexpr GUID kIid = "{5F8B5A57-32B0-4520-9759-43A64B931968}"_guid;

    /// The display name, into room for QRW_NAME_CAPACITY characters. It is saved with the filter.
    virtual HRESULT QRW_CALL GetName(QRW_CHAR* name) = 0;       // 29
    virtual HRESULT QRW_CALL SetName(const QRW_CHAR* name) = 0; // 30

    /// Registrations are counted; a listener hears each event once.
    virtual HRESULT QRW_CALL AddNotify(IQRW_FilterNotify* listener) = 0;    // 31
    virtual HRESULT QRW_CALL RemoveNotify(IQRW_FilterNotify* listener) = 0; // 32
    /// BeginModify and EndModify: the changes in between are announced as one.
    virtual HRESULT QRW_CALL BeginSettingModify() = 0; // 33
    virtual HRESULT QRW_CALL EndSettingModify() = 0;   // 34

    virtual HRESULT QRW_CALL GetInputObject(u32 index, IQRW_Filter** out) = 0; // 35
    /// Null empties the slot. An input that would close a cycle answers E_INVALIDARG.
    virtual HRESULT QRW_CALL SetInputObject(u32 index, IQRW_Filter* input) = 0; // 36
    virtual HRESULT QRW_CALL ClearInputObjects() = 0;                           // 37

    /// A processing run, which nests and travels upstream. Its last end drops what was learnt about the contents.
    virtual HRESULT QRW_CALL BeginProcess() = 0; // 38
    virtual HRESULT QRW_CALL EndProcess() = 0;   // 39
    /// Answers one request, with the filter locked.
    virtual HRESULT QRW_CALL Process(IQRW_ProcessRequest* request, u32 kind) = 0; // 40
};

/// The enable flag of any filter. Each class also has a key of its own for the same flag.
inline constexpr GUID SETTING_Filter_Enabled = "{3AD4CEFD-4EA7-4955-A867-232CD44DBEE1}"_guid;

/// The three slots with which the interface of each filter class opens. It has no IID of its own.
struct IQRW_Filter_Effect : IQRW_Filter {
    /// A disabled filter passes every request to its source.
    virtual HRESULT QRW_CALL GetEnabled(BOOL* value) = 0; // 41
    virtual HRESULT QRW_CALL SetEnabled(BOOL value) = 0;  // 42
    /// Restores the class's settings as one change, and leaves the enable flag alone.
    virtual HRESULT QRW_CALL SetDefaults() = 0; // 43
};
