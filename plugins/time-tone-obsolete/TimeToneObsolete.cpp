/*
 * Keeps four integer settings readable, writable and declared for storage, and does no work on
 * sound. Every setter goes through Change, which stores the value, works out anew whether the
 * effect counts as bypassed and announces the outcome. The bypass flag is the one piece of state
 * derived from the settings, so a setter that went around Change would leave it stale.
 */
#include "qrw/classes/TimeToneObsolete.h"

#include "framework/process/Effect.h"
#include "plugins/Classes.h"
#include "plugins/common/TimeToneSettings.h"

using namespace QRWApiLib;

namespace {

// What a change announces depends on the effect's state, so none has a mask of its own.
constexpr IntegerSetting kStageCount = TimeToneSettings::StageCount(SETTING_TimeToneObsolete_StageCount);
constexpr IntegerSetting kDuration = TimeToneSettings::Duration(SETTING_TimeToneObsolete_Duration);
constexpr IntegerSetting kCrossfade = TimeToneSettings::CrossfadeLength(SETTING_TimeToneObsolete_CrossfadeLength);
constexpr IntegerSetting kFrequency = TimeToneSettings::Frequency(SETTING_TimeToneObsolete_Frequency);

/// Processes nothing. It exists so that projects which were saved with it still load, settings and all.
class CQRW_Effect_WaveEffect_ReduceTimeTone
    : public CQRW_Effect_WaveEffectT<IQRW_Effect_WaveEffect_ReduceTimeTone, CQRWCPP_UserDataChunk_DelphiCompatible> {
public:
    static constexpr ClassDescription kClass{CLSID_TimeToneObsolete, CLASSTYPE_WaveEffect,
                                             kStringReduceTimeToneObsolete};

    CQRW_Effect_WaveEffect_ReduceTimeTone() : CQRW_Effect_WaveEffectT(kClass) {}

    BOOL QRW_CALL IsBypassed() override { return m_bypassed; }
    // There is nothing to release. The write lock is taken and dropped at once, so the call waits
    // for whoever holds the lock and reports whether taking it worked.
    HRESULT QRW_CALL ReleaseProcessingState() override { return CQRWCPP_WriteLockGuard(OwnLock()).Result(); }
    HRESULT QRW_CALL Process(const QRW_AUDIOMEDIATYPE*, IQRW_MemoryBuffer*) override { return E_NOTIMPL; }

    HRESULT QRW_CALL SetDefaults() override { return RestoreDefaults(); }
    HRESULT QRW_CALL GetStageCount(i32* value) override { return ReadSetting(m_stageCount, value); }
    HRESULT QRW_CALL SetStageCount(i32 value) override { return Change(kStageCount, m_stageCount, value); }
    HRESULT QRW_CALL GetDuration(i32* value) override { return ReadSetting(m_duration, value); }
    HRESULT QRW_CALL SetDuration(i32 value) override { return Change(kDuration, m_duration, value); }
    HRESULT QRW_CALL GetCrossfadeLength(i32* value) override { return ReadSetting(m_crossfade, value); }
    HRESULT QRW_CALL SetCrossfadeLength(i32 value) override { return Change(kCrossfade, m_crossfade, value); }
    HRESULT QRW_CALL GetFrequency(i32* value) override { return ReadSetting(m_frequency, value); }
    HRESULT QRW_CALL SetFrequency(i32 value) override { return Change(kFrequency, m_frequency, value); }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kStageCount, &Interface::GetStageCount, &Interface::SetStageCount));
        QRW_RETURN_IF_FAILED(Declare(kDuration, &Interface::GetDuration, &Interface::SetDuration));
        QRW_RETURN_IF_FAILED(Declare(kCrossfade, &Interface::GetCrossfadeLength, &Interface::SetCrossfadeLength));
        return Declare(kFrequency, &Interface::GetFrequency, &Interface::SetFrequency);
    }

    // Stores a setting through ChangeSetting and, in the callback, picks the announcement from the
    // old and the new bypass state.
    HRESULT Change(const IntegerSetting& setting, i32& field, i32 value)
    {
        // The value is stored by now, so a failing announcement has nothing left to undo.
        return ChangeSetting(setting, field, value, [this] {
            // Only these two settings decide it; crossfade and frequency have no say. Either one
            // at 0 is enough.
            const bool bypassed = m_stageCount == 0 || m_duration == 0;
            // The exchange stores the new state and yields the old one in a single step. Example:
            // when the stage count goes from 3 to 0 with a duration above 0, the flag turns from
            // false to true and the structure change is announced. If the duration then changes
            // too, the flag stays true and the mask is 0.
            const bool structureChanged = m_bypassed.exchange(bypassed) != bypassed;
            Announce(structureChanged ? kEffectStructureChanged : bypassed ? 0 : kEffectChanged);
        });
    }

    i32 m_stageCount = kStageCount.initial;
    i32 m_duration = kDuration.initial;
    i32 m_crossfade = kCrossfade.initial;
    i32 m_frequency = kFrequency.initial;
    std::atomic<bool> m_bypassed = false; // Read without the lock.
};

} // namespace

const ClassEntry kTimeToneObsoleteClass = MakeClassEntry<CQRW_Effect_WaveEffect_ReduceTimeTone>();
