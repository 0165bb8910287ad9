// What the three time stretchers and the pitch shift share: negotiation, the choice of an entry and restarts.
#pragma once

#include "framework/process/Filter.h"
#include "plugins/common/StretchRun.h"

#include <memory>

/// Source frames for each frame of output.
constexpr QRWApiLib::DoubleSetting TempoSetting(const GUID& id, bool keptBySetDefaults = false)
{
    return {.id = id,
            .initial = 1.0,
            .range = {0.5, 2.0},
            .change = QRWApiLib::kStructureChanged,
            .onNaN = QRWApiLib::OnNaN::kUseMinimum,
            .keptBySetDefaults = keptBySetDefaults};
}

/// What sets one of these filters apart. Asked under its read lock.
struct StretchMethod {
    /// Source frames for each frame of output.
    virtual double Tempo() const = 0;
    /// A run with the present settings, still to be opened.
    virtual std::unique_ptr<StretchRun> NewRun() const = 0;
    /// Whether even a first block at frame 0 counts as a restart, after which the format is negotiated once more.
    virtual bool RestartsAtFirstBlock() const { return false; }

protected:
    ~StretchMethod() = default;
};

class StretchContentData final : public QRWApiLib::CQRWCPP_SampleContentDataItem {
public:
    using CQRWCPP_SampleContentDataItem::CQRWCPP_SampleContentDataItem;

    void Invalidate() override;

    HRESULT NegotiateOutputMediaType(const QRWApiLib::FilterCall& call, const StretchMethod& method);
    /// The result always has the entry's length: past the end of the input it is silence.
    HRESULT RenderStretchedBlock(const QRWApiLib::FilterCall& call, const StretchMethod& method);

private:
    bool NeedsRestart(const QRW_AUDIOMEDIATYPE& block, const StretchMethod& method) const;
    HRESULT StartRun(const QRW_AUDIOMEDIATYPE& block, const StretchMethod& method);
    HRESULT RenderInto(const QRWApiLib::AudioBlock& block);

    QRWApiLib::NegotiatedFormat m_format;
    QRWApiLib::RequestPtr m_pullRequest;
    std::unique_ptr<StretchRun> m_run;
    RunStart m_runStart{};
    i64 m_nextOutputStart = 0;
};

/// A class supplies its settings and its StretchMethod.
template <class I>
class CQRW_StretchFilterT : public QRWApiLib::CQRW_ContentFilterT<I, StretchContentData>, protected StretchMethod {
protected:
    using QRWApiLib::CQRW_ContentFilterT<I, StretchContentData>::CQRW_ContentFilterT;

    /// The setter of anything that runs are built on: a change ends them all.
    template <class T, u32 Type>
    HRESULT ChangeRunSetting(const QRWApiLib::SettingT<T, Type>& setting, T& field, T value)
    {
        return this->ChangeSetting(setting, field, value, [this] { this->Contents().InvalidateAll(); });
    }

    bool IsNeutral() const override { return Tempo() == 1.0; }

private:
    HRESULT NegotiateMediaTypes(const QRWApiLib::FilterCall& call, StretchContentData& content) final
    {
        return content.NegotiateOutputMediaType(call, *this);
    }

    HRESULT RenderBlock(const QRWApiLib::FilterCall& call, StretchContentData& content) final
    {
        return content.RenderStretchedBlock(call, *this);
    }
};
