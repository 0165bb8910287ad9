// A host that does whatever its input bytes say: the libFuzzer entry. Each input plays a script of host calls on up to
// three objects and one source, then releases everything. A crash, a sanitizer report, a hang (libFuzzer's -timeout),
// or a host object, reference, lock or modification that outlives the input is a finding. So are wrong answers: a
// sample that comes back NaN or infinite from finite input, a setting that reads back NaN, infinite or outside its
// range after the module took it, a breach of the host's protocol that the stand-in host notes, and a saved state
// that reads back as another one.
//
// The script is a list of steps. Each starts with a byte that chooses the step, and the bytes after it are its
// arguments; an input that runs out reads zeros. tests/fuzz/seeds.py writes the corpus in this form, and names each
// step as this file does.
#include "host/Catalogue.h"
#include "host/ClipSource.h"
#include "host/Effects.h"
#include "host/LoadedModule.h"
#include "host/Reader.h"
#include "host/SavedState.h"
#include "host/Sinks.h"
#include "host/Synchronizer.h"
#include "qrw/Effect.h"
#include "qrw/Filter.h"
#include "qrw/SettingProperty.h"
#include "tests/fuzz/TypedSetters.h"
#include "tests/support/HostRelay.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>

using namespace StandIn;

namespace {

constexpr int kSlots = 3;
constexpr int kMaxSteps = 64;
/// A second at the usual rates, which the analysing kernels need to find their quiet parts and their level; short
/// frame counts stay the common ones (see Script::Frames), so most inputs are still fast.
constexpr i64 kMaxClipFrames = 48000;
constexpr i64 kMaxReadFrames = 48000;

/// The steps, in the order of their first byte.
enum class Step : u8 {
    kCreate,
    kWire,
    kSetting,
    kRawSetting,
    kEnable,
    kSave,
    kLoad,
    kBegin,
    kEnd,
    kNegotiate,
    kFill,
    kRead,
    kClip,
    kSourceAnswer,
    kListen,
    kUnlisten,
    kAnalyze,
    kBlend,
    kApply,
    kFailCall,
    kRelease,
    kMisc,
    kStateBytes,
    kPropertyList,
    kCount
};

/// The bytes of an input, read from the front.
class Script {
public:
    explicit Script(std::span<const u8> bytes) : m_bytes(bytes) {}

    bool Done() const { return m_bytes.empty(); }

    u8 Byte()
    {
        if (m_bytes.empty())
            return 0;
        const u8 byte = m_bytes.front();
        m_bytes = m_bytes.subspan(1);
        return byte;
    }

    u32 Word()
    {
        u32 word = 0;
        for (int i = 0; i < 4; ++i)
            word |= u32(Byte()) << (8 * i);
        return word;
    }

    template <std::size_t N, class T>
    const T& Pick(const std::array<T, N>& choices)
    {
        return choices[Byte() % N];
    }

    /// A frame count that is usually small, and now and then large or odd.
    i64 Frames(i64 most)
    {
        const u8 scale = Byte();
        const i64 frames = scale < 0xF0 ? scale * (i64(Byte()) + 1) / 8 : i64(Word());
        return scale == 0xFF ? -frames : std::min(frames, most);
    }

private:
    std::span<const u8> m_bytes;
};

constexpr std::array<u32, 8> kMasks = {
    QRW_CHANNELS_MONO, QRW_CHANNELS_STEREO, 0x8000003F, 0x7FFFFFFF, 0x80000000, 0x1, 0x8000000F, 0x3};
constexpr std::array<i32, 8> kRates = {48000, 44100, 8000, 1, 0, -48000, 192001, 0x7FFFFFFF};
constexpr std::array<u32, 4> kFormats = {QRW_FORMAT_FLOAT32, QRW_FORMAT_FLOAT32, QRW_FORMAT_INT16, 0};
/// Host calls that the module makes, by the names under which they can be made to fail.
constexpr std::array<std::string_view, 16> kFallibleCalls = {
    "RemoveNotify", "AddNotify",           "EnterModify", "GetSynchronizedObject", "OnModify",  "OnStatus", "Lock",
    "BeginProcess", "EndProcess",          "Process",     "CreateMemoryBuffer",    "SetResult", "GetEntry", "MoveNext",
    "ReadData",     "CreateProcessRequest"};
constexpr std::array<HRESULT, 6> kFailures = {E_FAIL,          E_OUTOFMEMORY,   QRW_E_FORMAT_MISMATCH,
                                              QRW_E_CANCELLED, QRW_E_NO_SOURCE, S_FALSE};

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "%s\n", why.c_str());
    std::abort();
}

/// Interleaved content of a kind that the byte chooses: silence, a steady tone, a loud start that falls to exact
/// silence, full-scale steps, or silence that a loud tone breaks. Every sample is finite.
void Shape(std::span<float> samples, int channels, u8 shape)
{
    const double pitch = double((shape & 0x1F) + 1) / 97.0;
    const double loud = shape & 0x80 ? 1.5 : 0.5;
    const std::size_t frames = samples.size() / std::max(channels, 1);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t frame = i / std::max(channels, 1);
        const double tone = std::sin(double(i) * pitch);
        double sample = 0.0;
        switch (shape == 0 ? 4 : (shape >> 5) & 3) {
        case 0:
            sample = tone * loud;
            break;
        case 1:
            sample = frame < frames / 3 ? tone * 2 * loud : 0.0;
            break;
        case 2:
            sample = (frame / ((shape & 0x1F) + 1)) % 2 ? 1.0 : -1.0;
            break;
        case 3:
            sample = frame >= frames / 2 && frame < frames * 3 / 4 ? tone * 2 * loud : 0.0;
            break;
        }
        samples[i] = float(sample);
    }
}

/// What a host reads back must be numbers wherever what it gave was.
void CheckFinite(std::span<const float> samples, const char* where)
{
    if (const auto bad = std::ranges::find_if_not(samples, [](float sample) { return std::isfinite(sample); });
        bad != samples.end())
        Fail(std::string(where) + ": sample " + std::to_string(bad - samples.begin()) + " of " +
             std::to_string(samples.size()) + " is " + std::to_string(*bad) + ", from finite input");
}

/// The first `frames` frames of a buffer's floats, as far as it holds them.
std::span<const float> FramesIn(IQRW_MemoryBuffer* buffer, const QRW_AUDIOMEDIATYPE& type)
{
    if (!buffer || type.format != QRW_FORMAT_FLOAT32 || type.frameCount <= 0)
        return {};
    const auto floats = AsHostBuffer(buffer)->Floats();
    return floats.first(
        std::min<std::size_t>(floats.size(), std::size_t(type.frameCount) * ChannelCount(type.channelMask)));
}

/// A value for a setting, chosen by the byte: points from below its range to above it, its bounds and one step past
/// them, and the numbers that break arithmetic. With no range, the points lie in 0 to 100.
double SettingValue(const QRWCPP_SETTINGDATADESC& descriptor, const std::optional<CatalogueRange>& range, u8 value)
{
    const bool real = descriptor.type == QRW_SETTINGTYPE_DOUBLE;
    const double low = range ? range->minimum : 0.0;
    const double high = range ? range->maximum : 100.0;
    const double declaredStep =
        descriptor.hasRange ? (real ? descriptor.step.real : double(descriptor.step.integer)) : 0.0;
    const double step = declaredStep > 0 ? declaredStep : real ? (high - low) / 1000 : 1.0;
    const double specials[] = {NAN,
                               INFINITY,
                               -INFINITY,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               DBL_MIN / 4,
                               1e300,
                               -1e300,
                               -0.0,
                               low,
                               high,
                               low - step,
                               high + step,
                               std::nextafter(low, -INFINITY),
                               std::nextafter(high, INFINITY),
                               DBL_MAX};
    static_assert(std::size(specials) == 16);
    return value >= 240 ? specials[value - 240] : low + (high - low) * (double(value) - 16.0) / 200.0;
}

QRW_AUDIOMEDIATYPE ScriptedType(Script& script, i64 mostFrames)
{
    QRW_AUDIOMEDIATYPE type = FloatType(script.Pick(kMasks), script.Pick(kRates), 0);
    if (script.Byte() % 8 == 0)
        type.format = script.Pick(kFormats);
    type.startFrame = script.Frames(kMaxClipFrames);
    type.frameCount = script.Frames(mostFrames);
    return type;
}

/// Bytes for a buffer of `type`: none, as many as it needs, or fewer or more.
std::optional<std::size_t> ScriptedCapacity(Script& script, const QRW_AUDIOMEDIATYPE& type)
{
    const std::size_t needed =
        std::size_t(std::clamp(i64{type.frameCount}, i64{0}, kMaxReadFrames)) * BytesPerFrame(type);
    switch (script.Byte() % 4) {
    case 0:
        return std::nullopt;
    case 1:
        return std::size_t(script.Byte()) * 4;
    default:
        return needed;
    }
}

/// A buffer with memory of its own, which owns nothing else, so the module may hold it as long as it likes. A strict
/// host fills it with NaNs, so what the module leaves unwritten shows.
Ref<MemoryBuffer> NewBuffer(Host& host, u32 bytesPerFrame, std::size_t bytes)
{
    bytesPerFrame = std::max(bytesPerFrame, 1u);
    return Make<MemoryBuffer>(host.GetLedger(), host.IsStrict(), bytesPerFrame, i32(bytes / bytesPerFrame));
}

/// A buffer of content for an effect to work on.
Ref<MemoryBuffer> NewContent(Host& host, const QRW_AUDIOMEDIATYPE& type, std::size_t bytes, u8 shape)
{
    const auto buffer = NewBuffer(host, BytesPerFrame(type), bytes);
    Shape(buffer->Floats(), std::max(ChannelCount(type.channelMask), 1), shape);
    return buffer;
}

/// Made before the relay that passes calls on to it.
struct StandInHolder {
    StandIn::Host m_standIn{{.strict = true}};
};

/// The module, started once for many inputs: its start-up builds large tables, which would cost more than an input.
/// The host that it sees passes every call to the stand-in host, but for the synchronisers, which each input switches
/// on or off, and now and then makes one of them answer S_OK with nothing.
class Session final : private StandInHolder, public HostRelay {
public:
    /// Inputs after which the module starts afresh, so that what the host keeps of its errors stays small.
    static constexpr int kInputsPerStart = 1000;

    Session() : HostRelay(m_standIn), m_module(m_standIn)
    {
        for (u32 stage = 0; stage < QRW_STARTUP_STAGES; ++stage)
            if (FAILED(m_module.ExternalLibrary().Initialize(this, stage)))
                Fail("the module did not start");
        if (FAILED(m_standIn.SetCpuFeatures(ProcessorFeatures())))
            Fail("the module refused the processor's features");
        m_liveObjects = ledger().LiveObjects();
        m_references = m_standIn.References();
    }

    ~Session() { m_module.ShutDown(); }

    Ledger& ledger() { return m_standIn.GetLedger(); }
    StandIn::Host& Host() { return m_standIn; }
    LoadedModule& Module() { return m_module; }

    /// For the objects that are made from now on.
    void Synchronize(bool on) { m_synchronize = on; }
    /// The nth synchroniser from now on comes as a null pointer; 0 for none.
    void AnswerNullSynchronizer(int n) { m_nullSynchronizerIn = n; }

    /// Nothing that an input made may outlive it.
    void CheckNothingIsLeft()
    {
        m_nullSynchronizerIn = 0;
        if (ledger().LiveObjects() != m_liveObjects)
            Fail(std::to_string(ledger().LiveObjects() - m_liveObjects) + " host objects outlived the input");
        if (m_standIn.References() != m_references)
            Fail(std::to_string(i32(m_standIn.References() - m_references)) +
                 " references to the host outlived the input");
        if (m_standIn.HeldObjects() != 0)
            Fail(std::to_string(m_standIn.HeldObjects()) + " locks or modifications outlived the input");
    }

    HRESULT QRW_CALL CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out) override
    {
        QRW_RETURN_IF_FAILED(ledger().Admit("CreateObjectSynchronizer"));
        if (m_nullSynchronizerIn > 0 && --m_nullSynchronizerIn == 0) {
            *out = nullptr;
            return S_OK;
        }
        *out = Make<Synchronizer>(ledger(), m_arbiter, m_synchronize).Detach();
        return S_OK;
    }

private:
    Arbiter m_arbiter;
    LoadedModule m_module;
    bool m_synchronize = true;
    int m_nullSynchronizerIn = 0;
    int m_liveObjects = 0;
    u32 m_references = 0;
};

/// A reader of a saved state that misreports sizes: those of records and chunks by one either way, or as 2^31,
/// 2^32 - 1 or none; and what ReadData delivered as more than it was asked for, one fewer, or none. It lies in every
/// nth answer.
class LyingReader final : public HostObject<IQRW_ChunkReader> {
public:
    LyingReader(Ledger& ledger, SavedState state, IQRW_ClassPackage* package, u8 sizeLie, u8 readLie, u8 every)
        : HostObject(ledger), m_honest(Make<ChunkReader>(ledger, std::move(state), package)),
          m_sizeLie(sizeLie % std::size(kSizeLies)), m_readLie(readLie % std::size(kReadLies)), m_every(every % 4 + 1)
    {
    }

    HRESULT QRW_CALL MoveNext() override { return m_honest->MoveNext(); }
    HRESULT QRW_CALL EnterChunk() override { return m_honest->EnterChunk(); }
    HRESULT QRW_CALL LeaveChunk() override { return m_honest->LeaveChunk(); }
    HRESULT QRW_CALL ReadObject(IUnknown** out) override { return m_honest->ReadObject(out); }

    HRESULT QRW_CALL GetCurrentKey(GUID* key, u32* size) override
    {
        const HRESULT result = m_honest->GetCurrentKey(key, size);
        if (SUCCEEDED(result) && size && Lies())
            *size = kSizeLies[m_sizeLie](*size);
        return result;
    }

    HRESULT QRW_CALL ReadData(void* buffer, u32 size, u32* read) override
    {
        const HRESULT result = m_honest->ReadData(buffer, size, read);
        if (SUCCEEDED(result) && read && Lies())
            *read = kReadLies[m_readLie](*read, size);
        return result;
    }

private:
    using SizeLie = u32 (*)(u32 size);
    using ReadLie = u32 (*)(u32 read, u32 asked);
    static constexpr SizeLie kSizeLies[] = {
        [](u32 size) { return size; },   [](u32 size) { return size + 1; }, [](u32 size) { return size - 1; },
        [](u32) { return 0x80000000u; }, [](u32) { return 0xFFFFFFFFu; },   [](u32) { return 0u; },
    };
    static constexpr ReadLie kReadLies[] = {
        [](u32 read, u32) { return read; },   [](u32, u32 asked) { return asked + 1; },
        [](u32, u32) { return 0xFFFFFFFFu; }, [](u32 read, u32) { return read - 1; },
        [](u32, u32) { return 0u; },          [](u32, u32 asked) { return asked * 2 + 8; },
    };

    bool Lies() { return ++m_calls % m_every == 0; }

    const Ref<ChunkReader> m_honest;
    const std::size_t m_sizeLie, m_readLie;
    const u32 m_every;
    u32 m_calls = 0;
};

class World;

/// Null for no object, or one that the catalogue does not know.
const CatalogueClass* ClassOf(IQRW_Interface* object)
{
    QRWCPP_CLASSINFO info{.size = sizeof(info)};
    return object && SUCCEEDED(object->GetClassInfo(&info)) ? FindClass(info.clsid) : nullptr;
}

/// What a listener or a source does when it is called, besides its ordinary answer.
struct Reaction {
    enum Kind : u8 {
        kNothing,
        kFail,
        kCancel,
        kRemoveItself,
        kAddAnother,
        kClearStatus,
        kDisable,
        kSetSetting,
        kAnnounce,
        kCount
    };

    Kind kind = kNothing;
    u8 argument = 0;

    static Reaction From(Script& script)
    {
        const u8 kind = script.Byte();
        return {Kind(kind % kCount), script.Byte()};
    }
};

class ScriptedSink final : public FilterSink {
public:
    ScriptedSink(World& world, Reaction onModify, Reaction onStatus)
        : FilterSink(LedgerOf(world)), m_world(world), m_onModify(onModify), m_onStatus(onStatus)
    {
    }

    HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32 changeMask) override;
    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) override;

private:
    static Ledger& LedgerOf(World& world);
    HRESULT React(const Reaction& reaction, IQRW_Filter* sender, BOOL* cancel);
    HRESULT ReactOnce(const Reaction& reaction, IQRW_Filter* sender, BOOL* cancel);

    World& m_world;
    const Reaction m_onModify, m_onStatus;
    bool m_reacting = false;
    int m_reactionsLeft = 3;
};

/// Everything that one input makes.
class World {
public:
    World(Session& session, bool synchronize) : m_session(session), m_host(session.Host()), m_module(session.Module())
    {
        m_session.Synchronize(synchronize);
        m_source = Make<ClipSource>(m_host, m_clip);
        m_source->Intercept([this](IQRW_ProcessRequest& request, u32 kind) {
            auto answer = Answer(request, kind);
            // While the harness's own fill asks for a negative range, or for more than an entry's buffer holds, a
            // filter that passes that on, as it is or mapped to its source's frames, passes on the harness's fault.
            if (!answer && m_askingAmiss)
                Excuse(kAskedAmiss);
            return answer;
        });
        m_complaintsSeen = ledger().ComplaintCount();
    }

    ~World()
    {
        // Whatever the script left, a host ends every run that it began and lets go of everything.
        ledger().FailCall(0);
        m_source->Intercept(nullptr);
        for (int slot = 0; slot < kSlots; ++slot) {
            if (Ref<IQRW_Filter> filter; m_objects[slot] && SUCCEEDED(filter.Query(*m_objects[slot])))
                for (; m_runs[slot] > 0; --m_runs[slot])
                    filter->EndProcess();
        }
        m_objects = {};
        m_sinks.clear();
        m_source.Reset();
        m_states.clear();
        CheckComplaints();
        m_session.CheckNothingIsLeft();
    }

    Ledger& ledger() { return m_host.GetLedger(); }

    void Play(Script& script)
    {
        for (int steps = 0; steps < kMaxSteps && !script.Done(); ++steps) {
            Take(Step(script.Byte() % u8(Step::kCount)), script);
            CheckComplaints();
            for (int slot = 0; slot < kSlots; ++slot)
                CheckSettings(slot);
        }
    }

    /// While the harness saves and loads a state to compare, listeners leave it as it is.
    bool Checking() const { return m_checking; }

    IQRW_Interface* Object(int slot) const { return m_objects[slot % kSlots].Get(); }

    template <class I>
    Ref<I> As(int slot) const
    {
        Ref<I> wanted;
        if (IQRW_Interface* object = Object(slot))
            wanted.Query(*object);
        return wanted;
    }

    /// A setting of the object's class, chosen and valued by the two bytes (see SettingValue), given by the route
    /// that `how` chooses: SetSettingData, the class's own setter, or SetSettingData with a size that is not the
    /// setting's.
    HRESULT SetSetting(int slot, u8 which, u8 value, u8 how = 0)
    {
        IQRW_Interface* object = Object(slot);
        if (!object)
            return S_FALSE;
        const CatalogueClass* catalogued = ClassOf(object);
        if (!catalogued || catalogued->settings.empty())
            return S_FALSE;
        const CatalogueSetting& setting = catalogued->settings[which % catalogued->settings.size()];
        QRWCPP_SETTINGDATADESC descriptor{};
        QRW_RETURN_IF_FAILED(object->GetSettingDescriptor(&setting.key, &descriptor));
        const double number = SettingValue(descriptor, RangeOf(setting, descriptor), value);
        if (how % 4 == 2)
            return Fuzz::CallTypedSetter(*object, setting.key, number);
        alignas(8) std::array<u8, 16> data{};
        u32 size = 0;
        if (descriptor.type == QRW_SETTINGTYPE_DOUBLE) {
            size = sizeof number;
            std::memcpy(data.data(), &number, size);
        } else {
            const i32 integer = Fuzz::ToInteger(number);
            size = sizeof integer;
            std::memcpy(data.data(), &integer, size);
        }
        if (how % 4 == 3) {
            // None, one byte short or over, the other type's, and more than any.
            const u32 wrongSizes[] = {0, size - 1, size + 1, 12 - size, u32(data.size())};
            size = wrongSizes[(how >> 2) % std::size(wrongSizes)];
        }
        return object->SetSettingData(&setting.key, data.data(), size);
    }

    HRESULT Announce(u32 changeMask) { return m_source->Announce(changeMask); }

    void AddSink(int slot, Reaction onModify, Reaction onStatus)
    {
        const auto sink = Make<ScriptedSink>(*this, onModify, onStatus);
        if (const auto filter = As<IQRW_Filter>(slot); filter && SUCCEEDED(filter->AddNotify(sink.Get())))
            m_sinks.push_back(sink);
    }

private:
    static constexpr std::string_view kAskedAmiss =
        "a source was asked for a negative range, or for more than the entry's buffer holds";
    static constexpr std::string_view kAnsweredElsewhere = "a result came in another buffer than its entry's";

    /// The next complaint of this text, in this step, is the harness's own doing.
    void Excuse(std::string_view complaint) { m_excused.emplace_back(complaint); }
    /// Fails on a complaint that is not excused, and forgets the excuses.
    void CheckComplaints();
    /// Every setting that can be read is finite and inside its range.
    void CheckSettings(int slot);
    /// Saves the object, loads that and saves again: the two must be the same.
    void RoundTrip(int slot, const char* after);

    void Take(Step step, Script& script);
    void Create(int slot, Script& script);
    void Wire(int slot, Script& script);
    void Load(int slot, Script& script);
    /// Decodes bytes into a state, which a lying reader gives the object.
    void LoadBytes(int slot, Script& script);
    void PropertyList(int slot, Script& script);
    void Fill(int slot, Script& script);
    void Read(int slot, Script& script);
    void Blend(int slot, Script& script);
    void Apply(int slot, Script& script);
    /// Modifications, user data, names, an effect's listeners, inputs and a setting's auxiliary data.
    void Misc(int slot, Script& script);
    std::optional<HRESULT> Answer(IQRW_ProcessRequest& request, u32 kind);
    std::optional<HRESULT> AnswerMisfit(IQRW_ProcessRequest& request, Script& answer);

    IQRW_Filter* Target(u8 choice) const
    {
        if (choice % 5 == 0)
            return nullptr;
        if (choice % 5 == 1)
            return m_source.Get();
        const auto filter = As<IQRW_Filter>(choice % 5 - 2);
        return filter.Get();
    }

    QRW_CONTENTKEY Key(u8 choice) const
    {
        QRW_CONTENTKEY key = kAudioContent;
        if (choice & 1)
            key.Mode = 0;
        if (choice & 2)
            key.Flags = 0;
        key.Tag = (choice >> 2) & 3;
        return key;
    }

    Session& m_session;
    Host& m_host;
    LoadedModule& m_module;
    std::shared_ptr<MemoryClip> m_clip = std::make_shared<MemoryClip>(std::vector<float>(2000, 0.25f));
    Ref<ClipSource> m_source;
    std::array<Ref<IQRW_Interface>, kSlots> m_objects;
    std::array<int, kSlots> m_runs{};
    std::vector<Ref<ScriptedSink>> m_sinks;
    std::vector<SavedState> m_states;
    /// What the source does with the requests to come, one each, and then it serves them plainly.
    std::deque<std::vector<u8>> m_answers;
    /// Whether the fill that the harness is making asks for what no source can give.
    bool m_askingAmiss = false;
    std::size_t m_complaintsSeen = 0;
    std::vector<std::string_view> m_excused;
    bool m_checking = false;
};

Ledger& ScriptedSink::LedgerOf(World& world)
{
    return world.ledger();
}

HRESULT ScriptedSink::OnModify(IQRW_Filter* sender, u32 changeMask)
{
    QRW_RETURN_IF_FAILED(FilterSink::OnModify(sender, changeMask));
    return React(m_onModify, sender, nullptr);
}

HRESULT ScriptedSink::OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel)
{
    QRW_RETURN_IF_FAILED(FilterSink::OnStatus(sender, text, length, kind, cancel));
    return React(m_onStatus, sender, cancel);
}

HRESULT ScriptedSink::React(const Reaction& reaction, IQRW_Filter* sender, BOOL* cancel)
{
    // A listener that clears the status from every status, or announces a change at every change, never ends: that
    // would be the host's own fault. While the harness checks a state, nobody changes it.
    if (m_reacting || m_reactionsLeft == 0 || m_world.Checking())
        return S_OK;
    --m_reactionsLeft;
    m_reacting = true;
    const HRESULT result = ReactOnce(reaction, sender, cancel);
    m_reacting = false;
    return result;
}

HRESULT ScriptedSink::ReactOnce(const Reaction& reaction, IQRW_Filter* sender, BOOL* cancel)
{
    switch (reaction.kind) {
    case Reaction::kNothing:
    case Reaction::kCount:
        return S_OK;
    case Reaction::kFail:
        return E_FAIL;
    case Reaction::kCancel:
        if (cancel)
            *cancel = TRUE;
        return S_OK;
    case Reaction::kRemoveItself:
        return sender->RemoveNotify(this);
    case Reaction::kAddAnother:
        m_world.AddSink(reaction.argument, {}, {});
        return S_OK;
    case Reaction::kClearStatus: {
        Ref<IQRW_DebugSynchronizedObject> debug;
        if (SUCCEEDED(debug.Query(*sender)))
            return debug->ClearStatus();
        return S_OK;
    }
    case Reaction::kDisable: {
        if (const auto filter = m_world.As<IQRW_Filter_Effect>(reaction.argument))
            return filter->SetEnabled(FALSE);
        return S_OK;
    }
    case Reaction::kSetSetting:
        return m_world.SetSetting(reaction.argument, reaction.argument >> 2, reaction.argument * 7);
    case Reaction::kAnnounce:
        return m_world.Announce(reaction.argument);
    }
    return S_OK;
}

void World::CheckComplaints()
{
    if (const std::size_t count = ledger().ComplaintCount(); count != m_complaintsSeen) {
        const auto complaints = ledger().Complaints();
        for (std::size_t i = m_complaintsSeen; i < count; ++i) {
            const auto excuse = std::ranges::find(m_excused, complaints[i]);
            if (excuse == m_excused.end())
                Fail("the host complains: " + complaints[i]);
            m_excused.erase(excuse);
        }
        m_complaintsSeen = count;
    }
    m_excused.clear();
}

void World::CheckSettings(int slot)
{
    IQRW_Interface* object = Object(slot);
    const CatalogueClass* catalogued = ClassOf(object);
    if (!catalogued)
        return;
    for (const CatalogueSetting& setting : catalogued->settings) {
        QRWCPP_SETTINGDATADESC descriptor{};
        alignas(8) std::array<u8, 16> data{};
        u32 size = 0;
        if (setting.writeOnly || FAILED(object->GetSettingDescriptor(&setting.key, &descriptor)) ||
            FAILED(object->GetSettingData(&setting.key, data.data(), u32(data.size()), &size)))
            continue;
        double number = 0;
        if (descriptor.type == QRW_SETTINGTYPE_DOUBLE && size == sizeof(double))
            std::memcpy(&number, data.data(), sizeof number);
        else if (size == sizeof(i32) && descriptor.type != QRW_SETTINGTYPE_OBJECT)
            number = *reinterpret_cast<const i32*>(data.data());
        else
            continue;
        const auto range = setting.storesAnyValue ? std::nullopt : RangeOf(setting, descriptor);
        if (!std::isfinite(number) || (range && (number < range->minimum || number > range->maximum)) ||
            (setting.aboveZero && number <= 0))
            Fail(std::string(catalogued->name) + "'s " + std::string(setting.name) + " reads back " +
                 std::to_string(number) +
                 (range ? ", outside " + std::to_string(range->minimum) + " to " + std::to_string(range->maximum)
                        : std::string()));
    }
}

void World::RoundTrip(int slot, const char* after)
{
    const auto object = As<IQRW_Persistent>(slot);
    if (!object)
        return;
    // A call that is made to fail in the middle would leave a part of the state unread, which is no fault.
    const std::string failedBefore = ledger().FailedCall();
    m_checking = true;
    SavedState first, second;
    const bool done = SUCCEEDED(SaveState(ledger(), *object, first)) &&
                      SUCCEEDED(LoadState(ledger(), *object, first, m_host.Package().Get())) &&
                      SUCCEEDED(SaveState(ledger(), *object, second));
    m_checking = false;
    if (done && ledger().FailedCall() == failedBefore && first != second)
        Fail(std::string("a state saved ") + after + " reads back as another: " + std::to_string(first.size()) +
             " entries, then " + std::to_string(second.size()));
}

void World::Take(Step step, Script& script)
{
    const int slot = script.Byte() % kSlots;
    switch (step) {
    case Step::kCreate:
        return Create(slot, script);
    case Step::kWire:
        return Wire(slot, script);
    case Step::kSetting: {
        const u8 which = script.Byte();
        const u8 value = script.Byte();
        SetSetting(slot, which, value, script.Byte());
        return;
    }
    case Step::kRawSetting: {
        const auto object = Object(slot);
        const CatalogueClass* catalogued = ClassOf(object);
        const u8 which = script.Byte();
        std::array<u8, 16> data{};
        const std::size_t size = script.Byte() % (data.size() + 1);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = script.Byte();
        if (catalogued && !catalogued->settings.empty()) {
            const GUID& key =
                which == 0xFF ? SETTING_Filter_Enabled : catalogued->settings[which % catalogued->settings.size()].key;
            object->SetSettingData(&key, data.data(), u32(size));
            object->GetSettingData(&key, data.data(), u32(script.Byte() % (data.size() + 1)), nullptr);
        }
        return;
    }
    case Step::kEnable:
        if (const auto filter = As<IQRW_Filter_Effect>(slot)) {
            const u8 how = script.Byte();
            if (how % 3 == 2)
                filter->SetDefaults();
            else
                filter->SetEnabled(how % 3);
        }
        return;
    case Step::kSave:
        if (const auto object = As<IQRW_Persistent>(slot)) {
            SavedState state;
            if (SUCCEEDED(SaveState(ledger(), *object, state)) && m_states.size() < 8)
                m_states.push_back(std::move(state));
        }
        return;
    case Step::kLoad:
        return Load(slot, script);
    case Step::kBegin:
        if (const auto filter = As<IQRW_Filter>(slot); filter && SUCCEEDED(filter->BeginProcess()))
            ++m_runs[slot];
        return;
    case Step::kEnd:
        if (const auto filter = As<IQRW_Filter>(slot); filter && SUCCEEDED(filter->EndProcess()))
            m_runs[slot] = std::max(m_runs[slot] - 1, 0);
        return;
    case Step::kNegotiate:
        if (const auto filter = As<IQRW_Filter>(slot)) {
            const auto request = Make<ProcessRequest>(ledger());
            const QRW_CONTENTKEY key = Key(script.Byte());
            request->SetDescriptor(&key);
            filter->Process(request.Get(), QRW_REQUEST_NEGOTIATE);
        }
        return;
    case Step::kFill:
        return Fill(slot, script);
    case Step::kRead:
        return Read(slot, script);
    case Step::kClip: {
        const u32 mask = script.Pick(kMasks);
        const i32 rate = script.Pick(kRates);
        const int channels = ChannelCount(mask);
        const i64 frames = channels == 0 ? 0 : std::clamp<i64>(script.Frames(kMaxClipFrames), 0, kMaxClipFrames);
        std::vector<float> samples(std::size_t(frames * channels));
        Shape(samples, channels, script.Byte());
        const auto clip = std::make_shared<MemoryClip>(std::move(samples), mask, rate);
        m_source->SetClip(clip, slot);
        const u8 offer = script.Byte();
        if (offer % 4 == 1)
            m_source->Offer({});
        else if (offer % 4 == 2)
            m_source->Offer({ScriptedType(script, kMaxClipFrames), clip->Type()});
        else if (offer % 4 == 3)
            m_source->Offer({ScriptedType(script, kMaxClipFrames)});
        // Pieces of no frames make every answer empty; a negative size would be the host's own fault.
        m_source->AnswerInPiecesOf(script.Byte() == 0 ? INT32_MAX : std::max<i64>(script.Frames(kMaxClipFrames), 0));
        return;
    }
    case Step::kSourceAnswer: {
        std::vector<u8> answer(12);
        for (u8& byte : answer)
            byte = script.Byte();
        if (m_answers.size() < 16)
            m_answers.push_back(std::move(answer));
        return;
    }
    case Step::kListen: {
        const Reaction onModify = Reaction::From(script);
        const Reaction onStatus = Reaction::From(script);
        AddSink(slot, onModify, onStatus);
        return;
    }
    case Step::kUnlisten:
        if (const auto filter = As<IQRW_Filter>(slot); filter && !m_sinks.empty()) {
            const auto& sink = m_sinks[script.Byte() % m_sinks.size()];
            filter->RemoveNotify(sink.Get());
        }
        return;
    case Step::kAnalyze: {
        IQRW_Interface* object = Object(slot);
        const CatalogueClass* catalogued = ClassOf(object);
        const u8 how = script.Byte();
        if (!catalogued || !catalogued->analysis)
            return;
        if (how & 0x80) {
            const auto sink = Make<ProgressSink>(ledger());
            catalogued->analysis->setProgressSink(*object, how & 0x40 ? nullptr : sink.Get());
        }
        catalogued->analysis->analyze(*object, Key(how));
        return;
    }
    case Step::kBlend:
        return Blend(slot, script);
    case Step::kApply:
        return Apply(slot, script);
    case Step::kFailCall: {
        const u8 n = script.Byte();
        if (n & 0x80)
            m_session.AnswerNullSynchronizer(n & 0x7F);
        else if (n & 0x40)
            ledger().FailCall(script.Pick(kFallibleCalls), n & 0x3F);
        else
            ledger().FailCall(n);
        return;
    }
    case Step::kRelease:
        m_objects[slot].Reset();
        m_runs[slot] = 0;
        return;
    case Step::kMisc:
        return Misc(slot, script);
    case Step::kStateBytes:
        return LoadBytes(slot, script);
    case Step::kPropertyList:
        return PropertyList(slot, script);
    case Step::kCount:
        return;
    }
}

void World::Misc(int slot, Script& script)
{
    IQRW_Interface* object = Object(slot);
    const u8 what = script.Byte();
    const u8 argument = script.Byte();
    if (!object)
        return;
    const GUID key{.data1 = argument, .data4 = {script.Byte()}};
    std::array<u8, 24> data{};
    const std::size_t size = std::min<std::size_t>(script.Byte(), data.size());
    switch (what % 6) {
    case 0:
        // Several changes under one announcement, or an end with no beginning.
        if (argument & 1)
            object->BeginModify();
        SetSetting(slot, argument >> 1, script.Byte());
        object->EndModify();
        return;
    case 1:
        if (const auto persistent = As<IQRW_Persistent>(slot)) {
            persistent->SetUserData(&key, data.data(), u32(size));
            u32 needed = 0;
            persistent->GetUserData(&key, data.data(), u32(script.Byte() % (data.size() + 1)), &needed);
            GUID listed{};
            persistent->GetUserDataKey(script.Byte() % 4, &listed);
        }
        return;
    case 2:
        if (const auto filter = As<IQRW_Filter>(slot)) {
            std::array<QRW_CHAR, QRW_NAME_CAPACITY + 8> name{};
            std::fill_n(name.begin(), std::min<std::size_t>(argument, name.size() - 1), u'n');
            filter->SetName(name.data());
            filter->GetName(name.data());
        }
        return;
    case 3:
        if (const auto effect = As<IQRW_Effect>(slot)) {
            const auto sink = Make<EffectSink>(ledger());
            if (SUCCEEDED(effect->AddNotify(sink.Get()))) {
                SetSetting(slot, argument, script.Byte());
                if (argument & 1)
                    effect->RemoveNotify(sink.Get());
            }
        }
        return;
    case 4:
        if (const auto filter = As<IQRW_Filter>(slot)) {
            Ref<IQRW_Filter> input;
            filter->GetInputObject(argument, input.Put());
        }
        return;
    default:
        if (const CatalogueClass* catalogued = ClassOf(object); catalogued && !catalogued->settings.empty()) {
            const GUID& setting = catalogued->settings[argument % catalogued->settings.size()].key;
            // The answer's type is the setting's own; this holds any.
            alignas(8) std::array<u8, 64> result{};
            object->GetSettingAuxData(&setting, data.data(), u32(size), result.data());
        }
        return;
    }
}

void World::Create(int slot, Script& script)
{
    const auto classes = Catalogue();
    const CatalogueClass& chosen = classes[script.Byte() % classes.size()];
    m_objects[slot].Reset();
    m_runs[slot] = 0;
    m_module.Create(chosen.clsid, m_objects[slot]);
}

void World::Wire(int slot, Script& script)
{
    const auto filter = As<IQRW_Filter>(slot);
    const u8 index = script.Byte();
    IQRW_Filter* input = Target(script.Byte());
    if (!filter)
        return;
    if (index == 0xFF)
        filter->ClearInputObjects();
    else
        filter->SetInputObject(index % (QRW_MAX_INPUTS + 2), input);
}

void World::Load(int slot, Script& script)
{
    const auto object = As<IQRW_Persistent>(slot);
    if (!object || m_states.empty())
        return;
    SavedState state = m_states[script.Byte() % m_states.size()];
    // A few changes to the tree, each somewhere on its top level or in the chunk that opens it.
    for (int changes = script.Byte() % 6; changes > 0; --changes) {
        const u8 what = script.Byte();
        SavedState& level =
            !state.empty() && !state.front().entries.empty() && (what & 0x80) ? state.front().entries : state;
        if (level.empty())
            break;
        SavedEntry& entry = level[script.Byte() % level.size()];
        switch (what % 10) {
        case 0:
            if (!entry.data.empty())
                entry.data[script.Byte() % entry.data.size()] ^= script.Byte() | 1;
            break;
        case 1:
            entry.data.resize(script.Byte() % 12);
            break;
        case 2:
            level.erase(level.begin() + (&entry - level.data()));
            break;
        case 3:
            level.push_back(entry);
            break;
        case 4:
            entry.key = level[script.Byte() % level.size()].key;
            break;
        case 5:
            entry.kind = SavedEntry::Kind(script.Byte() % 3 + 1);
            break;
        case 6:
            entry.key.data1 ^= script.Byte();
            break;
        case 7:
            std::swap(entry, level.front());
            break;
        case 8:
            // A record one byte shorter or longer than the setting that it binds to.
            entry.data.resize(script.Byte() & 1 ? entry.data.size() + 1
                                                : std::max<std::size_t>(entry.data.size(), 1) - 1);
            break;
        case 9:
            entry.data.resize(entry.data.size() * 2 + 1, script.Byte());
            break;
        }
    }
    LoadState(ledger(), *object, state, m_host.Package().Get());
    RoundTrip(slot, "after a changed one was loaded");
}

namespace {

/// Where an encoded state keeps its counts and its records' sizes.
std::vector<std::size_t> SizeFields(std::span<const u8> bytes)
{
    std::vector<std::size_t> fields;
    std::size_t at = 8;
    const auto word = [&](std::size_t offset) {
        u32 value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof value);
        return value;
    };
    // The levels still open, each with the entries that it has left.
    std::vector<u32> left;
    while (at + 4 <= bytes.size()) {
        if (left.empty() || left.back() == 0) {
            if (!left.empty()) {
                left.pop_back();
                continue;
            }
            fields.push_back(at);
            left.push_back(word(at));
            at += 4;
            continue;
        }
        --left.back();
        const u8 kind = bytes[at];
        at += 17;
        if (at + 4 > bytes.size())
            break;
        fields.push_back(at);
        if (kind == u8(SavedEntry::Kind::Record)) {
            at += 4 + std::size_t(word(at));
        } else {
            left.push_back(word(at));
            at += 4;
        }
    }
    return fields;
}

} // namespace

void World::LoadBytes(int slot, Script& script)
{
    const auto object = As<IQRW_Persistent>(slot);
    const u8 how = script.Byte();
    std::vector<u8> bytes;
    if ((how & 1) && !m_states.empty()) {
        // A state that the module wrote, encoded, with a few of its counts and sizes changed, or cut short.
        try {
            bytes = EncodeState(m_states[script.Byte() % m_states.size()]);
        } catch (const BadState&) {
            return;
        }
        const std::vector<std::size_t> fields = SizeFields(bytes);
        for (int edits = script.Byte() % 4; edits > 0 && !fields.empty(); --edits) {
            const std::size_t at = fields[script.Byte() % fields.size()];
            const u8 what = script.Byte();
            if (at + 4 > bytes.size())
                continue;
            u32 value = 0;
            std::memcpy(&value, &bytes[at], sizeof value);
            const u32 values[] = {value + 1, value - 1, 0, 0x80000000u, 0xFFFFFFFFu, 0x7FFFFFFFu, value * 2, 1u << 16};
            value = values[what % std::size(values)];
            std::memcpy(&bytes[at], &value, sizeof value);
            if (what & 0x80)
                bytes.resize(at + (what & 0x3F));
        }
    } else {
        bytes = {'Q', 'R', 'W', 'S', u8(kStateVersion), 0, 0, 0};
        for (int n = script.Byte(); n > 0 && !script.Done(); --n)
            bytes.push_back(script.Byte());
    }
    const u8 sizeLie = script.Byte(), readLie = script.Byte(), every = script.Byte();
    SavedState state;
    try {
        state = DecodeState(bytes);
    } catch (const BadState&) {
        return;
    }
    if (!object)
        return;
    object->Load(Make<LyingReader>(ledger(), std::move(state), m_host.Package().Get(), sizeLie, readLie, every).Get());
    RoundTrip(slot, "after a decoded one was loaded");
}

void World::PropertyList(int slot, Script& script)
{
    const u8 what = script.Byte();
    const i32 number = i32(script.Word());
    const auto list = As<IQRW_SettingProperty_Setting_PropertyList>(slot);
    if (!list)
        return;
    switch (what % 6) {
    case 0:
        if (SUCCEEDED(list->SetValue(number)) && list->GetValue() != number)
            Fail("the property list's value reads back as another");
        return;
    case 1: {
        std::array<QRW_CHAR, QRW_NAME_CAPACITY> name{};
        if (SUCCEEDED(list->GetName(name.data())) && std::ranges::find(name, QRW_CHAR{}) == name.end())
            Fail("the property list's name fills its room with no end");
        // Exactly the room that the call is told of, so a write past it is seen.
        const i32 capacity = number % 40;
        std::vector<QRW_CHAR> text(std::size_t(std::max(capacity, 0)));
        i32 length = 0;
        list->GetText(what & 8 ? nullptr : text.data(), capacity, what & 16 ? nullptr : &length);
        return;
    }
    case 2: {
        BOOL flag = FALSE;
        list->GetEnabled(what & 8 ? nullptr : &flag);
        list->GetReadOnly(what & 8 ? nullptr : &flag);
        list->GetStatus();
        list->GetCount();
        Ref<IQRW_SettingProperty> item;
        list->GetItem(number, what & 16 ? nullptr : item.Put());
        return;
    }
    case 3:
        list->InvokeAction(number & 1);
        list->MoveItem(number, what & 8 ? nullptr : list.Get(), number >> 8, what & 16);
        return;
    case 4: {
        const auto sink = Make<ChangeSink<IQRW_SettingPropertyNotify, IQRW_SettingProperty>>(ledger());
        if (SUCCEEDED(list->AddNotify(sink.Get()))) {
            list->SetValue(number);
            if (what & 8)
                list->RemoveNotify(sink.Get());
        }
        return;
    }
    default:
        // An end with no beginning is refused; a beginning always has its end here.
        if (what & 8)
            list->BeginSettingModify();
        list->EndSettingModify();
        return;
    }
}

void World::Fill(int slot, Script& script)
{
    const auto filter = As<IQRW_Filter>(slot);
    if (!filter)
        return;
    const auto request = Make<ProcessRequest>(ledger());
    request->SetAssociatedObject(Make<AssociatedObject>(ledger()).Get());
    const QRW_CONTENTKEY key = Key(script.Byte());
    request->SetDescriptor(&key);
    bool askingAmiss = false;
    for (int entries = script.Byte() % 4; entries > 0; --entries) {
        const QRW_AUDIOMEDIATYPE type = ScriptedType(script, kMaxReadFrames);
        const auto capacity = ScriptedCapacity(script, type);
        const auto buffer = capacity ? NewBuffer(m_host, BytesPerFrame(type), *capacity) : nullptr;
        request->AddEntry(&type, buffer.Get());
        askingAmiss |= type.startFrame < 0 || type.frameCount < 0 || (buffer && !CanHold(*buffer, type));
    }
    m_askingAmiss = askingAmiss;
    const HRESULT filled = filter->Process(request.Get(), QRW_REQUEST_FILL | (script.Byte() & 0x0F));
    m_askingAmiss = false;
    const QRW_AUDIOMEDIATYPE* type = nullptr;
    Ref<IQRW_MemoryBuffer> buffer;
    if (filled == S_OK && SUCCEEDED(request->GetResult(&type, buffer.Put())) && type)
        CheckFinite(FramesIn(buffer.Get(), *type), "a fill's result");
}

void World::Read(int slot, Script& script)
{
    const auto filter = As<IQRW_Filter>(slot);
    const u8 how = script.Byte();
    const i32 blockFrames = i32(std::clamp<i64>(script.Frames(8192), 1, 8192));
    const i64 start = script.Frames(kMaxClipFrames);
    if (!filter)
        return;
    Reader reader(m_host, *filter, {.blockFrames = blockFrames, .entryBuffer = (how & 1) != 0, .key = Key(how >> 1)});
    if (FAILED(reader.Negotiate()))
        return;
    const int channels = ChannelCount(reader.Type().channelMask);
    const i64 frames = std::min(i64{reader.Type().frameCount}, kMaxReadFrames);
    if (channels == 0 || frames <= 0 || channels * frames > 4 * kMaxReadFrames)
        return;
    std::vector<float> samples(std::size_t(channels * frames));
    reader.Seek(std::max<i64>(start, 0));
    if (SUCCEEDED(reader.Read(samples)))
        CheckFinite(samples, "a read");
}

void World::Blend(int slot, Script& script)
{
    const auto effect = As<IQRW_Effect_WaveBlendEffect>(slot);
    const double startPos = double(std::int8_t(script.Byte())) / 64, endPos = double(std::int8_t(script.Byte())) / 64;
    QRW_AUDIOMEDIATYPE types[3];
    Ref<MemoryBuffer> buffers[3];
    for (int i = 0; i < 3; ++i) {
        types[i] = ScriptedType(script, kMaxReadFrames);
        const u8 alias = script.Byte();
        if (i > 0 && alias % 4 == 3) {
            buffers[i] = buffers[alias % i];
            continue;
        }
        if (const auto capacity = ScriptedCapacity(script, types[i]))
            buffers[i] = NewContent(m_host, types[i], *capacity, script.Byte());
    }
    if (!effect)
        return;
    u32 inputs = 0;
    effect->GetRequiredInputs(startPos, endPos, 0, 0, &inputs);
    if (effect->Blend(startPos, endPos, &types[0], &types[1], &types[2], buffers[0].Get(), buffers[1].Get(),
                      buffers[2].Get()) == S_OK)
        CheckFinite(FramesIn(buffers[2].Get(), types[2]), "a blend");
}

void World::Apply(int slot, Script& script)
{
    const auto effect = As<IQRW_Effect_WaveEffect>(slot);
    const QRW_AUDIOMEDIATYPE type = ScriptedType(script, kMaxReadFrames);
    const auto capacity = ScriptedCapacity(script, type);
    const u8 shape = script.Byte();
    if (!effect)
        return;
    const auto buffer = capacity ? NewContent(m_host, type, *capacity, shape) : nullptr;
    BOOL accepted = FALSE;
    QRW_AUDIOMEDIATYPE out{};
    effect->QueryOutputFormat(&type, &accepted, &out);
    if (!effect->IsBypassed() && effect->Process(&type, buffer.Get()) == S_OK)
        CheckFinite(FramesIn(buffer.Get(), type), "an effect's block");
}

/// The source's answer to one request, as the next scripted answer says; nothing leaves it to the source.
std::optional<HRESULT> World::Answer(IQRW_ProcessRequest& request, u32 kind)
{
    // An answer for fills only lets the negotiations before it pass.
    if (m_answers.empty() || ((m_answers.front()[0] & 8) && (kind & QRW_REQUEST_KIND_MASK) != QRW_REQUEST_FILL))
        return std::nullopt;
    const std::vector<u8> bytes = std::move(m_answers.front());
    m_answers.pop_front();
    Script answer(bytes);
    const u8 what = answer.Byte();
    switch (what % 8) {
    case 0:
        return std::nullopt;
    case 1:
        return answer.Pick(kFailures);
    case 2: {
        // Done, with nothing: no result at all, or a result of no frames.
        if (answer.Byte() & 1)
            return S_OK;
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        if (FAILED(request.GetEntryType(0, &type)))
            return S_OK;
        QRW_AUDIOMEDIATYPE empty = BlockOf(*type, type->startFrame, 0);
        request.SetResult(&empty, nullptr);
        return S_OK;
    }
    case 3:
        if ((kind & QRW_REQUEST_KIND_MASK) == QRW_REQUEST_FILL)
            return AnswerMisfit(request, answer);
        {
            request.ClearEntries();
            for (int types = answer.Byte() % 3; types > 0; --types) {
                const QRW_AUDIOMEDIATYPE type = ScriptedType(answer, INT32_MAX);
                request.AddEntry(&type, nullptr);
            }
            return S_OK;
        }
    case 4:
        Announce(answer.Byte());
        return std::nullopt;
    case 5: {
        const u8 slot = answer.Byte();
        const u8 which = answer.Byte();
        SetSetting(slot, which, answer.Byte());
        return std::nullopt;
    }
    case 6: {
        BOOL cancel = FALSE;
        m_source->SendStatus(u"busy", &cancel);
        return cancel ? QRW_E_CANCELLED : std::optional<HRESULT>();
    }
    default:
        if (const auto filter = As<IQRW_Filter>(answer.Byte()))
            filter->SetInputObject(answer.Byte() % 2, Target(answer.Byte()));
        return std::nullopt;
    }
}

/// A result that need not fit what was asked for: another layout, rate, start or length, in a buffer of any size.
std::optional<HRESULT> World::AnswerMisfit(IQRW_ProcessRequest& request, Script& answer)
{
    const QRW_AUDIOMEDIATYPE* asked = nullptr;
    Ref<IQRW_MemoryBuffer> entryBuffer;
    if (FAILED(request.GetEntry(0, &asked, entryBuffer.Put())))
        return std::nullopt;
    QRW_AUDIOMEDIATYPE type = *asked;
    const u8 change = answer.Byte();
    if (change & 1)
        type.channelMask = answer.Pick(kMasks);
    if (change & 2)
        type.sampleRate = answer.Pick(kRates);
    if (change & 4)
        type.startFrame += std::int8_t(answer.Byte());
    if (change & 8)
        type.frameCount = answer.Frames(INT32_MAX);
    if (change & 16)
        type.format = answer.Pick(kFormats);
    Ref<IQRW_MemoryBuffer> buffer = entryBuffer;
    if (buffer && (change & 32))
        Excuse(kAnsweredElsewhere);
    if (!buffer || (change & 32)) {
        const std::size_t frames = std::size_t(std::clamp(i64{type.frameCount}, i64{0}, kMaxReadFrames));
        buffer = NewBuffer(m_host, BytesPerFrame(type), change & 64 ? answer.Byte() * 4u : frames * BytesPerFrame(type))
                     .Get();
    }
    std::ranges::fill(AsHostBuffer(buffer.Get())->Floats(), 0.125f);
    request.SetResult(&type, buffer.Get());
    return S_OK;
}

/// Kept open for the whole run: libFuzzer reads the module's counters, which must not go away with a session.
std::unique_ptr<Platform::Library> g_pinnedModule;
std::unique_ptr<Session> g_session;
int g_inputs = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_pinnedModule = std::make_unique<Platform::Library>(LoadedModule::DefaultPath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size)
{
    if (g_inputs++ % Session::kInputsPerStart == 0) {
        g_session.reset();
        g_session = std::make_unique<Session>();
    }
    Script script({data, size});
    World world(*g_session, (script.Byte() & 1) == 0);
    world.Play(script);
    return 0;
}
