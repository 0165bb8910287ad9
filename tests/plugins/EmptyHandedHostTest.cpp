// A host whose calls answer success but leave their out-pointer empty, or hand back less than was asked for, or that
// has not yet given the module what it needs, as every class meets it.
#include "host/BareFilter.h"
#include "host/FormatService.h"
#include "host/ProcessRequest.h"
#include "qrw/classes/NoiseGate.h"
#include "tests/support/ActiveClasses.h"
#include "tests/support/HostRelay.h"

#include <atomic>

using namespace StandIn;

namespace {

/// Answers every query with success and nothing.
class Hollow final : public HostObject<IUnknown> {
public:
    using HostObject::HostObject;

    HRESULT QRW_CALL QueryInterface(const GUID&, void** out) override
    {
        *out = nullptr;
        return S_OK;
    }
};

/// The name that has the format service make each buffer with a quarter of the frames asked for, and none empty.
constexpr std::string_view kQuarterBuffers = "CreateMemoryBuffer, a quarter";

/// What the host, its format service and its requests share: the one call that is to come back empty, and how often it
/// did.
struct EmptyCall {
    std::string name;
    std::atomic<int> made = 0;

    /// Runs `call`, unless it is the one to come back empty. One without a name never is.
    template <class Out, class Call>
    HRESULT Answer(std::string_view called, Out** out, Call call)
    {
        if (called.empty() || called != name)
            return call();
        ++made;
        *out = nullptr;
        return S_OK;
    }
};

class EmptyHandedService final : public HostObject<IQRW_AudioFormatService> {
public:
    EmptyHandedService(Ledger& ledger, Ref<IQRW_AudioFormatService> service, EmptyCall& empty)
        : HostObject(ledger), m_service(std::move(service)), m_empty(empty)
    {
    }

    BOOL QRW_CALL CompareMediaTypes(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b, u32 flag) override
    {
        return m_service->CompareMediaTypes(a, b, flag);
    }
    BOOL QRW_CALL CheckMediaType(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override
    {
        return m_service->CheckMediaType(type, buffer);
    }
    HRESULT QRW_CALL DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* a, u32* b, u32* c, u32* d) override
    {
        return m_service->DescribeMediaType(type, a, b, c, d);
    }
    HRESULT QRW_CALL CreateMemoryBuffer(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer** out) override
    {
        if (m_empty.name == kQuarterBuffers) {
            ++m_empty.made;
            QRW_AUDIOMEDIATYPE quarter = *type;
            quarter.frameCount = std::max<i64>(type->frameCount / 4, 1);
            return m_service->CreateMemoryBuffer(&quarter, out);
        }
        return m_empty.Answer("CreateMemoryBuffer", out, [&] { return m_service->CreateMemoryBuffer(type, out); });
    }
    HRESULT QRW_CALL CreateMemoryBufferView(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer, i32 first,
                                            i32 frames, IQRW_MemoryBuffer** out) override
    {
        return m_empty.Answer("CreateMemoryBufferView", out,
                              [&] { return m_service->CreateMemoryBufferView(type, buffer, first, frames, out); });
    }

private:
    const Ref<IQRW_AudioFormatService> m_service;
    EmptyCall& m_empty;
};

/// A request that hands back records through the empty call. A source reads the entries of the module's requests, so
/// only a request of the caller's hands them back empty.
class EmptyHandedRequest final : public HostObject<IQRW_ProcessRequest> {
public:
    EmptyHandedRequest(Ledger& ledger, Ref<IQRW_ProcessRequest> request, EmptyCall& empty, bool callers = false)
        : HostObject(ledger), m_request(std::move(request)), m_empty(empty), m_callers(callers)
    {
    }

    HRESULT QRW_CALL Clear() override { return m_request->Clear(); }
    HRESULT QRW_CALL InitializeFrom(IQRW_ProcessRequest* other, u32 flags) override
    {
        const auto* wrapped = dynamic_cast<EmptyHandedRequest*>(other);
        return m_request->InitializeFrom(wrapped ? wrapped->m_request.Get() : other, flags);
    }
    HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) override
    {
        return m_request->GetAssociatedObject(out);
    }
    const QRW_CONTENTKEY* QRW_CALL GetDescriptor() override { return m_request->GetDescriptor(); }
    HRESULT QRW_CALL SetDescriptor(const QRW_CONTENTKEY* key) override { return m_request->SetDescriptor(key); }
    i32 QRW_CALL GetEntryCount() override { return m_request->GetEntryCount(); }
    HRESULT QRW_CALL GetEntry(i32 index, const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) override
    {
        return m_empty.Answer(m_callers ? "GetEntry" : "", type,
                              [&] { return m_request->GetEntry(index, type, buffer); });
    }
    HRESULT QRW_CALL GetEntryType(i32 index, const QRW_AUDIOMEDIATYPE** type) override
    {
        return m_empty.Answer("GetEntryType", type, [&] { return m_request->GetEntryType(index, type); });
    }
    HRESULT QRW_CALL AddEntry(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override
    {
        return m_request->AddEntry(type, buffer);
    }
    HRESULT QRW_CALL AddEntryEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                QRW_AUDIOMEDIATYPE** stored) override
    {
        return m_empty.Answer("AddEntryEx", stored, [&] { return m_request->AddEntryEx(type, buffer, stored); });
    }
    HRESULT QRW_CALL ClearEntries() override { return m_request->ClearEntries(); }
    HRESULT QRW_CALL GetResult(const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) override
    {
        return m_empty.Answer("GetResult", type, [&] { return m_request->GetResult(type, buffer); });
    }
    HRESULT QRW_CALL GetResultType(const QRW_AUDIOMEDIATYPE** type) override { return m_request->GetResultType(type); }
    HRESULT QRW_CALL SetResult(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override
    {
        return m_request->SetResult(type, buffer);
    }
    HRESULT QRW_CALL SetResultEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                 QRW_AUDIOMEDIATYPE** stored) override
    {
        return m_request->SetResultEx(type, buffer, stored);
    }

private:
    const Ref<IQRW_ProcessRequest> m_request;
    EmptyCall& m_empty;
    const bool m_callers;
};

/// Stands between the module and the host, and passes every call on but the empty one.
class EmptyHandedHost final : public HostRelay {
public:
    EmptyHandedHost(Host& host, EmptyCall& empty) : HostRelay(host), m_standIn(host), m_empty(empty) {}

    HRESULT QRW_CALL CreateObject(const GUID* clsid, IUnknown** out) override
    {
        return m_empty.Answer("CreateObject", out, [&] { return Wrap(*clsid, m_host.CreateObject(clsid, out), out); });
    }
    HRESULT QRW_CALL CreateObjectForPackage(IQRW_ClassPackage* package, const GUID* clsid, IUnknown** out) override
    {
        return m_empty.Answer("CreateObjectForPackage", out,
                              [&] { return Wrap(*clsid, m_host.CreateObjectForPackage(package, clsid, out), out); });
    }
    HRESULT QRW_CALL CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out) override
    {
        return m_empty.Answer("CreateObjectSynchronizer", out, [&] { return m_host.CreateObjectSynchronizer(out); });
    }
    HRESULT QRW_CALL CreateMemoryBufferOnData(u32 bytesPerFrame, u32 second, u32 third, void* data, u32 byteSize,
                                              u32 p3, u32 p4, u32 flags, IQRW_MemoryBuffer** out) override
    {
        return m_empty.Answer("CreateMemoryBufferOnData", out, [&] {
            return m_host.CreateMemoryBufferOnData(bytesPerFrame, second, third, data, byteSize, p3, p4, flags, out);
        });
    }
    HRESULT QRW_CALL CreateProcessRequest(IQRW_ProcessRequest** out) override
    {
        return m_empty.Answer("CreateProcessRequest", out, [&] {
            Ref<IQRW_ProcessRequest> request;
            QRW_RETURN_IF_FAILED(m_host.CreateProcessRequest(request.Put()));
            *out = Make<EmptyHandedRequest>(m_standIn.GetLedger(), std::move(request), m_empty).Detach();
            return S_OK;
        });
    }
    HRESULT QRW_CALL CreateStringBuffer(IQRW_StringBuffer** out) override
    {
        return m_empty.Answer("CreateStringBuffer", out, [&] { return m_host.CreateStringBuffer(out); });
    }
    HRESULT QRW_CALL CreateAssociatedObject(IQRW_AssociatedObject** out) override
    {
        return m_empty.Answer("CreateAssociatedObject", out, [&] { return m_host.CreateAssociatedObject(out); });
    }

private:
    /// The service passes through a stand-in of its own; a host object may be one that answers every query empty.
    HRESULT Wrap(const GUID& clsid, HRESULT made, IUnknown** out)
    {
        QRW_RETURN_IF_FAILED(made);
        Ref<IUnknown> object = Ref<IUnknown>::Adopt(*out);
        if (m_empty.name == "QueryInterface" && clsid == CLSID_AudioFormatService) {
            ++m_empty.made;
            object = Make<Hollow>(m_standIn.GetLedger()).Get();
        } else if (clsid == CLSID_AudioFormatService) {
            Ref<IQRW_AudioFormatService> service;
            QRW_RETURN_IF_FAILED(service.Query(*object));
            object = Make<EmptyHandedService>(m_standIn.GetLedger(), std::move(service), m_empty).Get();
        }
        *out = object.Detach();
        return S_OK;
    }

    Host& m_standIn;
    EmptyCall& m_empty;
};

/// The module, once StartThroughTheStandIn has run, sees the host through the stand-in.
class ThroughTheStandIn : public ActiveClassTest {
protected:
    ~ThroughTheStandIn() override { module.ShutDown(); }

    HRESULT StartThroughTheStandIn()
    {
        module.ShutDown();
        for (u32 stage = 0; stage < QRW_STARTUP_STAGES; ++stage)
            QRW_RETURN_IF_FAILED(module.ExternalLibrary().Initialize(&standIn, stage));
        return host.SetCpuFeatures(ProcessorFeatures());
    }

    EmptyCall empty;
    EmptyHandedHost standIn{host, empty};
};

class EmptyHandedHostTest : public ThroughTheStandIn, public testing::WithParamInterface<std::string> {
protected:
    EmptyHandedHostTest() { empty.name = GetParam(); }

    /// A class's life: made, set up and put to work. The calls that come back empty must fail it with E_POINTER.
    /// *unchanged tells whether a filter's output was its input.
    HRESULT Live(const ActiveClass& active, bool entryBuffer, bool* unchanged)
    {
        Ref<IQRW_Persistent> object;
        QRW_RETURN_IF_FAILED(module.Create(active.Clsid(), object));
        QRW_RETURN_IF_FAILED(active.Configure(*object));
        if (active.kind != ClassKind::kFilter) {
            MemoryClip clip = BusyClip(kStereo, 2000);
            if (Ref<IQRW_Effect_WaveBlendEffect> blend; SUCCEEDED(blend.Query(*object))) {
                MemoryClip noise = Noise(kStereo, clip.Frames());
                return StandIn::Blend(host, *blend, 0.0, 1.0, clip.Type(), clip.samples, noise.samples, clip.samples);
            }
            Ref<IQRW_Effect_WaveEffect> wave;
            QRW_RETURN_IF_FAILED(wave.Query(*object));
            const HRESULT result = StandIn::Apply(host, *wave, clip.Type(), clip.samples);
            return result == E_NOTIMPL ? S_OK : result;
        }
        Ref<IQRW_Filter> filter;
        QRW_RETURN_IF_FAILED(filter.Query(*object));
        const MemoryClip clip = BusyClip(kStereo, 5000);
        Chain chain = Wire(filter, clip);
        chain.entryBuffer = entryBuffer;
        MemoryClip out;
        QRW_RETURN_IF_FAILED(chain.TryRender(&out, 2000));
        *unchanged = SameAudio(out, clip);
        // A request that carries no associated object has the module ask the host for one.
        const auto bare = Make<EmptyHandedRequest>(ledger, Make<ProcessRequest>(ledger).Get(), empty, true);
        const QRW_AUDIOMEDIATYPE block = BlockOf(chain.Type(), 0, 2000);
        QRW_RETURN_IF_FAILED(bare->SetDescriptor(&kAudioContent));
        QRW_RETURN_IF_FAILED(bare->AddEntry(&block, nullptr));
        return filter->Process(bare.Get(), QRW_REQUEST_FILL);
    }
};

using EmptyHandedStartUp = EmptyHandedHostTest;

INSTANTIATE_TEST_SUITE_P(All, EmptyHandedStartUp, testing::Values("CreateObjectForPackage", "QueryInterface"));

TEST_P(EmptyHandedStartUp, FailsTheLastStageAndUndoesEveryStage)
{
    EXPECT_RESULT(StartThroughTheStandIn(), E_POINTER);
    EXPECT_EQ(empty.made, 1);
    EXPECT_EQ(host.Leaks(), "");
    EXPECT_EQ(host.References(), 0u);
}

using EmptyHandedClasses = EmptyHandedHostTest;

INSTANTIATE_TEST_SUITE_P(All, EmptyHandedClasses,
                         testing::Values("CreateObjectSynchronizer", "CreateProcessRequest", "CreateMemoryBuffer",
                                         "CreateMemoryBufferOnData", "CreateMemoryBufferView", "CreateAssociatedObject",
                                         "CreateStringBuffer", "GetEntry", "GetEntryType", "GetResult", "AddEntryEx"));

TEST_P(EmptyHandedClasses, FailEachStepThatMeetsOneWithE_POINTER)
{
    ASSERT_OK(StartThroughTheStandIn());
    int made = 0;
    for (const ActiveClass& active : ActiveClasses()) {
        for (const bool entryBuffer : {true, false}) {
            SCOPED_TRACE(testing::Message() << active.name << (entryBuffer ? "" : ", with no entry buffers"));
            const int before = empty.made;
            bool unchanged = false;
            const HRESULT result = Live(active, entryBuffer, &unchanged);
            // With no noise section the noise filter leaves a content as it is, as after any failure of its search.
            const bool passedOver = active.name == "denoise" && unchanged;
            EXPECT_RESULT(result, empty.made > before && !passedOver ? E_POINTER : S_OK);
            made += empty.made - before;
            EXPECT_EQ(host.HeldObjects(), 0);
        }
    }
    // Otherwise the table would show nothing.
    EXPECT_GT(made, 0) << "no class asks for " << empty.name;
}

class ShortHandedService : public ThroughTheStandIn, public testing::WithParamInterface<ActiveClass> {};

INSTANTIATE_TEST_SUITE_P(All, ShortHandedService, testing::ValuesIn(ActiveFilters()), EachActiveClass::Name);

/// A filter writes a whole block into a buffer that it has made for one, so a smaller one is refused; an analysis only
/// reads, and reads the content in smaller pieces.
TEST_P(ShortHandedService, BuffersAreRefusedWithE_OUTOFMEMORYOrReadInSmallerPieces)
{
    const ActiveClass& active = GetParam();
    ASSERT_OK(StartThroughTheStandIn());
    const MemoryClip clip = BusyClip(kStereo, 6000);
    const MemoryClip expected = Render(CreateActive(active), clip);
    empty.name = kQuarterBuffers;
    for (const bool entryBuffer : {true, false}) {
        SCOPED_TRACE(entryBuffer ? "with entry buffers" : "with no entry buffers");
        const Ref<IQRW_Filter_Effect> filter = CreateActive(active);
        Chain chain = Wire(filter, clip);
        chain.entryBuffer = entryBuffer;
        MemoryClip out;
        if (const HRESULT result = chain.TryRender(&out); result != E_OUTOFMEMORY) {
            EXPECT_OK(result);
            // Without room for its window the noise filter leaves the content as it is, as after any failure of its
            // search.
            EXPECT_TRUE(SameAudio(out, active.name == "denoise" ? clip : expected));
        }
    }
}

/// Before the last start-up stage, and after the shut-down step that lets the host's objects go, the module has no
/// format service to judge a buffer by.
class WithoutTheService : public EachActiveClass {
protected:
    ~WithoutTheService() override { module.ShutDown(); }

    /// A filter fails; an effect answers as it would for a buffer that it had to make, and the obsolete one does no
    /// work at all.
    void ExpectFailure(IQRW_Interface& object)
    {
        Ref<IQRW_Filter> filter;
        if (FAILED(filter.Query(object))) {
            MemoryClip clip = BusyClip(kStereo, 64);
            const MemoryClip before = clip;
            EXPECT_RESULT(RunEffect(object, clip), active.name == "time-tone-obsolete" ? S_OK : E_UNEXPECTED);
            EXPECT_TRUE(SameAudio(clip, before));
            return;
        }
        const MemoryClip clip = BusyClip(kStereo, 6000);
        {
            // A negotiation has no buffer to judge, but types to tell apart, and lists them all.
            Chain chain = Wire(filter, clip);
            const QRW_AUDIOMEDIATYPE type = clip.Type();
            chain.Source().Offer({type, FloatType(type.channelMask, type.sampleRate / 2, type.frameCount),
                                  FloatType(QRW_CHANNELS_MONO, type.sampleRate, type.frameCount)});
            EXPECT_OK(chain.Negotiate().result);
        }
        for (const bool entryBuffer : {true, false}) {
            Chain chain = Wire(filter, clip);
            chain.entryBuffer = entryBuffer;
            EXPECT_TRUE(FAILED(chain.TryRender())) << (entryBuffer ? "" : "with no entry buffers");
        }
    }
};

INSTANTIATE_TEST_SUITE_P(All, WithoutTheService, testing::ValuesIn(ActiveClasses()), WithoutTheService::Name);

TEST_P(WithoutTheService, NoClassTouchesABufferAndTheEffectsAnswerE_UNEXPECTED)
{
    {
        SCOPED_TRACE("after the shut-down has let the service go");
        const NewObject made = Create(active.Clsid());
        ASSERT_OK(active.Configure(*made.object));
        for (u32 step = 0; step <= 3; ++step)
            ASSERT_OK(module.ExternalLibrary().Finalize(step));
        ExpectFailure(*made.object);
    }
    SCOPED_TRACE("before the last start-up stage");
    module.ShutDown();
    ASSERT_OK(module.ExternalLibrary().Initialize(&host, 0));
    ASSERT_OK(module.ExternalLibrary().Initialize(&host, 1));
    const NewObject made = Create(active.Clsid());
    ASSERT_OK(active.Configure(*made.object));
    ExpectFailure(*made.object);
}

/// An input that claims the debug interface and hands back nothing for it.
class HollowSource final : public BareFilter {
public:
    using BareFilter::BareFilter;

    HRESULT QRW_CALL QueryInterface(const GUID& iid, void** out) override
    {
        if (iid != IQRW_DebugSynchronizedObject::kIid)
            return BareFilter::QueryInterface(iid, out);
        *out = nullptr;
        return S_OK;
    }
    HRESULT QRW_CALL LockWithToken(u32, u32) override { return S_OK; }
    HRESULT QRW_CALL UnlockWithKey(u32) override { return S_OK; }
    HRESULT QRW_CALL AddNotify(IQRW_FilterNotify*) override { return S_OK; }
    HRESULT QRW_CALL RemoveNotify(IQRW_FilterNotify*) override { return S_OK; }
    HRESULT QRW_CALL BeginProcess() override { return S_OK; }
    HRESULT QRW_CALL EndProcess() override { return S_OK; }
    HRESULT QRW_CALL Process(IQRW_ProcessRequest*, u32) override { return E_NOTIMPL; }
};

using EmptyHandedInput = ModuleTest;

TEST_F(EmptyHandedInput, IsPassedOverByAWalkOfTheLinkedObjects)
{
    const Ref<IQRW_Filter> gate = Create(CLSID_NoiseGate);
    const auto source = Make<HollowSource>(ledger);
    ASSERT_OK(gate->SetInputObject(0, source.Get()));
    Ref<IQRW_DebugSynchronizedObject> debug;
    ASSERT_OK(debug.Query(*gate));
    EXPECT_OK(debug->ForEachLinkedObject());
    ASSERT_OK(gate->SetInputObject(0, nullptr));
}

} // namespace
