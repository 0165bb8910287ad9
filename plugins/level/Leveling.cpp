/*
 * Brings a content to a target level and can compress what the gain pushes up. With automatic
 * analysis, RenderBlock first has AnalyzeContent measure the whole content once, and derives gain
 * and compressor threshold from the stored levels; without it, the gain and compressor settings
 * are used as they stand. Analyze is the host's way to the same measurement, and writes its
 * results into those settings. Each block is scaled before it is compressed, and the compressor's
 * running state is kept per content.
 */
#include "qrw/classes/Leveling.h"

#include "dsp/Compressor.h"
#include "framework/process/AnalyzingFilter.h"
#include "plugins/Classes.h"
#include "plugins/common/Gain.h"
#include "plugins/level/LevelMeter.h"

using namespace QRWApiLib;

namespace {

/// These keep their range out of their descriptor.
template <class Setting, class T = typename Setting::Value>
constexpr Setting Clamped(const GUID& id, T initial, SettingRange<T> range)
{
    return {.id = id, .initial = initial, .range = range, .rangeUse = RangeUse::kClampOnly, .change = kContentChanged};
}

constexpr BooleanSetting kAutoAnalyze{.id = SETTING_Leveling_AutoAnalyze, .initial = TRUE, .change = kStructureChanged};
// The range is only described, so LevelGain has to cope with a mode outside it.
constexpr IntegerSetting kLevelMode{.id = SETTING_Leveling_LevelMode,
                                    .initial = QRW_LEVELING_MODE_RMS,
                                    .range = {QRW_LEVELING_MODE_PEAK, QRW_LEVELING_MODE_RMS},
                                    .rangeUse = RangeUse::kDescribeOnly,
                                    .change = kContentChanged};
// In decibels relative to a sample value of 1.0: -3 is a factor of about 0.708.
constexpr auto kTargetLevel = Clamped<DoubleSetting>(SETTING_Leveling_TargetLevel, -3.0, {-192.0, 0.0});
constexpr BooleanSetting kCompressorEnabled{
    .id = SETTING_Leveling_CompressorEnabled, .initial = TRUE, .change = kContentChanged};
constexpr BooleanSetting kAutoCompressor{
    .id = SETTING_Leveling_AutoCompressor, .initial = TRUE, .change = kContentChanged};
constexpr auto kRatio = Clamped<DoubleSetting>(SETTING_Leveling_Ratio, 2.0, {1.0, 10000.0});
constexpr auto kThreshold = Clamped<DoubleSetting>(SETTING_Leveling_Threshold, -12.0, {-192.0, 0.0});
constexpr auto kAttack = Clamped<DoubleSetting>(SETTING_Leveling_Attack, 200.0, {1.0, 5000.0});
constexpr auto kRelease = Clamped<DoubleSetting>(SETTING_Leveling_Release, 1000.0, {1.0, 5000.0});
// Counted in frames, unlike attack and release, which are in milliseconds.
constexpr auto kRmsWindow = Clamped<IntegerSetting>(SETTING_Leveling_RmsWindow, 100, {0, 10000});
constexpr auto kGain = Clamped<DoubleSetting>(SETTING_Leveling_Gain, 1.0, {0.0, 10000.0});

constexpr AnalysisPlan kAnalysis{.statusId = kStringAverageStatus};

// Sample rate and channel count are not set here; Compress fills them in from the block at hand.
constexpr CompressorSettings DefaultCompressor(double thresholdDb = kThreshold.initial)
{
    return {.windowFrames = kRmsWindow.initial,
            .thresholdDb = thresholdDb,
            .ratio = kRatio.initial,
            .attackMs = kAttack.initial,
            .releaseMs = kRelease.initial};
}

/// The automatic settings are the defaults, with a threshold that falls as the amplified peak rises.
constexpr CompressorSettings AutomaticCompressor(double log10OfPeak)
{
    // The argument is the logarithm of the peak after the gain. A peak of 2.0 is about 6 dB over
    // full scale and gives a threshold of about -7 dB; a peak of 1.0 gives -1 dB.
    return DefaultCompressor(-20.0 * log10OfPeak - 1.0);
}

struct CQRW_Filter_Effect_AudioAverage_AudioContentData : CQRWCPP_AnalyzedContentData {
    using CQRWCPP_AnalyzedContentData::CQRWCPP_AnalyzedContentData;

    // Meaningful once `analysed` is set, which happens in the same step.
    Levels levels;
    // Carries its running state from one block to the next, so it belongs to one content and
    // cannot be shared by the filter.
    CAudioCompressorProtoType2 compressor;
    RequestPtr fillRequest;
    /// The frame at which the compressor's running state continues.
    i64 nextStart = -1;
};

using Content = CQRW_Filter_Effect_AudioAverage_AudioContentData;

class CQRW_Filter_Effect_AudioAverage : public CQRW_AnalyzingFilterT<IQRW_Filter_Effect_AudioAverage, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_Leveling, CLASSTYPE_AudioFilter, kStringAverage};

    CQRW_Filter_Effect_AudioAverage() : CQRW_AnalyzingFilterT(kClass, SETTING_Leveling_Enabled) {}

    HRESULT QRW_CALL GetAutoAnalyze(BOOL* value) override { return ReadSetting(m_autoAnalyze, value); }
    HRESULT QRW_CALL SetAutoAnalyze(BOOL value) override { return ChangeSetting(kAutoAnalyze, m_autoAnalyze, value); }
    HRESULT QRW_CALL GetLevelMode(i32* value) override { return ReadSetting(m_levelMode, value); }
    HRESULT QRW_CALL SetLevelMode(i32 value) override { return ChangeSetting(kLevelMode, m_levelMode, value); }
    HRESULT QRW_CALL GetTargetLevel(double* value) override { return ReadSetting(m_targetDb, value); }
    HRESULT QRW_CALL SetTargetLevel(double value) override { return ChangeSetting(kTargetLevel, m_targetDb, value); }
    HRESULT QRW_CALL GetCompressorEnabled(BOOL* value) override { return ReadSetting(m_compress, value); }
    HRESULT QRW_CALL SetCompressorEnabled(BOOL value) override
    {
        return ChangeSetting(kCompressorEnabled, m_compress, value);
    }
    HRESULT QRW_CALL GetAutoCompressor(BOOL* value) override { return ReadSetting(m_autoCompressor, value); }
    HRESULT QRW_CALL SetAutoCompressor(BOOL value) override
    {
        return ChangeSetting(kAutoCompressor, m_autoCompressor, value);
    }
    HRESULT QRW_CALL GetRatio(double* value) override { return ReadSetting(m_manual.ratio, value); }
    HRESULT QRW_CALL SetRatio(double value) override { return ChangeSetting(kRatio, m_manual.ratio, value); }
    HRESULT QRW_CALL GetThreshold(double* value) override { return ReadSetting(m_manual.thresholdDb, value); }
    HRESULT QRW_CALL SetThreshold(double value) override
    {
        return ChangeSetting(kThreshold, m_manual.thresholdDb, value);
    }
    HRESULT QRW_CALL GetAttack(double* value) override { return ReadSetting(m_manual.attackMs, value); }
    HRESULT QRW_CALL SetAttack(double value) override { return ChangeSetting(kAttack, m_manual.attackMs, value); }
    HRESULT QRW_CALL GetRelease(double* value) override { return ReadSetting(m_manual.releaseMs, value); }
    HRESULT QRW_CALL SetRelease(double value) override { return ChangeSetting(kRelease, m_manual.releaseMs, value); }
    HRESULT QRW_CALL GetRmsWindow(i32* value) override { return ReadSetting(m_manual.windowFrames, value); }
    HRESULT QRW_CALL SetRmsWindow(i32 value) override
    {
        return ChangeSetting(kRmsWindow, m_manual.windowFrames, value);
    }
    HRESULT QRW_CALL GetGain(double* value) override { return ReadSetting(m_gain, value); }
    HRESULT QRW_CALL SetGain(double value) override { return ChangeSetting(kGain, m_gain, value); }

    HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) override
    {
        // A content that has been measured before is not read again, but gain and threshold are
        // worked out anew from the current target and mode.
        return AnalyzeForHost(key, [this](IQRW_Filter& source, Content& content) {
            QRW_RETURN_IF_FAILED(AnalyzeContent(source, content));
            // Must come before the compressor, whose threshold depends on m_gain.
            QRW_RETURN_IF_FAILED(SetGain(LevelGain(content.levels)));
            // The gain is read back from the setting, so the threshold fits the value that was
            // actually stored. A peak or gain of 0 has no logarithm, and the compressor then keeps
            // its settings.
            if (m_autoCompressor && content.levels.peak != 0.0f && m_gain != 0.0)
                QRW_RETURN_IF_FAILED(SetCompressor(AutomaticCompressor(std::log10(content.levels.peak * m_gain))));
            // While the filter is disabled, the new values are announced without a change flag.
            return Announce(IsEnabled() ? kStructureChanged : 0);
        });
    }

private:
    HRESULT DeclareSettings() override
    {
        using I = Interface;
        QRW_RETURN_IF_FAILED(Declare(kAutoAnalyze, &I::GetAutoAnalyze, &I::SetAutoAnalyze));
        QRW_RETURN_IF_FAILED(Declare(kLevelMode, &I::GetLevelMode, &I::SetLevelMode));
        QRW_RETURN_IF_FAILED(Declare(kTargetLevel, &I::GetTargetLevel, &I::SetTargetLevel));
        QRW_RETURN_IF_FAILED(Declare(kCompressorEnabled, &I::GetCompressorEnabled, &I::SetCompressorEnabled));
        QRW_RETURN_IF_FAILED(Declare(kAutoCompressor, &I::GetAutoCompressor, &I::SetAutoCompressor));
        QRW_RETURN_IF_FAILED(Declare(kRatio, &I::GetRatio, &I::SetRatio));
        QRW_RETURN_IF_FAILED(Declare(kThreshold, &I::GetThreshold, &I::SetThreshold));
        QRW_RETURN_IF_FAILED(Declare(kAttack, &I::GetAttack, &I::SetAttack));
        QRW_RETURN_IF_FAILED(Declare(kRelease, &I::GetRelease, &I::SetRelease));
        QRW_RETURN_IF_FAILED(Declare(kRmsWindow, &I::GetRmsWindow, &I::SetRmsWindow));
        return Declare(kGain, &I::GetGain, &I::SetGain);
    }

    HRESULT UpdateSettingStatus() override
    {
        // Peak mode makes this false and, through Compresses, all the other conditions as well.
        const bool averaged = m_levelMode != QRW_LEVELING_MODE_PEAK;
        // The manual values matter only while the compressor runs and does not choose them itself.
        const bool manual = Compresses() && !m_autoCompressor;
        return SetStatus({{SETTING_Leveling_Enabled, averaged},
                          {SETTING_Filter_Enabled, averaged},
                          {kCompressorEnabled.id, averaged},
                          {kAutoCompressor.id, Compresses()},
                          {kRatio.id, manual},
                          {kThreshold.id, manual},
                          {kAttack.id, manual},
                          {kRelease.id, manual},
                          {kRmsWindow.id, manual}});
    }

    // Peak mode never compresses, whatever m_compress says: its gain puts the highest sample on
    // the target, whose range ends at 0 dB. A gain made from a mean or an RMS can lift peaks far
    // above that.
    bool Compresses() const { return m_levelMode != QRW_LEVELING_MODE_PEAK && m_compress; }

    // Goes through the public setters, so automatic values are stored and reported like those that
    // the host sets. It stops at the first failure, and the values set before it stay. The sample
    // rate and channel count in `settings` are not used.
    HRESULT SetCompressor(const CompressorSettings& settings)
    {
        QRW_RETURN_IF_FAILED(SetRmsWindow(settings.windowFrames));
        QRW_RETURN_IF_FAILED(SetThreshold(settings.thresholdDb));
        QRW_RETURN_IF_FAILED(SetAttack(settings.attackMs));
        QRW_RETURN_IF_FAILED(SetRelease(settings.releaseMs));
        return SetRatio(settings.ratio);
    }

    /// 0 for silence, and in a mode that names no level.
    double LevelGain(const Levels& levels) const
    {
        // Compares against each mode by name, so that an unknown one ends at 0 and does not pick
        // up another mode's level.
        const float level = m_levelMode == QRW_LEVELING_MODE_PEAK   ? levels.peak
                            : m_levelMode == QRW_LEVELING_MODE_MEAN ? levels.meanAbs
                            : m_levelMode == QRW_LEVELING_MODE_RMS  ? levels.rms
                                                                    : 0.0f;
        // Target divided by measured level: -3 dB and an RMS of 0.1 give 0.708 / 0.1, a gain of
        // about 7.08. Silence would divide by zero.
        return level == 0.0f ? 0.0 : std::pow(10.0, m_targetDb / 20.0) / level;
    }

    HRESULT AnalyzeContent(IQRW_Filter& source, Content& content)
    {
        // The levels do not depend on the target or the mode, so changing either needs no second
        // pass over the source.
        if (content.analysed)
            return S_OK;
        RequestPtr types;
        NegotiatedFormat format;
        QRW_RETURN_IF_FAILED(ListSourceMediaTypes(source, content.Key(), &types));
        // The measurement needs float samples; a source that offers no such type cannot be
        // analysed and fails below.
        QRW_RETURN_IF_FAILED(ChooseFloatMediaType(*types, &format));
        if (!format)
            return QRW_E_FORMAT_MISMATCH;
        // Kept because RenderBlock pulls its blocks in this same format, so that the levels
        // describe the samples they are applied to.
        content.format = format;

        // The channel count must match the format that is read, since the meter uses it as its
        // stride through the samples.
        LevelMeter meter(CountChannels(format->channelMask));
        const auto accumulate = [&](std::span<const float> samples) { meter.Add(samples); };
        // Sets the levels and the flag together, so no content is marked as analysed without its
        // levels.
        const auto finish = [&](i64 frames) {
            content.levels = meter.Finish(frames);
            content.analysed = true;
        };
        return RunAnalysis(kAnalysis, source, content, *format, {accumulate, finish}, types);
    }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        // A call that may not analyse gets the source unchanged, as there is no reliable gain
        // without the levels.
        if (m_autoAnalyze) {
            if (!call.MayAnalyze())
                return call.PassThrough();
            QRW_RETURN_IF_FAILED(AnalyzeContent(call.source, content));
        }
        // With automatic analysis off nothing has chosen a format yet. It has to be there before
        // the pull, which dereferences it.
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, content.format));
        AudioBlock block;
        QRW_RETURN_IF_FAILED(PullInPlace(call, content.fillRequest, EntryRule::Like(*content.format), &block));

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        const std::span<float> samples = lock.Samples(block.type);
        // Derived afresh for each block, so a new target or mode takes effect without another
        // analysis. With automatic analysis off, the stored gain applies, whether the host or
        // Analyze set it.
        const float gain = ToFloatGain(m_autoAnalyze ? LevelGain(content.levels) : m_gain);
        // Has to come before the compressor, whose automatic threshold is computed for the
        // amplified signal.
        Scale(samples, gain);
        return Compresses() ? Compress(content, block.type, samples, gain) : S_OK;
    }

    HRESULT Compress(Content& content, const QRW_AUDIOMEDIATYPE& type, std::span<float> samples, float gain) const
    {
        // A copy, because the threshold and the format are specific to this content and block and
        // must not end up in the filter's settings.
        CompressorSettings settings = m_manual;
        // Needs levels from automatic analysis. Without it m_manual is used, which holds the
        // automatic values if Analyze has put them there.
        if (m_autoCompressor && m_autoAnalyze)
            settings = AutomaticCompressor(float(std::log10(double(gain * content.levels.peak))));
        settings.sampleRate = u32(type.sampleRate);
        settings.channelCount = i32(CountChannels(type.channelMask));

        // A block of 1024 frames at 4096 is continued at 5120; any other start is a jump. The
        // first block is one too, as nextStart begins at -1. Blocks rendered without compression
        // do not move nextStart, so the state is not carried over a stretch that the compressor
        // has not seen.
        const bool jumped = type.startFrame != content.nextStart;
        content.nextStart = type.startFrame + type.frameCount;
        // Runs for every block, so changed settings reach a compressor that is already in the
        // middle of a content.
        QRW_RETURN_IF_FAILED(content.compressor.Setup(settings, jumped));
        return content.compressor.Process(samples);
    }

    BOOL m_autoAnalyze = kAutoAnalyze.initial;
    i32 m_levelMode = kLevelMode.initial;
    double m_targetDb = kTargetLevel.initial;
    BOOL m_compress = kCompressorEnabled.initial;
    BOOL m_autoCompressor = kAutoCompressor.initial;
    // Starts with the same defaults that the descriptors declare; Compress and the accessors share
    // it.
    CompressorSettings m_manual = DefaultCompressor();
    // A linear factor, not decibels: 1.0 leaves the level as it is.
    double m_gain = kGain.initial;
};

} // namespace

const ClassEntry kLevelingClass = MakeClassEntry<CQRW_Filter_Effect_AudioAverage>();
