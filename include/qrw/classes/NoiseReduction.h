// "Audio noise reduction": learns steady noise from the longest quiet stretch of a content, and gates it out.
#pragma once

#include "qrw/Filter.h"

inline constexpr GUID CLSID_NoiseReduction = "{35E09DDB-BD58-42C0-9247-8F886CC6895E}"_guid;

inline constexpr GUID SETTING_NoiseReduction_Enabled = "{F3C7F5DC-9602-4D6C-92C4-F93A390BE08D}"_guid;
inline constexpr GUID SETTING_NoiseReduction_AutoNoiseSearch = "{C168C7AD-2544-49B2-A331-F8BF46336ED0}"_guid;
inline constexpr GUID SETTING_NoiseReduction_QuietLevel = "{B8BEF735-AB8A-495B-936D-666E957FFC57}"_guid;
inline constexpr GUID SETTING_NoiseReduction_Threshold = "{F6AB63A5-0CDB-449A-91FC-D2D9B6B06521}"_guid;

struct IQRW_Filter_Effect_AudioNoiseReduction : IQRW_Filter_Effect {
    static constexpr GUID kIid = "{06107C14-F434-4030-AC01-8692E0C2185F}"_guid;
    static constexpr GUID kSecondIid = "{8A070FD9-EBF4-43FB-B387-A7ED7F8F5273}"_guid;

    /// On (the default), each content is searched for its noise sample; off, it passes unchanged until Analyze.
    virtual HRESULT QRW_CALL GetAutoNoiseSearch(BOOL* value) = 0; // 44
    virtual HRESULT QRW_CALL SetAutoNoiseSearch(BOOL value) = 0;  // 45
    /// What the search takes for quiet, in percent of full scale: 0 to 10, default 1. A change drops every analysis.
    virtual HRESULT QRW_CALL GetQuietLevel(double* percent) = 0; // 46
    virtual HRESULT QRW_CALL SetQuietLevel(double percent) = 0;  // 47
    /// The spectral gate's decision threshold: 1 to 15, default 4. It reaches only the noise profiles built later.
    virtual HRESULT QRW_CALL GetThreshold(i32* value) = 0; // 48
    virtual HRESULT QRW_CALL SetThreshold(i32 value) = 0;  // 49
    /// Who hears how far an analysis has come, or null. It is no setting and is not saved.
    virtual HRESULT QRW_CALL GetProgressSink(IQRW_ProgressSink** out) = 0; // 50
    virtual HRESULT QRW_CALL SetProgressSink(IQRW_ProgressSink* sink) = 0; // 51
    /// Whether a noise sample has been found for the content.
    virtual HRESULT QRW_CALL IsAnalyzed(const QRW_CONTENTKEY* key, BOOL* analyzed) = 0; // 52
    /// Drops the analyses of the audio contents with a null ContentId, Mode 0 to 2 and Tag 2; all others keep theirs.
    virtual HRESULT QRW_CALL ResetAnalysis() = 0; // 53
    /// Replaces what is known of all contents by the other filter's noise sections, which do not count as analysed.
    virtual HRESULT QRW_CALL CopyFrom(IQRW_Filter_Effect_AudioNoiseReduction* other) = 0; // 54
    /// Searches the content for its noise sample now. The result is no setting and is not saved.
    virtual HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) = 0; // 55
};
