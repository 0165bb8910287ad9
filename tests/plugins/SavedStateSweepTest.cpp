// Every class from its own saved state, and from states that were damaged.
#include "tests/plugins/ClassTable.h"

#include <cmath>
#include <limits>
#include <random>

using namespace StandIn;

namespace {

using Bytes = std::vector<u8>;

template <class T>
Bytes BytesOf(T value)
{
    // Going through SavedEntry::Value gives the payload the same byte form as a stored value; the
    // empty key is dropped with the rest of the entry.
    return SavedEntry::Value({}, value).data;
}

/// Payloads at the edges of a setting's type.
std::vector<Bytes> Extremes(bool real)
{
    using Double = std::numeric_limits<double>;
    using Float = std::numeric_limits<float>;
    std::vector<Bytes> payloads;
    if (real) {
        for (const double value :
             {Double::quiet_NaN(), Double::infinity(), -Double::infinity(), Double::max(), Double::denorm_min(),
              double(Float::max()), double(Float::min()), double(Float::denorm_min()), 1e-9, 1.0, -0.0})
            payloads.push_back(BytesOf(value));
    } else {
        for (const i32 value : {INT32_MIN, -1, 0, 1, 3, INT32_MAX})
            payloads.push_back(BytesOf(value));
    }
    return payloads;
}

/// The generator's own output is the same on every system; that of the standard distributions is not.
void Mutate(SavedState& state, std::mt19937& random)
{
    // The count must not be zero, since the remainder would then be undefined. The state therefore
    // needs at least one entry, and no case below removes one.
    const auto below = [&](std::size_t count) { return std::size_t(random() % count); };
    // Both picks can land on the same entry, which turns the swaps into no-ops.
    SavedEntry& entry = state[below(state.size())];
    SavedEntry& other = state[below(state.size())];
    switch (below(8)) {
    case 0:
        std::swap(entry.key, other.key);
        break;
    case 1:
        // Growing the state may invalidate entry and other, so neither is used after this.
        state.push_back(SavedEntry(entry));
        break;
    case 2:
        // The new length is 0 to 19 bytes: a shorter one cuts the payload, a longer one pads it
        // with one repeated byte.
        entry.data.resize(below(20), u8(random()));
        break;
    case 3:
        std::ranges::generate(entry.data, [&] { return u8(random()); });
        break;
    case 4:
        // An earlier resize in the same round may have left no bytes to pick from.
        if (!entry.data.empty())
            entry.data[below(entry.data.size())] ^= u8(1 << below(8));
        break;
    case 5:
        std::swap(entry, other);
        break;
    default:
        // The length alone decides the kind: 8 bytes get a double, while any other length, say 12,
        // is replaced by a 4-byte integer. Draws 6 and 7 both end here.
        const std::vector<Bytes> extremes = Extremes(entry.data.size() == sizeof(double));
        entry.data = extremes[below(extremes.size())];
    }
}

class SavedStateSweep : public EachActiveClass {
protected:
    // A filter is rendered over the clip, while any other object runs as an effect on a copy, so
    // the clip stays intact for later comparisons.
    MemoryClip Output(IQRW_Persistent& object)
    {
        MemoryClip out = clip;
        if (Ref<IQRW_Filter> filter; SUCCEEDED(filter.Query(object)))
            return Render(filter, clip);
        EXPECT_OK(RunEffect(object, out));
        return out;
    }

    void ExpectHarmless(const SavedState& state)
    {
        const auto object = Create<IQRW_Persistent>(active.Clsid());
        // It may refuse the state, and then keeps what it has read so far.
        Load(*object, state);
        // Collects the values the object ended up with, so that a failure in the output check
        // shows them.
        testing::Message settings;
        for (const SettingFacts& setting : facts.StoredSettings()) {
            const double value = GetNumber(*object, facts.Key(setting));
            const Bounds limits = setting.limits.value_or(Bounds{INT32_MIN, INT32_MAX});
            // NaN fails both comparisons, so it is caught here even for a setting without limits
            // of its own.
            EXPECT_TRUE(value >= limits.minimum && value <= limits.maximum) << setting.name << " is " << value;
            settings << setting.name << "=" << value << " ";
        }
        SCOPED_TRACE(settings);
        EXPECT_TRUE(std::isfinite(Peak(Output(*object))));
    }

    const ClassFacts& facts = FactsOf(active.Class().name);
    const MemoryClip clip = BusyClip(kStereo.At(8000), 5000);
    const Ref<IQRW_Persistent> original = CreateActive<IQRW_Persistent>(active);
    // Members are initialised in order of declaration, so this must stay below original.
    const SavedState saved = Save(*original);
};

INSTANTIATE_TEST_SUITE_P(All, SavedStateSweep, testing::ValuesIn(ActiveClasses()), SavedStateSweep::Name);

TEST_P(SavedStateSweep, RestoresSettingsStatusAndOutputOverWhateverWasThere)
{
    const MemoryClip output = Output(*original);
    // If the settings left the audio unchanged, comparing outputs after a load would prove
    // nothing.
    EXPECT_EQ(SameAudio(output, clip), active.name == "time-tone-obsolete") << "the settings must matter";

    // Two passes start from opposite ends of the ranges, so a setting that Load skips cannot pass
    // by already holding the saved value both times.
    for (const auto bound : {&Bounds::minimum, &Bounds::maximum}) {
        const auto restored = Create<IQRW_Persistent>(active.Clsid());
        for (const SettingFacts& setting : facts.StoredSettings())
            ASSERT_OK(SetNumber(*restored, facts.Key(setting), setting.limits.value_or(Bounds{0, 1}).*bound));
        ASSERT_OK(Load(*restored, DecodeState(EncodeState(saved))));

        EXPECT_TRUE(Save(*restored) == saved);
        for (const SettingFacts& setting : facts.StoredSettings()) {
            const auto now = Describe(*restored, facts.Key(setting)), then = Describe(*original, facts.Key(setting));
            EXPECT_EQ(now.enabled, then.enabled) << setting.name;
            // The read-only flag counts only while the setting is enabled.
            EXPECT_EQ(now.enabled && now.readOnly, then.enabled && then.readOnly) << setting.name;
        }
        EXPECT_TRUE(SameAudio(Output(*restored), output));
    }
}

TEST_P(SavedStateSweep, AnExtremeRecordDoesNoHarm)
{
    for (const SettingFacts& setting : facts.settings) {
        for (const Bytes& payload : Extremes(setting.type == QRW_SETTINGTYPE_DOUBLE)) {
            SavedState state = saved;
            // The record goes behind the saved ones, so a setting that is already stored appears
            // twice.
            state.push_back(SavedEntry::Record(facts.Key(setting), payload));
            ExpectHarmless(state);
        }
    }
}

TEST_P(SavedStateSweep, RandomDamageDoesNoHarm)
{
    std::mt19937 random(1);
    for (int round = 0; round < 100 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        SavedState state = saved;
        // Rounds apply 1 to 8 mutations in turn: round 7 applies eight, round 8 one again.
        for (int i = 0; i <= round % 8; ++i)
            Mutate(state, random);
        ExpectHarmless(state);
    }
}

} // namespace
