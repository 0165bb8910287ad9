// A host that does whatever its input bytes say: the libFuzzer entry. Each input plays a script of host calls on up to
// three objects and one source, then releases everything. A crash, a sanitizer report, a hang (libFuzzer's -timeout),
// or a host object, reference, lock or modification that outlives the input is a finding.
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
#include "tests/support/HostRelay.h"

#include <array>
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
/// Enough for every kernel to reach its steady state, and few enough to keep an input fast.
constexpr i64 kMaxClipFrames = 12000;
constexpr i64 kMaxReadFrames = 16000;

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

/// A buffer with memory of its own, which owns nothing else, so the module may hold it as long as it likes.
Ref<MemoryBuffer> NewBuffer(Host& host, u32 bytesPerFrame, std::size_t bytes)
{
    bytesPerFrame = std::max(bytesPerFrame, 1u);
    return Make<MemoryBuffer>(host.GetLedger(), host.IsStrict(), bytesPerFrame, i32(bytes / bytesPerFrame));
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

    [[noreturn]] static void Fail(const std::string& why)
    {
        std::fprintf(stderr, "%s\n", why.c_str());
        std::abort();
    }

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
        m_source->Intercept([this](IQRW_ProcessRequest& request, u32 kind) { return Answer(request, kind); });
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
        m_session.CheckNothingIsLeft();
    }

    Ledger& ledger() { return m_host.GetLedger(); }

    void Play(Script& script)
    {
        for (int steps = 0; steps < kMaxSteps && !script.Done(); ++steps)
            Take(Step(script.Byte() % u8(Step::kCount)), script);
    }

    IQRW_Interface* Object(int slot) const { return m_objects[slot % kSlots].Get(); }

    template <class I>
    Ref<I> As(int slot) const
    {
        Ref<I> wanted;
        if (IQRW_Interface* object = Object(slot))
            wanted.Query(*object);
        return wanted;
    }

    /// A setting of the object's class, chosen and valued by the two bytes.
    HRESULT SetSetting(int slot, u8 which, u8 value)
    {
        IQRW_Interface* object = Object(slot);
        if (!object)
            return S_FALSE;
        const CatalogueClass* catalogued = ClassOf(object);
        if (!catalogued || catalogued->settings.empty())
            return S_FALSE;
        const GUID& key = catalogued->settings[which % catalogued->settings.size()].key;
        QRWCPP_SETTINGDATADESC descriptor{};
        QRW_RETURN_IF_FAILED(object->GetSettingDescriptor(&key, &descriptor));
        // Below, at and above the range, and a few points inside it.
        const double low =
            descriptor.type == QRW_SETTINGTYPE_DOUBLE ? descriptor.minimum.real : double(descriptor.minimum.integer);
        const double high =
            descriptor.type == QRW_SETTINGTYPE_DOUBLE ? descriptor.maximum.real : double(descriptor.maximum.integer);
        const double span = descriptor.hasRange ? high - low : 100.0;
        const double number = (descriptor.hasRange ? low : 0.0) + span * (double(value) - 16.0) / 200.0;
        if (descriptor.type == QRW_SETTINGTYPE_DOUBLE) {
            const double values[] = {number, NAN, INFINITY, -INFINITY, 1e300, -0.0};
            const double chosen = value >= 250 ? values[value - 250] : number;
            return object->SetSettingData(&key, &chosen, sizeof chosen);
        }
        const i32 chosen = value == 255 ? INT32_MIN : value == 254 ? INT32_MAX : i32(std::lround(number));
        return object->SetSettingData(&key, &chosen, sizeof chosen);
    }

    HRESULT Announce(u32 changeMask) { return m_source->Announce(changeMask); }

    void AddSink(int slot, Reaction onModify, Reaction onStatus)
    {
        const auto sink = Make<ScriptedSink>(*this, onModify, onStatus);
        if (const auto filter = As<IQRW_Filter>(slot); filter && SUCCEEDED(filter->AddNotify(sink.Get())))
            m_sinks.push_back(sink);
    }

private:
    void Take(Step step, Script& script);
    void Create(int slot, Script& script);
    void Wire(int slot, Script& script);
    void Load(int slot, Script& script);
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
    // would be the host's own fault.
    if (m_reacting || m_reactionsLeft == 0)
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
        SetSetting(slot, which, script.Byte());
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
        const u8 shape = script.Byte();
        std::vector<float> samples(std::size_t(frames * channels));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = shape == 0 ? 0.0f : float(std::sin(double(i) * shape / 97.0) * (shape & 0x80 ? 1.5 : 0.5));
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
        switch (what % 8) {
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
        }
    }
    LoadState(ledger(), *object, state, m_host.Package().Get());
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
    for (int entries = script.Byte() % 4; entries > 0; --entries) {
        const QRW_AUDIOMEDIATYPE type = ScriptedType(script, kMaxReadFrames);
        const auto capacity = ScriptedCapacity(script, type);
        const auto buffer = capacity ? NewBuffer(m_host, BytesPerFrame(type), *capacity) : nullptr;
        request->AddEntry(&type, buffer.Get());
    }
    filter->Process(request.Get(), QRW_REQUEST_FILL | (script.Byte() & 0x0F));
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
    reader.Read(samples);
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
            buffers[i] = NewBuffer(m_host, BytesPerFrame(types[i]), *capacity);
    }
    if (!effect)
        return;
    u32 inputs = 0;
    effect->GetRequiredInputs(startPos, endPos, 0, 0, &inputs);
    effect->Blend(startPos, endPos, &types[0], &types[1], &types[2], buffers[0].Get(), buffers[1].Get(),
                  buffers[2].Get());
}

void World::Apply(int slot, Script& script)
{
    const auto effect = As<IQRW_Effect_WaveEffect>(slot);
    const QRW_AUDIOMEDIATYPE type = ScriptedType(script, kMaxReadFrames);
    const auto capacity = ScriptedCapacity(script, type);
    if (!effect)
        return;
    const auto buffer = capacity ? NewBuffer(m_host, BytesPerFrame(type), *capacity) : nullptr;
    BOOL accepted = FALSE;
    QRW_AUDIOMEDIATYPE out{};
    effect->QueryOutputFormat(&type, &accepted, &out);
    if (!effect->IsBypassed())
        effect->Process(&type, buffer.Get());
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
