/*
 * Offers the Gaussian grain stretch as a filter: it keeps the ratio, the window and hop lengths
 * and the gain, and NewRun hands them to a GrainRun. A preset is a shortcut that writes both
 * lengths, and they are read-only unless the custom preset is chosen. Both length setters keep the
 * hop within one and a half windows, so that the grains of a run overlap. The inverse ratio is not
 * stored; it is converted and set as the ratio.
 */
#include "qrw/classes/StretchGaussian.h"

#include "plugins/Classes.h"
#include "plugins/common/StretchFilter.h"
#include "plugins/stretch-gauss/GrainRun.h"

using namespace QRWApiLib;

namespace {

struct Preset {
    i32 windowMs;
    i32 hopMs;
};

// Indexed by preset. Custom has no row, since it keeps whatever lengths are set, so it must not be
// used as an index.
constexpr Preset kPresets[QRW_STRETCHGAUSSIAN_PRESET_CUSTOM] = {{600, 200}, {600, 150}, {150, 50}};

constexpr IntegerSetting kPreset{.id = SETTING_StretchGaussian_Preset,
                                 .initial = QRW_STRETCHGAUSSIAN_PRESET_LONG,
                                 .range = {QRW_STRETCHGAUSSIAN_PRESET_LONG, QRW_STRETCHGAUSSIAN_PRESET_CUSTOM},
                                 .step = 1,
                                 .change = kContentChanged};

/// SetDefaults reaches the two lengths only through the preset.
constexpr IntegerSetting LengthSetting(const GUID& id, i32 initial, SettingRange<i32> range)
{
    return {
        .id = id, .initial = initial, .range = range, .step = 1, .change = kContentChanged, .keptBySetDefaults = true};
}

constexpr DoubleSetting kRatio = TempoSetting(SETTING_StretchGaussian_Ratio, /*keptBySetDefaults=*/true);
constexpr DoubleSetting kInverseRatio = TempoSetting(SETTING_StretchGaussian_InverseRatio, /*keptBySetDefaults=*/true);
// Both initial lengths come from the row of the initial preset, so a new object agrees with its
// own preset.
constexpr IntegerSetting kWindowLength =
    LengthSetting(SETTING_StretchGaussian_WindowLength, kPresets[kPreset.initial].windowMs, {50, 2000});
constexpr IntegerSetting kHopLength =
    LengthSetting(SETTING_StretchGaussian_HopLength, kPresets[kPreset.initial].hopMs, {10, 1000});
constexpr DoubleSetting kGain{.id = SETTING_StretchGaussian_Gain,
                              .initial = 1.5,
                              .range = {0.0, 3.0},
                              .change = kContentChanged,
                              .onNaN = OnNaN::kUseMinimum};

class CQRW_Filter_Effect_AudioTimeStretchGaussian
    : public CQRW_StretchFilterT<IQRW_Filter_Effect_AudioTimeStretchGaussian> {
public:
    static constexpr ClassDescription kClass{CLSID_StretchGaussian, CLASSTYPE_AudioFilter, kStringTimeStretchGaussian};

    CQRW_Filter_Effect_AudioTimeStretchGaussian() : CQRW_StretchFilterT(kClass, SETTING_StretchGaussian_Enabled) {}

    HRESULT QRW_CALL GetPreset(i32* value) override { return ReadSetting(m_preset, value); }
    HRESULT QRW_CALL GetRatio(double* value) override { return ReadSetting(m_ratio, value); }
    HRESULT QRW_CALL SetRatio(double value) override { return ChangeRunSetting(kRatio, m_ratio, value); }
    HRESULT QRW_CALL GetWindowLength(i32* value) override { return ReadSetting(m_windowMs, value); }
    HRESULT QRW_CALL GetHopLength(i32* value) override { return ReadSetting(m_hopMs, value); }
    HRESULT QRW_CALL GetGain(double* value) override { return ReadSetting(m_gain, value); }
    // Unlike the ratio and the lengths, the gain is not copied into a run: GrainRun refers to
    // `m_gain` and reads it anew for each Render.
    HRESULT QRW_CALL SetGain(double value) override { return ChangeSetting(kGain, m_gain, value); }

    HRESULT QRW_CALL SetPreset(i32 value) override
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // Checked before anything changes, since `value` is about to index kPresets and a bad one
        // must not alter the lengths.
        if (value < kPreset.range.minimum || value > kPreset.range.maximum)
            return E_INVALIDARG;
        if (value != m_preset && value != QRW_STRETCHGAUSSIAN_PRESET_CUSTOM) {
            // The window goes first because SetHopLength caps the hop against it: from a custom
            // window of 50 ms, whose limit is 75, a hop of 200 would be cut to 75.
            QRW_RETURN_IF_FAILED(SetWindowLength(kPresets[value].windowMs));
            QRW_RETURN_IF_FAILED(SetHopLength(kPresets[value].hopMs));
        }
        return ChangeRunSetting(kPreset, m_preset, value);
    }

    HRESULT QRW_CALL SetWindowLength(i32 value) override
    {
        // A GrainRun copies the lengths when it is made, so one made for the old window would go
        // on using it. A window cut from 600 to 100 ms also takes a hop of 200 down to 150.
        return ChangeSetting(kWindowLength, m_windowMs, value, [this] {
            Contents().InvalidateAll();
            // The hop follows the window's limit within this change: a modification of its own could fail once the
            // window has changed, and nothing of that may fail the window.
            m_hopMs = std::min(m_hopMs, HopLimit());
        });
    }

    HRESULT QRW_CALL SetHopLength(i32 value) override
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // Too long a hop is shortened, not refused: at a window of 100 ms, 400 becomes 150. One
        // and a half windows still leave no gap, because the synthesizer makes a grain about 1.53
        // times as long as the window setting.
        return ChangeRunSetting(kHopLength, m_hopMs, std::min(value, HopLimit()));
    }

private:
    /// Any longer, and there would be gaps between the grains.
    i32 HopLimit() const { return m_windowMs * 3 / 2; }

    // Takes frames of output for each source frame, so 0.5 sets a ratio of 2.
    HRESULT QRW_CALL SetInverseRatio(double value) { return SetRatio(1.0 / value); }

    HRESULT DeclareSettings() override
    {
        // This setter has no slot, but the registry calls it on no object other than this one.
        const auto setInverseRatio =
            static_cast<Setter<double>>(&CQRW_Filter_Effect_AudioTimeStretchGaussian::SetInverseRatio);

        QRW_RETURN_IF_FAILED(Declare(kPreset, &Interface::GetPreset, &Interface::SetPreset));
        QRW_RETURN_IF_FAILED(Declare(kRatio, &Interface::GetRatio, &Interface::SetRatio));
        // There is no getter, as the value lives on only as the ratio.
        QRW_RETURN_IF_FAILED(Declare(kInverseRatio, nullptr, setInverseRatio));
        QRW_RETURN_IF_FAILED(Declare(kWindowLength, &Interface::GetWindowLength, &Interface::SetWindowLength));
        QRW_RETURN_IF_FAILED(Declare(kHopLength, &Interface::GetHopLength, &Interface::SetHopLength));
        return Declare(kGain, &Interface::GetGain, &Interface::SetGain);
    }

    HRESULT UpdateSettingStatus() override
    {
        const BOOL fixed = m_preset != QRW_STRETCHGAUSSIAN_PRESET_CUSTOM;
        return SetStatus({{.id = kWindowLength.id, .readOnly = fixed}, {.id = kHopLength.id, .readOnly = fixed}});
    }

    double Tempo() const override { return m_ratio; }

    std::unique_ptr<StretchRun> NewRun() const override
    {
        // The shape is copied but the gain goes in by reference, so this object must outlive the
        // run.
        return std::make_unique<GrainRun>(GrainShape{m_ratio, m_windowMs, m_hopMs}, m_gain);
    }

    i32 m_preset = kPreset.initial;
    double m_ratio = kRatio.initial;
    i32 m_windowMs = kWindowLength.initial;
    i32 m_hopMs = kHopLength.initial;
    double m_gain = kGain.initial;
};

} // namespace

const ClassEntry kStretchGaussianClass = MakeClassEntry<CQRW_Filter_Effect_AudioTimeStretchGaussian>();
