/*
 * Wires filters behind a clip source and asks the last one for types and audio, as a host would.
 * Negotiate and Fill each send a single hand-made request, so a test can look at the bare answer;
 * Render, Read and TryRender go through Pull, which leaves the work to a Reader. Both ways share
 * the content key, the choice of entry buffers and m_type, the type last found, which shapes the
 * next simple Fill. The constructor opens a processing run, which lasts until EndRun, NewRun or
 * the end of the chain.
 */
#include "tests/support/Chain.h"

#include "tests/support/Results.h"

#include <limits>

using namespace StandIn;

Chain::Chain(Host& host, const std::vector<IQRW_Filter*>& filters, std::shared_ptr<Clip> clip)
    : m_host(host), m_type(clip->Type()), m_source(Make<ClipSource>(host, clip)), m_last(m_source.Get())
{
    // Each filter takes the one before it as input 0. With no filters the source itself stays last
    // and is asked directly.
    for (IQRW_Filter* filter : filters) {
        EXPECT_OK(filter->SetInputObject(0, m_last.Get()));
        m_last = filter;
    }
    NewRun();
}

void Chain::NewRun()
{
    // emplace destroys the old run before it constructs the next, so two runs never overlap on the
    // chain.
    EXPECT_OK(m_run.emplace(*m_last).Result());
}

Ref<ProcessRequest> Chain::NewRequest() const
{
    auto request = Make<ProcessRequest>(m_host.GetLedger());
    request->SetAssociatedObject(Make<AssociatedObject>(m_host.GetLedger()).Get());
    return request;
}

Negotiation Chain::Negotiate()
{
    Negotiation negotiation{};
    // The lambda lets the macro leave early while the types gathered so far stay in the answer.
    negotiation.result = [&] {
        const auto request = NewRequest();
        QRW_RETURN_IF_FAILED(request->SetDescriptor(&key));
        const HRESULT result = m_last->Process(request.Get(), QRW_REQUEST_NEGOTIATE);
        // Entries are collected even when Process failed, so a test can see what a refusal left
        // behind.
        for (i32 i = 0; i < request->GetEntryCount(); ++i) {
            const QRW_AUDIOMEDIATYPE* type = nullptr;
            QRW_RETURN_IF_FAILED(request->GetEntryType(i, &type));
            negotiation.types.push_back(*type);
        }
        return result;
    }();
    return negotiation;
}

QRW_AUDIOMEDIATYPE Chain::Type()
{
    const Negotiation negotiation = Negotiate();
    EXPECT_OK(negotiation.result);
    EXPECT_EQ(negotiation.types.size(), 1u);
    // After an empty negotiation the former type stays, and the test goes on with its failures
    // recorded.
    if (!negotiation.types.empty())
        m_type = negotiation.types.front();
    return m_type;
}

Answer Chain::Fill(i64 startFrame, i64 frames)
{
    return Fill({BlockOf(m_type, startFrame, frames)});
}

Answer Chain::Fill(const std::vector<QRW_AUDIOMEDIATYPE>& entries, u32 kind)
{
    Answer answer{};
    answer.result = [&] {
        const auto request = NewRequest();
        QRW_RETURN_IF_FAILED(request->SetDescriptor(&key));
        for (const QRW_AUDIOMEDIATYPE& entry : entries) {
            Ref<MemoryBuffer> buffer;
            // An entry without a usable frame size or with a negative length goes out without a
            // buffer, so tests can still send malformed types to the filter.
            if (entryBuffer && BytesPerFrame(entry) != 0 && entry.frameCount >= 0)
                buffer = Make<MemoryBuffer>(m_host.GetLedger(), true, BytesPerFrame(entry), i32(entry.frameCount));
            QRW_RETURN_IF_FAILED(request->AddEntry(&entry, buffer.Get()));
        }
        // Kept for the return at the end, so a success code other than S_OK reaches the test.
        const HRESULT result = m_last->Process(request.Get(), kind);
        QRW_RETURN_IF_FAILED(result);

        const QRW_AUDIOMEDIATYPE* type = nullptr;
        Ref<IQRW_MemoryBuffer> buffer;
        QRW_RETURN_IF_FAILED(request->GetResult(&type, buffer.Put()));
        answer.type = *type;
        answer.audio = MemoryClip({}, type->channelMask, type->sampleRate);
        // Audio in another format, or of no frames, is reported by its type alone; the clip keeps
        // the layout but stays empty.
        if (type->format != QRW_FORMAT_FLOAT32 || type->frameCount == 0)
            return result;
        // Must come before the copy, which trusts the announced length: 100 stereo frames read 200
        // floats.
        if (type->frameCount < 0 || !buffer || !CanHold(*buffer, *type)) {
            ADD_FAILURE() << "the result's buffer does not hold the frames that its type announces";
            return E_UNEXPECTED;
        }
        const float* samples = AsHostBuffer(buffer.Get())->Floats().data();
        answer.audio.samples.assign(samples, samples + type->frameCount * answer.audio.Channels());
        return result;
    }();
    return answer;
}

HRESULT Chain::Pull(i64 startFrame, std::optional<i64> frames, i32 blockFrames, MemoryClip& out)
{
    Reader reader(m_host, *m_last, {blockFrames, entryBuffer, key});
    QRW_RETURN_IF_FAILED(reader.Negotiate());
    m_type = reader.Type();
    // Starting from NaN makes samples that the reader never wrote stand out, where zeros would
    // pass for silence. Without a given length, the negotiated type's frame count decides.
    out = Constant({m_type.channelMask, m_type.sampleRate}, frames.value_or(i64{m_type.frameCount}),
                   std::numeric_limits<float>::quiet_NaN());
    reader.Seek(startFrame);
    const HRESULT result = reader.Read(out.samples);
    // Taken before the result is returned, so it is also up to date after a failed read. A failed
    // negotiation leaves it as it was.
    missingFrames = reader.MissingFrames();
    return result;
}

MemoryClip Chain::Render(i32 blockFrames)
{
    MemoryClip out;
    EXPECT_OK(TryRender(&out, blockFrames));
    return out;
}

MemoryClip Chain::Read(i64 startFrame, i64 frames, i32 blockFrames)
{
    MemoryClip out;
    EXPECT_OK(Pull(startFrame, frames, blockFrames, out));
    return out;
}

HRESULT Chain::TryRender(MemoryClip* out, i32 blockFrames)
{
    MemoryClip unwanted;
    return Pull(0, std::nullopt, blockFrames, out ? *out : unwanted);
}
