/*
 * Pulls float samples out of a filter, using one request over and over. Negotiate has to succeed
 * first, as it settles the type that Read relies on. Read then cuts the caller's span into blocks,
 * and ReadBlock has the filter fill each one and checks the answer. The position carries over, so
 * successive reads continue where the last one ended.
 */
#include "host/Reader.h"

#include <algorithm>

namespace StandIn {

Reader::Reader(Host& host, IQRW_Filter& filter, ReadOptions options)
    : m_host(host), m_filter(&filter), m_options(options), m_request(Make<ProcessRequest>(host.GetLedger())),
      m_associatedObject(Make<AssociatedObject>(host.GetLedger()).Get())
{
}

HRESULT Reader::StartRequest()
{
    // Clear drops the associated object and the key, so both are given anew after it.
    QRW_RETURN_IF_FAILED(m_request->Clear());
    m_request->SetAssociatedObject(m_associatedObject);
    return m_request->SetDescriptor(&m_options.key);
}

HRESULT Reader::Negotiate()
{
    QRW_RETURN_IF_FAILED(StartRequest());
    QRW_RETURN_IF_FAILED(m_filter->Process(m_request.Get(), QRW_REQUEST_NEGOTIATE));
    for (i32 i = 0; i < m_request->GetEntryCount(); ++i) {
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        QRW_RETURN_IF_FAILED(m_request->GetEntryType(i, &type));
        // The first float type with a channel and a length that is not negative wins; later
        // entries are not looked at.
        if (type->format == QRW_FORMAT_FLOAT32 && BytesPerFrame(*type) != 0 && type->frameCount >= 0) {
            m_type = FloatType(type->channelMask, type->sampleRate, type->frameCount);
            return S_OK;
        }
    }
    return QRW_E_NO_FLOAT_FORMAT;
}

HRESULT Reader::Read(std::span<float> samples)
{
    const std::size_t channels = ChannelCount(m_type.channelMask);
    if (channels == 0)
        return E_UNEXPECTED;
    const i64 end = m_position + i64(samples.size() / channels);
    // With stereo, 1000 samples, position 300, 600 frames of content and blocks of 256, end is 800
    // and this is 600. Full answers come as 256 and 44 frames, and the last 200 frames become
    // silence.
    const i64 endOfContent = std::min<i64>(end, i64{m_type.frameCount});
    while (m_position < endOfContent) {
        i64 frames = std::min<i64>(endOfContent - m_position, m_options.blockFrames);
        QRW_RETURN_IF_FAILED(ReadBlock(samples.first(std::size_t(frames) * channels), frames));
        samples = samples.subspan(std::size_t(frames) * channels);
        // ReadBlock may have lowered frames, in which case the next round asks for the rest. After
        // a failure the position stays behind the last finished block.
        m_position += frames;
    }
    std::ranges::fill(samples, 0.0f);
    m_position = end;
    return S_OK;
}

/// Asks for `frames`, and lowers it to the number that came.
HRESULT Reader::ReadBlock(std::span<float> samples, i64& frames)
{
    const QRW_AUDIOMEDIATYPE wanted = BlockOf(m_type, m_position, frames);
    const auto entryBuffer = m_options.entryBuffer ? m_host.BufferOver(wanted, samples) : nullptr;
    QRW_RETURN_IF_FAILED(StartRequest());
    QRW_RETURN_IF_FAILED(m_request->AddEntry(&wanted, entryBuffer.Get()));
    QRW_RETURN_IF_FAILED(m_filter->Process(m_request.Get(), QRW_REQUEST_FILL));

    const QRW_AUDIOMEDIATYPE* answer = nullptr;
    Ref<IQRW_MemoryBuffer> buffer;
    QRW_RETURN_IF_FAILED(m_request->GetResult(&answer, buffer.Put()));
    // An empty answer counts as silence. Leaving frames as asked lets Read move on instead of
    // requesting the same block forever.
    if (answer->frameCount == 0) {
        std::ranges::fill(samples, 0.0f);
        m_missingFrames += frames;
        return S_OK;
    }
    if (!SameStream(*answer, wanted) || answer->startFrame != m_position || answer->frameCount < 0 ||
        answer->frameCount > frames || !buffer || !CanHold(*buffer, *answer))
        return QRW_E_FORMAT_MISMATCH;

    const MemoryBuffer& answered = *AsHostBuffer(buffer.Get());
    if (answered.IsLocked())
        m_host.GetLedger().Complain("a result's buffer was left locked");
    if (entryBuffer && &answered != entryBuffer.Get())
        m_host.GetLedger().Complain("a result came in another buffer than its entry's");
    frames = answer->frameCount;
    // With an entry buffer the filter may have written straight into samples, which leaves nothing
    // to copy.
    if (answered.Floats().data() != samples.data())
        std::copy_n(answered.Floats().data(), frames * ChannelCount(m_type.channelMask), samples.data());
    return S_OK;
}

} // namespace StandIn
