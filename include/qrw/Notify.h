// Listeners, and the change bits that they hear.
#pragma once

#include "qrw/SynchronizedObject.h"

struct IQRW_Effect;
struct IQRW_Filter;
struct IQRW_SettingProperty;

/// What a filter delivers has changed: what was learnt about its contents no longer holds.
inline constexpr u32 QRW_CHANGE_CONTENT = 0x10;
/// The running state of the filters downstream no longer holds either.
inline constexpr u32 QRW_CHANGE_STRUCTURE = 0x02;

inline constexpr u32 QRW_CHANGE_ALL_FILTER = 0x3F;
inline constexpr u32 QRW_CHANGE_ALL_EFFECT = 0x03;
inline constexpr u32 QRW_CHANGE_ALL_SETTINGPROPERTY = 0xFFFFFFFF;

/// The kind of every status text that the module sends.
inline constexpr u32 QRW_STATUS_PROGRESS = 1;

struct IQRW_Notify : IUnknown {
    static constexpr GUID kIid = "{751CA07D-DE2D-47AA-B245-656ACAFEE1A2}"_guid;

    /// The object to draw into the sender's modifications, or null for none.
    virtual HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) = 0; // 3
};

struct IQRW_FilterNotify : IQRW_Notify {
    static constexpr GUID kIid = "{860A0027-C1EA-4877-9A9A-56FE21B4D7FB}"_guid;

    /// The sender is going away; the listener answers with RemoveNotify. From inside this event and the others a
    /// listener may add and remove listeners: one removed hears nothing more, one added hears the next event.
    virtual HRESULT QRW_CALL OnDetach(IQRW_Filter* sender) = 0; // 4
    /// Once for each outermost modification. A failure keeps the change from the later listeners.
    virtual HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32 changeMask) = 0; // 5
    /// The progress of an analysis here or upstream, and an empty text at its end. Set *cancel to stop it. The
    /// sender may be inside a request meanwhile, and a setter or ClearStatus called on it then answers 0x8007046B.
    virtual HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind,
                                      BOOL* cancel) = 0; // 6
};

/// As IQRW_FilterNotify, without status texts.
struct IQRW_EffectNotify : IQRW_Notify {
    virtual HRESULT QRW_CALL OnDetach(IQRW_Effect* sender) = 0;                 // 4
    virtual HRESULT QRW_CALL OnModify(IQRW_Effect* sender, u32 changeMask) = 0; // 5
};

/// As IQRW_FilterNotify, without status texts.
struct IQRW_SettingPropertyNotify : IQRW_Notify {
    virtual HRESULT QRW_CALL OnDetach(IQRW_SettingProperty* sender) = 0;                 // 4
    virtual HRESULT QRW_CALL OnModify(IQRW_SettingProperty* sender, u32 changeMask) = 0; // 5
};

struct IQRW_ProgressSink : IUnknown {
    /// Called on the analysing thread. Set *cancel to stop the pass with QRW_E_CANCELLED.
    virtual HRESULT QRW_CALL ReportProgress(u32, u32, double percent, u32, BOOL* cancel) = 0; // 3
};
