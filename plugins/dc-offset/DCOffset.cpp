/*
 * Removes a constant offset from audio, by subtraction or by a high-pass filter. Subtraction uses
 * the manual offset or, with auto offset on, the mean of each channel, which an analysis finds and
 * the content data keeps. RenderBlock settles the float format and then sends the call down one of
 * the two paths. MeasureOffset relies on the same analysis, but turns its result into the manual
 * offset. The means count only for the layout and rate in which they were read, so a block in
 * another sets off a new analysis.
 */
#include "qrw/classes/DCOffset.h"

#include "framework/process/AnalyzingFilter.h"
#include "framework/process/ScratchPool.h"
#include "plugins/Classes.h"
#include "plugins/dc-offset/HighPassStream.h"
#include "plugins/dc-offset/Offsets.h"

#include <numeric>

using namespace QRWApiLib;

namespace {

constexpr BooleanSetting kAutoOffset{.id = SETTING_DCOffset_AutoOffset, .initial = TRUE, .change = kStructureChanged};
// The range only describes the two modes and does not hold a value to them. Whatever is not
// subtract mode takes the high-pass path, because Subtracts() is the one test that RenderBlock
// makes.
constexpr IntegerSetting kMode{.id = SETTING_DCOffset_Mode,
                               .initial = QRW_DCOFFSET_MODE_SUBTRACT,
                               .range = {QRW_DCOFFSET_MODE_HIGHPASS, QRW_DCOFFSET_MODE_SUBTRACT},
                               .rangeUse = RangeUse::kDescribeOnly,
                               .change = kStructureChanged};
constexpr IntegerSetting kCutoff{.id = SETTING_DCOffset_CutoffFrequency,
                                 .initial = 10,
                                 .range = {1, 20},
                                 .rangeUse = RangeUse::kClampOnly,
                                 .change = kContentChanged};
constexpr DoubleSetting kOffset{
    .id = SETTING_DCOffset_Offset, .range = {-1.0, 1.0}, .rangeUse = RangeUse::kClampOnly, .change = kStructureChanged};

constexpr AnalysisPlan kAnalysis{.statusId = kStringDCOffsetStatus, .wholeRange = true};

using ChannelValues = std::array<double, QRW_MAX_CHANNELS>;

// What is kept for one content between blocks. The means may be used only while the inherited
// analysed flag is set, and only for the rate and channel mask in analysedType.
struct CQRW_Filter_Effect_AudioDCOffset_ContentData : CQRWCPP_AnalyzedContentData {
    using CQRWCPP_AnalyzedContentData::CQRWCPP_AnalyzedContentData;

    // The finished analysis, and the type in which it read the content.
    ChannelValues means{};
    QRW_AUDIOMEDIATYPE analysedType{};

    // Lives on from block to block while it serves the type asked for. Any new analysis drops it.
    std::optional<HighPassStream> highPass;
};

using Content = CQRW_Filter_Effect_AudioDCOffset_ContentData;

class CQRW_Filter_Effect_AudioDCOffset : public CQRW_AnalyzingFilterT<IQRW_Filter_Effect_AudioDCOffset, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_DCOffset, CLASSTYPE_AudioFilter, kStringDCOffset};

    CQRW_Filter_Effect_AudioDCOffset() : CQRW_AnalyzingFilterT(kClass, SETTING_DCOffset_Enabled) {}

    HRESULT QRW_CALL GetAutoOffset(BOOL* value) override { return ReadSetting(m_autoOffset, value); }
    HRESULT QRW_CALL SetAutoOffset(BOOL value) override { return ChangeSetting(kAutoOffset, m_autoOffset, value); }
    HRESULT QRW_CALL GetMode(i32* value) override { return ReadSetting(m_mode, value); }
    HRESULT QRW_CALL SetMode(i32 value) override { return ChangeSetting(kMode, m_mode, value); }
    HRESULT QRW_CALL GetOffset(double* value) override { return ReadSetting(m_offset, value); }
    HRESULT QRW_CALL SetOffset(double value) override { return ChangeSetting(kOffset, m_offset, value); }
    HRESULT QRW_CALL GetCutoffFrequency(i32* value) override { return ReadSetting(m_cutoffHz, value); }
    HRESULT QRW_CALL SetCutoffFrequency(i32 value) override { return ChangeSetting(kCutoff, m_cutoffHz, value); }

    HRESULT QRW_CALL MeasureOffset(u32, const QRW_CONTENTKEY* key) override
    {
        return AnalyzeForHost(key, [this](IQRW_Filter& source, Content& content) {
            // Means from an earlier analysis are used again, whichever layout they were read in.
            if (!content.analysed) {
                RequestPtr negotiated;
                QRW_RETURN_IF_FAILED(EnsureFloatMediaType(source, content.Key(), content.format, &negotiated));
                // The request that negotiated the format goes along to the analysis. A new
                // analysis set off by a block has none to give.
                QRW_RETURN_IF_FAILED(AnalyzeContent(source, content, *content.format, negotiated));
            }
            // The channels are counted from the analysed type, not from the negotiated format,
            // since a block may have made the analysis run in another layout.
            const u32 channels = CountChannels(content.analysedType.channelMask);
            const double sum = std::accumulate(content.means.begin(), content.means.begin() + channels, 0.0);
            // The manual offset is one value for all channels, so the means are averaged: 0.02 on
            // the left and 0.04 on the right give 0.03. Content without channels gives 0.
            return SetOffset(channels > 0 ? sum / channels : 0.0);
        });
    }

private:
    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kAutoOffset, &Interface::GetAutoOffset, &Interface::SetAutoOffset));
        QRW_RETURN_IF_FAILED(Declare(kMode, &Interface::GetMode, &Interface::SetMode));
        QRW_RETURN_IF_FAILED(Declare(kCutoff, &Interface::GetCutoffFrequency, &Interface::SetCutoffFrequency));
        return Declare(kOffset, &Interface::GetOffset, &Interface::SetOffset);
    }

    // An unknown mode shows the status of subtract mode, although it runs the high-pass filter.
    HRESULT UpdateSettingStatus() override
    {
        // The high-pass path reads neither the auto switch nor the offset, and subtraction never
        // reads the cutoff, so each mode turns off what it does not use.
        if (m_mode == QRW_DCOFFSET_MODE_HIGHPASS)
            return SetStatus({{kAutoOffset.id, FALSE}, {kOffset.id, FALSE}, {kCutoff.id, TRUE}});
        return SetStatus({{kAutoOffset.id, TRUE}, {kOffset.id, TRUE, m_autoOffset}, {kCutoff.id, FALSE}});
    }

    // With auto offset on, the filter cannot count as neutral, because the means are not known
    // here. The high-pass mode is never neutral either.
    bool IsNeutral() const override { return Subtracts() && !m_autoOffset && m_offset == 0.0; }
    bool Subtracts() const { return m_mode == QRW_DCOFFSET_MODE_SUBTRACT; }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        // Automatic subtraction may have to analyse the content first. Where the call does not
        // allow that, the audio goes through unchanged, whereas a manual offset or the high-pass
        // filter can go ahead.
        if (Subtracts() && m_autoOffset && !call.MayAnalyze())
            return call.PassThrough();
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, content.format));
        EntryRule rule = EntryRule::Like(*content.format);
        rule.flags = QRW_MEDIAFLAGS_FIXED;
        return Subtracts() ? RenderSubtracted(call, content, rule) : RenderHighPassed(call, content, rule);
    }

    HRESULT RenderSubtracted(const FilterCall& call, Content& content, const EntryRule& rule)
    {
        AudioBlock block;
        auto pullRequest = m_pullRequests.Borrow();
        QRW_RETURN_IF_FAILED(PullInPlace(call, *pullRequest, rule, &block));
        // Nothing was pulled, so there is no reason to start an analysis or to lock a buffer.
        if (block.type.frameCount == 0)
            return S_OK;
        ChannelValues offsets;
        if (m_autoOffset) {
            // This comes after the pull because only the pulled block shows the rate and layout in
            // which the source answers.
            QRW_RETURN_IF_FAILED(EnsureMeansFor(block.type, call.source, content));
            offsets = content.means;
        } else {
            offsets.fill(m_offset);
        }

        const CQRWCPP_MemoryBufferModify lock(block.buffer);
        QRW_RETURN_IF_FAILED(lock.Result());
        // The array has room for the largest number of channels, and only as many values as the
        // block has channels are passed on.
        SubtractOffsets(lock.Samples(block.type), std::span(offsets).first(CountChannels(block.type.channelMask)));
        return S_OK;
    }

    HRESULT RenderHighPassed(const FilterCall& call, Content& content, const EntryRule& rule)
    {
        AudioBlock entry;
        QRW_RETURN_IF_FAILED(FindEntry(call.request, rule, &entry));
        // Frames with no samples would never fill the filter's advance.
        if (CountChannels(entry.type.channelMask) == 0)
            return QRW_E_FORMAT_MISMATCH;
        // A new cutoff waits until the sections are designed anew for some other reason.
        if (!content.highPass || !content.highPass->Serves(entry.type))
            content.highPass.emplace(entry.type, m_cutoffHz);
        // This is asked of the stream itself, so it has to exist for this entry's type first.
        if (content.highPass->PassesThrough())
            return call.PassThrough();
        auto pullRequest = m_pullRequests.Borrow();
        return content.highPass->Fill(call, *pullRequest, entry, content.format->frameCount);
    }

    /// The means must be those of the layout and rate in which the source really answers.
    HRESULT EnsureMeansFor(const QRW_AUDIOMEDIATYPE& block, IQRW_Filter& source, Content& content)
    {
        const QRW_AUDIOMEDIATYPE& known = content.analysedType;
        if (content.analysed && known.channelMask == block.channelMask && known.sampleRate == block.sampleRate)
            return S_OK;
        // The rate and layout come from the block, but the length is still that of the negotiated
        // format. If the source gives another number of frames, the correction in AnalyzeContent
        // makes up for it.
        return AnalyzeContent(source, content,
                              MakeFloatMediaType(block.sampleRate, block.channelMask, content.format->frameCount));
    }

    // Finds the mean of each channel as a running weighted sum, then scales it to the number of
    // frames that really came.
    HRESULT AnalyzeContent(IQRW_Filter& source, Content& content, const QRW_AUDIOMEDIATYPE& type,
                           const RequestPtr& negotiated = {})
    {
        // Cleared first and set again only at the end of finish, so an analysis that breaks off
        // cannot leave old means marked as valid.
        content.analysed = false;
        // The next high-pass block therefore designs its sections anew, with the cutoff then in
        // force.
        content.highPass.reset();
        const i64 length = type.frameCount;
        // An announced length of zero gives a weight of zero instead of a division by zero.
        const float weight = length > 0 ? float(1.0 / double(length)) : 0.0f;
        ChannelValues sums{};
        const auto accumulate = [&](std::span<const float> samples) {
            AddToChannelSums(samples, weight, std::span(sums).first(CountChannels(type.channelMask)));
        };
        const auto finish = [&](i64 framesRead) {
            // The weight counted on the announced length.
            const double correction = framesRead > 0 ? double(length) / double(framesRead) : 0.0;
            // If 1000 frames were announced but 800 came, a constant 0.5 adds up to 0.4, and the
            // factor 1.25 brings it back to 0.5. With no frames read, the means are 0.
            std::ranges::transform(sums, content.means.begin(), [=](double sum) { return sum * correction; });
            content.analysedType = type;
            content.analysed = true;
        };
        return RunAnalysis(kAnalysis, source, content, type, {accumulate, finish}, negotiated);
    }

    HRESULT ReleaseProcessResources() override
    {
        m_pullRequests.Clear();
        return CQRW_AnalyzingFilterT::ReleaseProcessResources();
    }

    BOOL m_autoOffset = kAutoOffset.initial;
    i32 m_mode = kMode.initial;
    double m_offset = kOffset.initial;
    i32 m_cutoffHz = kCutoff.initial;
    // Each render call borrows a request for its pulls from the source, and
    // ReleaseProcessResources empties the pool.
    CQRWCPP_ScratchPoolT<RequestPtr> m_pullRequests;
};

} // namespace

const ClassEntry kDCOffsetClass = MakeClassEntry<CQRW_Filter_Effect_AudioDCOffset>();
