// Every class against the class table, and every filter against the rules that all requests follow.
#include "tests/plugins/ClassTable.h"

#include "qrw/classes/TimeToneObsolete.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace StandIn;

namespace {

using Masks = std::vector<u32>;

/// A value within the setting's limits that is not its default.
double AnotherValue(const SettingFacts& setting)
{
    // The descriptor's range goes before the setter's limits, and a setting with neither counts as
    // 0 to 1. The step goes up where there is room and down otherwise: an integer at 1 within 0 to
    // 1 gives 0, since 2 is past the maximum. Only the upper bound is checked, so a row with no
    // room above its initial value needs one step of room below it.
    const Bounds bounds = setting.range.value_or(setting.limits.value_or(Bounds{0, 1}));
    const double step = setting.type == QRW_SETTINGTYPE_DOUBLE ? 0.5 : 1;
    return setting.initial + step <= bounds.maximum ? setting.initial + step : setting.initial - step;
}

// The parameter is an index into the class table and also into the module's own listing, so the
// rows must stand in the package's order.
class EachClass : public ModuleTest, public testing::WithParamInterface<std::size_t> {
protected:
    bool IsFilter() const { return facts.kind == ClassKind::kFilter; }
    double Value(const SettingFacts& setting) { return GetNumber(*object, facts.Key(setting)); }
    HRESULT Set(const SettingFacts& setting, double value) { return SetNumber(*object, facts.Key(setting), value); }

    /// Starts listening. The function answers the change masks heard since its last call.
    std::function<Masks()> Changes()
    {
        // The returned function owns the listener, so listening lasts as long as the caller keeps
        // the function. A class that is no filter is heard through its effect interface.
        if (Ref<IQRW_Filter> filter; SUCCEEDED(filter.Query(*object)))
            return [listener = Listen(*filter)] { return listener->TakeChanges(); };
        return [listener = Listen(*Ref<IQRW_Effect>(NewObject{object.Get()}))] { return listener->TakeChanges(); };
    }

    /// Nothing for a class that has no SetDefaults.
    std::optional<HRESULT> SetDefaults()
    {
        // An empty answer means that neither interface is there, which a caller can tell from a
        // call that failed.
        if (Ref<IQRW_Filter_Effect> filter; SUCCEEDED(filter.Query(*object)))
            return filter->SetDefaults();
        if (Ref<IQRW_Effect_WaveEffect_ReduceTimeTone> effect; SUCCEEDED(effect.Query(*object)))
            return effect->SetDefaults();
        return std::nullopt;
    }

    // The members are initialised in the order of their declaration, and the two below read this
    // one, so it has to stay first.
    const ClassFacts& facts = ClassTable()[GetParam()];
    const std::vector<SettingFacts> stored = facts.StoredSettings();
    Ref<IQRW_Persistent> object = Create(facts.Clsid());
};

INSTANTIATE_TEST_SUITE_P(ClassTable, EachClass, testing::Range<std::size_t>(0, ClassTable().size()),
                         [](const auto& row) { return TestName(ClassTable()[row.param].name); });

TEST_P(EachClass, HasItsPlaceNameAndKind)
{
    std::vector<QRWCPP_CLASSINFO> listed;
    ASSERT_OK(module.ListClasses(listed));
    ASSERT_EQ(listed.size(), ClassTable().size());
    QRWCPP_CLASSINFO info{.size = sizeof info};
    ASSERT_OK(object->GetClassInfo(&info));
    EXPECT_EQ(std::memcmp(&info, &listed[GetParam()], sizeof info), 0);
    EXPECT_EQ(Catalogue()[GetParam()].name, facts.name);

    // Indexed by the numeric value of the class kind, so the order must follow the enumerators of
    // ClassKind.
    const QRWCPP_CLASSTYPEINFO types[] = {CLASSTYPE_AudioFilter, CLASSTYPE_WaveBlendEffect, CLASSTYPE_WaveEffect};
    EXPECT_EQ(info.type, types[int(facts.kind)]);
    EXPECT_EQ(info.name, facts.displayName);
}

TEST_P(EachClass, DescribesItsSettings)
{
    // Starts from the full settings, not the stored ones, so that write-only settings are checked
    // too. The table leaves out a filter's enable flag, which is the first of the stored ones.
    std::vector<SettingFacts> all = facts.settings;
    if (IsFilter())
        all.push_back(stored.front());
    EXPECT_EQ(FindClass(facts.name)->settings.size(), all.size());
    for (const SettingFacts& setting : all) {
        SCOPED_TRACE(setting.name);
        const QRWCPP_SETTINGDATADESC descriptor = Describe(*object, facts.Key(setting));
        const auto number = [&](QRWCPP_SETTINGBOUND bound) {
            return setting.type == QRW_SETTINGTYPE_DOUBLE ? bound.real : double(bound.integer);
        };
        EXPECT_EQ(descriptor.type, setting.type);
        EXPECT_EQ(descriptor.enabled, !setting.Has(SettingFacts::kStartsDisabled));
        EXPECT_EQ(descriptor.readOnly, setting.Has(SettingFacts::kStartsReadOnly));
        EXPECT_EQ(descriptor.hasAuxData, FALSE);
        EXPECT_EQ(descriptor.hasRange, setting.range.has_value());
        EXPECT_EQ(number(descriptor.minimum), setting.range.value_or(Bounds{}).minimum);
        EXPECT_EQ(number(descriptor.maximum), setting.range.value_or(Bounds{}).maximum);
        EXPECT_EQ(number(descriptor.step), setting.step);
        // The fuzzer holds what a setting reads back to its range, but for the choices that keep any value.
        EXPECT_EQ(FindClass(facts.name)->FindSetting(setting.name)->storesAnyValue,
                  setting.range.has_value() && !setting.limits.has_value());
    }
}

TEST_P(EachClass, SavesItsDefaultsInOrder)
{
    const GUID userKey = "{11111111-2222-3333-4444-555555555555}"_guid;
    const u8 userByte = 7;
    ASSERT_OK(object->SetUserData(&userKey, &userByte, 1));

    SavedState expected = {SavedEntry::Chunk(facts.userDataChunk, {SavedEntry::Value(userKey, userByte)}),
                           SavedEntry::Chunk(CHUNK_Extension)};
    for (const SettingFacts& setting : stored) {
        EXPECT_EQ(Value(setting), setting.initial) << setting.name;
        expected.push_back(setting.type == QRW_SETTINGTYPE_DOUBLE
                               ? SavedEntry::Value(facts.Key(setting), setting.initial)
                               : SavedEntry::Value(facts.Key(setting), i32(setting.initial)));
        // The enable flag is saved twice, under the class's own key and straight after it under
        // the key that all filters share.
        if (setting.name == "Enabled")
            expected.push_back(SavedEntry::Value(SETTING_Filter_Enabled, TRUE));
    }
    if (facts.name == "add")
        expected.push_back(SavedEntry::Chunk(CHUNK_SettingProperties));
    if (IsFilter()) {
        // The record holds the whole fixed-size array. The copy adds no terminator, so the zero
        // fill supplies it along with the unused tail.
        QRW_CHAR name[QRW_NAME_CAPACITY]{};
        facts.displayName.copy(name, facts.displayName.size());
        expected.push_back(SavedEntry::Value(RECORD_FilterName, name));
    }

    const SavedState state = Save(*object);
    ASSERT_EQ(state.size(), expected.size());
    for (std::size_t i = 0; i < state.size(); ++i)
        EXPECT_TRUE(state[i] == expected[i]) << "entry " << i;
}

TEST_P(EachClass, KeepsEachSettingWithinItsLimits)
{
    using Double = std::numeric_limits<double>;
    for (const SettingFacts& setting : stored) {
        SCOPED_TRACE(setting.name);
        const auto expect = [&](double given, HRESULT result, double kept) {
            EXPECT_RESULT(Set(setting, given), result) << given;
            EXPECT_EQ(Value(setting), kept) << given;
        };
        const bool real = setting.type == QRW_SETTINGTYPE_DOUBLE;
        const Bounds all = real ? Bounds{-Double::infinity(), Double::infinity()} : Bounds{INT32_MIN, INT32_MAX};
        const auto [minimum, maximum] = setting.limits.value_or(all);
        const double usual = AnotherValue(setting);

        // The maximum comes last: the longest window leaves the hop its whole range.
        for (const auto& [limit, past, far] :
             {std::tuple{minimum, minimum - 1, all.minimum}, std::tuple{maximum, maximum * 2 + 1, all.maximum}}) {
            // For limits of 0 and 100 the outliers below are -1 and the lowest value of the type,
            // and those above are 201 and the highest. Going back to the usual value before each
            // one shows whether the outlier was refused, which keeps that value, or was brought to
            // the nearer limit. A setting with no limits skips the clamping check and only has to
            // take the extremes of its type.
            for (const double outlier : {past, far}) {
                expect(usual, S_OK, usual);
                if (setting.Has(SettingFacts::kRefusesOutliers))
                    expect(outlier, E_INVALIDARG, usual);
                else if (setting.limits)
                    expect(outlier, S_OK, limit);
            }
            expect(limit, S_OK, limit);
        }
        // The loop has just stored the maximum, so that is what a refused NaN must leave in place.
        // An integer setting cannot hold a NaN and is left out.
        if (real && setting.Has(SettingFacts::kNaNIsMinimum))
            expect(Double::quiet_NaN(), S_OK, minimum);
        else if (real)
            expect(Double::quiet_NaN(), E_INVALIDARG, maximum);
    }
}

TEST_P(EachClass, AnnouncesEachRealChangeOnce)
{
    const auto changes = Changes();
    for (const SettingFacts& setting : stored) {
        SCOPED_TRACE(setting.name);
        ASSERT_OK(Set(setting, AnotherValue(setting)));
        // The whole list is compared, so a second announcement of the same change fails as surely
        // as a missing one. A setting with no change in the table must stay silent.
        EXPECT_EQ(changes(), setting.change ? Masks{*setting.change} : Masks{});
        ASSERT_OK(Set(setting, AnotherValue(setting)));
        EXPECT_EQ(changes(), Masks{});

        if (setting.limits) {
            // With the maximum stored, an outlier is either refused or becomes the maximum again,
            // so nothing changes in either case. That is why its result is not checked, and why
            // the announcement of this first step is taken away beforehand.
            ASSERT_OK(Set(setting, setting.limits->maximum));
            changes();
            Set(setting, setting.limits->maximum * 2 + 1);
            EXPECT_EQ(changes(), Masks{}) << "an outlier that leaves the value as it was";
        }
    }
}

TEST_P(EachClass, SetDefaultsIsOneChangeAndSparesWhatItShould)
{
    if (!SetDefaults())
        return;
    u32 mask = 0;
    for (const SettingFacts& setting : stored) {
        ASSERT_OK(Set(setting, AnotherValue(setting)));
        // Gathers the changes of the settings to be reset into one mask: 0x1 and 0x4 would have to
        // arrive as a single 0x5. A setting that SetDefaults keeps adds nothing.
        mask |= setting.Has(SettingFacts::kKeptBySetDefaults) ? 0 : setting.change.value_or(0);
    }
    // Listening starts only now, so the announcements of the loop above are not heard. The second
    // SetDefaults finds nothing left to change, and a single mask for both calls proves it silent.
    const auto changes = Changes();
    EXPECT_EQ(SetDefaults(), S_OK);
    EXPECT_EQ(SetDefaults(), S_OK);
    EXPECT_EQ(changes(), Masks{mask});
    for (const SettingFacts& setting : stored) {
        const bool kept = setting.Has(SettingFacts::kKeptBySetDefaults);
        EXPECT_EQ(Value(setting), kept ? AnotherValue(setting) : setting.initial) << setting.name;
    }
}

TEST_P(EachClass, OnlyAFilterHasTheSharedEnableKey)
{
    const auto changes = Changes();
    // A flag of 2 tells a value kept as given from one reduced to TRUE. Reading it back through
    // the class's own key shows that both keys reach the same flag.
    EXPECT_RESULT(SetSetting(*object, SETTING_Filter_Enabled, 2), IsFilter() ? S_OK : E_INVALIDARG);
    if (!IsFilter())
        return;
    EXPECT_EQ(changes(), Masks{0x12});
    EXPECT_EQ(Value(stored.front()), 2);
    const auto shared = Describe(*object, SETTING_Filter_Enabled), own = Describe(*object, facts.Key(stored.front()));
    EXPECT_EQ(std::memcmp(&shared, &own, sizeof own), 0);
}

/// The settings with which a filter has nothing to do. The leveling and the noise reduction have none.
const ActiveClass kNeutralFilters[] = {
    {"bilingual", {{"Mode", 0}}},      {"normalize", {{"Mode", 0}, {"Gain", 100}}},
    {"fade-in", {{"FadeLength", 0}}},  {"fade-out", {{"FadeLength", 0}}},
    {"gate", {{"Threshold", 0}}},      {"dc-offset", {{"AutoOffset", 0}, {"Offset", 0}, {"Mode", 1}}},
    {"stretch-gauss", {{"Ratio", 1}}}, {"stretch-overlap", {{"Ratio", 1}}},
    {"stretch-wsola", {{"Tempo", 1}}}, {"time-tone", {{"StageCount", 0}}},
    {"pitch", {{"Pitch", 0}}},
};

constexpr u32 kUnknownKind = 0x03000000;
constexpr u32 kKinds[] = {QRW_REQUEST_FILL | 0x123, QRW_REQUEST_NEGOTIATE, kUnknownKind};
constexpr QRW_CONTENTKEY kOtherContent{};

class RequestFrame : public ActiveClassTest {
protected:
    Ref<ProcessRequest> NewRequest(const QRW_CONTENTKEY& key)
    {
        auto request = Make<ProcessRequest>(ledger);
        EXPECT_OK(request->SetDescriptor(&key));
        return request;
    }

    /// The source gets the very request and kind and no other, and its answer comes back whatever it is.
    void ExpectPassedThrough(const Ref<IQRW_Filter_Effect>& filter, const QRW_CONTENTKEY& key)
    {
        // A success code other than S_OK, so a filter that turned every success into S_OK would be
        // caught.
        constexpr HRESULT kOddAnswer = 0x4321;
        using Calls = std::vector<std::pair<IQRW_ProcessRequest*, u32>>;
        // Declared before the chain, whose source refers to it through the interceptor, so that it
        // outlives the chain.
        Calls calls;
        const Chain chain = Wire(filter, clip);
        chain.Source().Intercept([&](IQRW_ProcessRequest& request, u32 kind) {
            calls.emplace_back(&request, kind);
            return kOddAnswer;
        });
        for (const u32 kind : kKinds) {
            const auto request = NewRequest(key);
            EXPECT_RESULT(filter->Process(request.Get(), kind), kOddAnswer);
            // Empties the list for the next kind. The comparison fails if the source was not
            // asked, was asked twice or got another request in place of the caller's.
            EXPECT_EQ(std::exchange(calls, {}), (Calls{{request.Get(), kind}}));
        }
    }

    const MemoryClip clip = BusyClip();
};

TEST_F(RequestFrame, WithoutASourceEvenAnIdleFilterRefusesEveryRequest)
{
    for (const ActiveClass& active : ActiveFilters()) {
        const auto filter = CreateActive(active);
        // With a source, a disabled filter hands its requests on. Here it must refuse them just as
        // an enabled one does, for any kind and content.
        for (const BOOL enabled : {TRUE, FALSE}) {
            ASSERT_OK(filter->SetEnabled(enabled));
            for (const u32 kind : kKinds)
                for (const QRW_CONTENTKEY& key : {kAudioContent, kOtherContent})
                    EXPECT_RESULT(filter->Process(NewRequest(key).Get(), kind), QRW_E_NO_SOURCE) << active.name;
        }
    }
}

TEST_F(RequestFrame, OtherContentsAndDisabledOrNeutralFiltersPassThrough)
{
    for (const ActiveClass& active : ActiveFilters()) {
        SCOPED_TRACE(active.name);
        const auto filter = CreateActive(active);
        ExpectPassedThrough(filter, kOtherContent);
        ASSERT_OK(filter->SetEnabled(FALSE));
        ExpectPassedThrough(filter, kAudioContent);

        const auto neutral = std::ranges::find(kNeutralFilters, active.Class().name, &ActiveClass::name);
        if (neutral != std::end(kNeutralFilters)) {
            // Still disabled, the filter would pass everything through and its neutral settings
            // would prove nothing.
            ASSERT_OK(filter->SetEnabled(TRUE));
            ASSERT_OK(neutral->Configure(*filter));
            ExpectPassedThrough(filter, kAudioContent);
        }
    }
}

TEST_F(RequestFrame, AnActiveFilterGoesByTheTopByteOfTheKindAndFillsOnlyFloats)
{
    for (const ActiveClass& active : ActiveFilters()) {
        SCOPED_TRACE(active.name);
        const auto filter = CreateActive(active);
        Chain chain = Wire(filter, clip);
        const QRW_AUDIOMEDIATYPE floats = BlockOf(chain.Type(), 0, 64);
        QRW_AUDIOMEDIATYPE integers = floats;
        integers.format = QRW_FORMAT_INT16;

        EXPECT_RESULT(chain.Fill({floats}, kUnknownKind).result, QRW_E_UNKNOWN_REQUEST);
        EXPECT_RESULT(chain.Fill({integers, integers}).result, QRW_E_FORMAT_MISMATCH);
        // With integers first and floats second, the filter has to go past the entry that it
        // cannot fill and use the next one. The low bits added to the kind must make no
        // difference.
        const Answer answer = chain.Fill({integers, floats}, QRW_REQUEST_FILL | 0x123);
        EXPECT_OK(answer.result);
        EXPECT_GT(answer.audio.Frames(), 0);
    }
}

} // namespace
