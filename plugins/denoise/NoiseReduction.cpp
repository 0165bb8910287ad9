/*
 * Implements the noise reduction filter: it finds a quiet section in a content, learns the noise
 * from it and renders the content with that noise reduced. SearchNoiseSample stores the section,
 * either for a host's Analyze or on the first block that may analyse in automatic mode.
 * RenderBlock then has EnsureNoiseProfile build a stream for the section and lets that stream
 * answer. Whenever a step leaves no usable section or profile, the sound passes through unchanged.
 * CopyFrom takes over sections alone, so each filter builds its own profiles.
 */
#include "qrw/classes/NoiseReduction.h"

#include "framework/object/ModuleGlobals.h"
#include "framework/process/AnalyzingFilter.h"
#include "framework/registry/SystemSetting.h"
#include "plugins/Classes.h"
#include "plugins/denoise/NoiseProfile.h"
#include "plugins/denoise/NoiseStream.h"

#include <set>

using namespace QRWApiLib;

namespace {

constexpr BooleanSetting kAutoNoiseSearch{.id = SETTING_NoiseReduction_AutoNoiseSearch, .initial = TRUE};
constexpr DoubleSetting kQuietLevel{
    .id = SETTING_NoiseReduction_QuietLevel, .initial = 1.0, .range = {0.0, 10.0}, .rangeUse = RangeUse::kClampOnly};
constexpr IntegerSetting kThreshold{
    .id = SETTING_NoiseReduction_Threshold, .initial = 4, .range = {1, 15}, .step = 1, .change = kContentChanged};

constexpr AnalysisPlan kSearch{.statusId = kStringNoiseReductionStatus, .blockFrames = 2048, .wholeRange = true};

/// Every noise filter that is alive, by its interface. Another class may answer that interface too, and an object from
/// elsewhere may carry no type information for a cast, so CopyFrom trusts only what it finds here.
class LiveFilters {
public:
    // The set compares bare addresses, so whoever adds, removes or looks up a filter must convert
    // it to the same interface first; the address of another base may differ.
    void Add(const void* filter)
    {
        const CCriticalSectionLock lock(m_section);
        m_filters.insert(filter);
    }

    void Remove(const void* filter)
    {
        const CCriticalSectionLock lock(m_section);
        m_filters.erase(filter);
    }

    bool Has(const void* filter)
    {
        const CCriticalSectionLock lock(m_section);
        return m_filters.contains(filter);
    }

private:
    CCriticalSection m_section;
    std::set<const void*> m_filters;
};

LiveFilters g_liveFilters;

struct CQRW_Filter_Effect_AudioNoiseReduction_AudioContentData : CQRWCPP_AnalyzedContentData {
    using CQRWCPP_AnalyzedContentData::CQRWCPP_AnalyzedContentData;

    /// The section and the stream stay: a search that finds the same section again needs no new profile.
    void Invalidate() override
    {
        CQRWCPP_AnalyzedContentData::Invalidate();
        // Allows the automatic search another try, since its last result belongs to content that
        // no longer counts.
        searchDone = false;
    }

    /// The automatic search has had its one try.
    bool searchDone = false;
    NoiseSection section;
    /// Present while there is a finished profile.
    std::optional<CNoiseStream> stream;
    /// Held while a request writes `analysed` or the section's length, so that IsAnalyzed need not wait for a search.
    CCriticalSection resultLock;
};

using Content = CQRW_Filter_Effect_AudioNoiseReduction_AudioContentData;

class CQRW_Filter_Effect_AudioNoiseReduction
    : public CQRW_AnalyzingFilterT<IQRW_Filter_Effect_AudioNoiseReduction, Content> {
public:
    static constexpr ClassDescription kClass{CLSID_NoiseReduction, CLASSTYPE_AudioFilter, kStringNoiseReduction};

    CQRW_Filter_Effect_AudioNoiseReduction() : CQRW_AnalyzingFilterT(kClass, SETTING_NoiseReduction_Enabled)
    {
        g_liveFilters.Add(static_cast<Interface*>(this));
    }
    // This body runs before any member is destroyed, so the set stops listing the filter while it
    // is still whole.
    ~CQRW_Filter_Effect_AudioNoiseReduction() override { g_liveFilters.Remove(static_cast<Interface*>(this)); }

    HRESULT QRW_CALL GetAutoNoiseSearch(BOOL* value) override { return ReadSetting(m_autoNoiseSearch, value); }
    HRESULT QRW_CALL SetAutoNoiseSearch(BOOL value) override
    {
        return ChangeSetting(kAutoNoiseSearch, m_autoNoiseSearch, value);
    }
    HRESULT QRW_CALL GetQuietLevel(double* value) override { return ReadSetting(m_quietLevel, value); }
    HRESULT QRW_CALL SetQuietLevel(double value) override
    {
        // Sections found at the old level no longer count as analysed, so the next search really
        // scans. The streams stay, and one whose section is found again is used further.
        return ChangeSetting(kQuietLevel, m_quietLevel, value,
                             [this] { Contents().ForEach([](Content& content) { content.analysed = false; }); });
    }
    HRESULT QRW_CALL GetThreshold(i32* value) override { return ReadSetting(m_threshold, value); }
    HRESULT QRW_CALL SetThreshold(i32 value) override { return ChangeSetting(kThreshold, m_threshold, value); }

    HRESULT QRW_CALL IsAnalyzed(const QRW_CONTENTKEY* key, BOOL* analyzed) override
    {
        if (!analyzed)
            return E_POINTER;
        *analyzed = FALSE;
        // The own lock guards the list of contents, and resultLock the pair that StoreSection
        // writes, so the flag of one search is not combined with the length of another. An unknown
        // key leaves the answer at FALSE and still succeeds.
        const CQRWCPP_ReadLockGuard lock(OwnLock());
        if (Content* content = Contents().FindItem(key)) {
            const CCriticalSectionLock resultLock(content->resultLock);
            *analyzed = content->analysed && content->section.noiseLength > 0;
        }
        return S_OK;
    }

    HRESULT QRW_CALL ResetAnalysis() override
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        for (const u32 mode : {0u, 1u, 2u}) {
            const QRW_CONTENTKEY key{.ContentId = GUID_NULL, .Flags = QRW_CONTENTFLAG_AUDIO, .Mode = mode, .Tag = 2};
            // Contents that do not exist yet are not created, as they have nothing to reset. The
            // section itself stays: without the automatic search the content now passes through
            // until it is analysed again, while with it the old section serves until a new search
            // replaces it.
            if (Content* content = Contents().FindItem(&key))
                content->analysed = false;
        }
        return S_OK;
    }

    HRESULT QRW_CALL CopyFrom(IQRW_Filter_Effect_AudioNoiseReduction* other) override
    {
        if (!other)
            return E_POINTER;
        CQRWCPP_InterfacePtr<Interface> same;
        // QueryInterface yields the pointer under which a noise filter registered itself, whatever
        // pointer the caller holds. The cast below is valid only once the set has confirmed that
        // pointer, and `same` keeps the donor alive during the copy.
        if (FAILED(other->QueryInterface(Interface::kIid, same.PutVoid())) || !g_liveFilters.Has(same.Get()))
            return E_INVALIDARG;
        auto& donor = static_cast<CQRW_Filter_Effect_AudioNoiseReduction&>(*same);
        // Copying from itself would clear the contents and refill them with bare sections, losing
        // finished profiles for nothing.
        if (&donor == this)
            return S_OK;
        // The two are locked in turn, never together, so that they can copy from each other at the same time.
        return CatchExceptions([&] {
            SectionList sections;
            QRW_RETURN_IF_FAILED(donor.ListSections(sections));
            return ReplaceSections(sections);
        });
    }

    HRESULT QRW_CALL Analyze(u32, const QRW_CONTENTKEY* key) override
    {
        return AnalyzeForHost(
            key, [this](IQRW_Filter& source, Content& content) { return SearchNoiseSample(source, content); });
    }

private:
    using SectionList = std::vector<std::pair<QRW_CONTENTKEY, NoiseSection>>;

    bool Implements(const GUID& iid) const override
    {
        return iid == kSecondIid || CQRW_AnalyzingFilterT::Implements(iid);
    }

    HRESULT DeclareSettings() override
    {
        QRW_RETURN_IF_FAILED(Declare(kAutoNoiseSearch, &Interface::GetAutoNoiseSearch, &Interface::SetAutoNoiseSearch));
        QRW_RETURN_IF_FAILED(Declare(kQuietLevel, &Interface::GetQuietLevel, &Interface::SetQuietLevel));
        return Declare(kThreshold, &Interface::GetThreshold, &Interface::SetThreshold);
    }

    HRESULT OnPrepareProcess() override
    {
        // Gives each content a new try when processing is prepared. Where `analysed` is still set,
        // SearchNoiseSample returns at once, so this costs no second scan.
        Contents().ForEach([](Content& content) { content.searchDone = false; });
        return S_OK;
    }

    HRESULT RenderBlock(const FilterCall& call, Content& content) override
    {
        if (m_autoNoiseSearch) {
            if (!call.MayAnalyze())
                return call.PassThrough();
            // The flag is set before the search runs, so a search that fails or finds nothing is
            // not repeated with every block.
            if (!std::exchange(content.searchDone, true))
                QRW_RETURN_IF_FAILED(SearchNoiseSample(call.source, content));
        }
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(call, content.format));
        // Without the automatic search, only an analysed content is filtered. With it the section
        // alone decides, so one found earlier serves on even if its flag has been cleared. A
        // length of 0 means that there is no noise to learn from.
        if ((!m_autoNoiseSearch && !content.analysed) || content.section.noiseLength == 0)
            return call.PassThrough();

        // Building a profile allocates memory and reads the source, so exceptions as well as error
        // codes end up here.
        if (FAILED(CatchExceptions([&] { return EnsureNoiseProfile(call.source, content); }))) {
            // Noisy sound is better than none. Without its section the content is not tried again with every block.
            StoreSection(content, {}, content.analysed);
            return call.PassThrough();
        }
        // The stream exists here, because EnsureNoiseProfile succeeds only with one in place.
        return content.stream->RenderRequest(call, content.format->frameCount);
    }

    HRESULT SearchNoiseSample(IQRW_Filter& source, Content& content)
    {
        if (content.analysed)
            return S_OK;
        RequestPtr negotiated;
        QRW_RETURN_IF_FAILED(EnsureFloatMediaType(source, content.Key(), content.format, &negotiated));
        const QRW_AUDIOMEDIATYPE format = *content.format;
        // These two are written without resultLock, because IsAnalyzed reads only the flag and the
        // length.
        content.section.sampleRate = format.sampleRate;
        content.section.channelMask = format.channelMask;

        CNoiseSectionFinder finder(format.sampleRate, format.channelMask, m_quietLevel);
        const auto scan = [&](std::span<const float> samples) { finder.Scan(samples); };
        const auto finish = [&](i64) {
            const NoiseSection found = finder.Section();
            // Finding nothing stores a length of 0 and leaves the content unanalysed, so a later
            // Analyze scans it again.
            StoreSection(content, found, found.noiseLength > 0);
            // The stream may have been built for another section. It is only restarted here;
            // EnsureNoiseProfile compares the sections at the next block and replaces it if they
            // differ.
            if (content.stream)
                content.stream->Restart();
        };
        return RunAnalysis(kSearch, source, content, format, {scan, finish}, negotiated);
    }

    static void StoreSection(Content& content, const NoiseSection& section, bool analysed)
    {
        // Both values change under one lock, so that IsAnalyzed cannot see a new flag beside an
        // old length.
        const CCriticalSectionLock lock(content.resultLock);
        content.section = section;
        content.analysed = analysed;
    }

    /// A profile serves for as long as its section stands, with the threshold that it was built with.
    HRESULT EnsureNoiseProfile(IQRW_Filter& source, Content& content) const
    {
        // If a new search gives the same start, length, rate and channels, the profile is kept. A
        // section that has moved makes the comparison fail, and the noise is learnt anew.
        if (content.stream && content.stream->Section() == content.section)
            return S_OK;
        // The old stream goes first, so a failure below leaves none rather than one for the wrong
        // section.
        content.stream.reset();
        content.searchDone = false;
        const u32 cpuFeatures = GetSystemSetting() ? GetSystemSetting()->GetCpuFeatureMask() : 0;
        CChannelEngines engines(content.section.channelMask, cpuFeatures, m_threshold);
        QRW_RETURN_IF_FAILED(BuildNoiseProfile(source, content.Key(), content.section, engines));
        // The engines are handed over only after they have learnt the noise, which keeps the rule
        // that a stream means a finished profile.
        content.stream.emplace(content.section, std::move(engines));
        return S_OK;
    }

    HRESULT ListSections(SectionList& sections)
    {
        const CQRWCPP_ExclusiveScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // The list holds copies, so it stays valid after the donor's scope has ended.
        Contents().ForEach([&](const Content& content) { sections.emplace_back(content.Key(), content.section); });
        return S_OK;
    }

    HRESULT ReplaceSections(const SectionList& sections)
    {
        const CQRWCPP_ExclusiveScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // This drops the streams along with the sections, so that no old profile outlives its
        // content. From here on a failure does not bring the old contents back; those already
        // copied stay.
        Contents().Clear();
        for (const auto& [key, section] : sections) {
            Content* content = Contents().FindOrCreate(&key);
            if (!content)
                return E_OUTOFMEMORY;
            content->section = section;
        }
        return S_OK;
    }

    // The starting values come from the same constants that DeclareSettings declares, so the two
    // cannot drift apart.
    BOOL m_autoNoiseSearch = kAutoNoiseSearch.initial;
    double m_quietLevel = kQuietLevel.initial;
    i32 m_threshold = kThreshold.initial;
};

} // namespace

const ClassEntry kNoiseReductionClass = MakeClassEntry<CQRW_Filter_Effect_AudioNoiseReduction>();
