/*
 * Serves audio from clips: a negotiation lists types, and a fill copies a range of the clip that
 * belongs to the request's tag. A request goes through Process, past an optional interceptor, to
 * Negotiate or Fill, and Fill passes the first entry that it can serve to FillEntry. One mutex
 * guards the clips, the listeners and the counts; it is let go while the interceptor or a listener
 * runs, as either may call back. Calls out of balance, such as an unlock without a lock, are
 * complained of in the ledger.
 */
#include "host/ClipSource.h"

namespace StandIn {

// The clip goes in under tag 0, and nothing removes an entry later, so the map is never empty.
// Process relies on that for its fallback.
ClipSource::ClipSource(Host& host, std::shared_ptr<Clip> clip)
    : BareFilter(host.GetLedger()), m_strict(host.IsStrict()), m_clips{{0, std::move(clip)}}
{
}

ClipSource::~ClipSource()
{
    if (m_counts.locksHeld != 0)
        m_ledger.Complain("a source was released while it was locked");
    // A refused EndProcess leaves the counts apart, say one begin and no end, although the caller
    // did its part. Hence the exception.
    if (m_counts.begins != m_counts.ends && !m_refusedAnEnd)
        m_ledger.Complain("a source was released inside a processing run");
}

void ClipSource::SetClip(std::shared_ptr<Clip> clip, u32 tag)
{
    const std::scoped_lock lock(m_mutex);
    m_clips[tag] = std::move(clip);
}

void ClipSource::Offer(std::vector<QRW_AUDIOMEDIATYPE> types)
{
    const std::scoped_lock lock(m_mutex);
    m_offer = std::move(types);
}

void ClipSource::AnswerInPiecesOf(i64 frames)
{
    const std::scoped_lock lock(m_mutex);
    m_pieceFrames = frames;
}

void ClipSource::Intercept(Interceptor interceptor)
{
    const std::scoped_lock lock(m_mutex);
    // An empty function is stored as a null pointer, so Process has one test for both. The shared
    // pointer lets a running call keep its interceptor when another one is set meanwhile.
    m_interceptor = interceptor ? std::make_shared<Interceptor>(std::move(interceptor)) : nullptr;
}

ClipSource::Counts ClipSource::Count() const
{
    const std::scoped_lock lock(m_mutex);
    Counts counts = m_counts;
    // The field in m_counts itself stays zero; the number of registrations is taken from the list
    // whenever somebody asks.
    counts.listeners = int(m_listeners.size());
    return counts;
}

// A listener that registered twice appears once, at the place of its first registration, so it is
// told once of a change. The result is a copy that the caller can walk without the mutex while
// listeners come and go.
std::vector<Ref<IQRW_FilterNotify>> ClipSource::DistinctListeners() const
{
    const std::scoped_lock lock(m_mutex);
    std::vector<Ref<IQRW_FilterNotify>> distinct;
    for (const auto& listener : m_listeners) {
        if (std::ranges::count(distinct, listener.Get(), &Ref<IQRW_FilterNotify>::Get) == 0)
            distinct.push_back(listener);
    }
    return distinct;
}

// The first listener that fails ends the round, and those after it hear nothing.
HRESULT ClipSource::Announce(u32 changeMask)
{
    // The mutex is not held here: a modification waits for running requests, and they need it.
    for (const auto& listener : DistinctListeners())
        QRW_RETURN_IF_FAILED(TellOfChange(*listener, changeMask));
    return S_OK;
}

// All listeners get the same cancel flag, so a later one sees what an earlier one wrote there. The
// text goes with its length and needs no terminator.
HRESULT ClipSource::SendStatus(std::u16string_view text, BOOL* cancel)
{
    for (const auto& listener : DistinctListeners())
        QRW_RETURN_IF_FAILED(listener->OnStatus(this, text.data(), u32(text.size()), QRW_STATUS_PROGRESS, cancel));
    return S_OK;
}

// Locks only count: each request is served whole under the mutex.

HRESULT ClipSource::LockWithToken(u32, u32)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("LockWithToken"));
    const std::scoped_lock lock(m_mutex);
    ++m_counts.locksHeld;
    return S_OK;
}

HRESULT ClipSource::UnlockWithKey(u32)
{
    const std::scoped_lock lock(m_mutex);
    // The count stops at zero: an unlock too many is complained of but still succeeds, and it
    // cannot cancel out a later lock.
    if (m_counts.locksHeld == 0)
        m_ledger.Complain("a source was unlocked that was not locked");
    else
        --m_counts.locksHeld;
    return S_OK;
}

HRESULT ClipSource::AddNotify(IQRW_FilterNotify* listener)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("AddNotify"));
    const std::scoped_lock lock(m_mutex);
    m_listeners.emplace_back(listener);
    return S_OK;
}

HRESULT ClipSource::RemoveNotify(IQRW_FilterNotify* listener)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("RemoveNotify"));
    const std::scoped_lock lock(m_mutex);
    // One call takes away one registration, so a listener that was added twice stays on the list
    // after the first removal. A listener that is not on the list is ignored.
    const auto found = std::ranges::find(m_listeners, listener, &Ref<IQRW_FilterNotify>::Get);
    if (found != m_listeners.end())
        m_listeners.erase(found);
    return S_OK;
}

HRESULT ClipSource::BeginProcess()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("BeginProcess"));
    const std::scoped_lock lock(m_mutex);
    ++m_counts.begins;
    return S_OK;
}

HRESULT ClipSource::EndProcess()
{
    const std::scoped_lock lock(m_mutex);
    // The refusal is noted under the same lock as the counts, because the destructor judges both
    // together.
    if (const HRESULT admitted = m_ledger.Admit("EndProcess"); FAILED(admitted)) {
        m_refusedAnEnd = true;
        return admitted;
    }
    // Ends can thus never outnumber begins, and a difference at destruction means a run left open.
    if (m_counts.ends == m_counts.begins) {
        m_ledger.Complain("a source's processing run was ended that was not begun");
        return E_ACCESSDENIED;
    }
    ++m_counts.ends;
    return S_OK;
}

HRESULT ClipSource::Process(IQRW_ProcessRequest* request, u32 kind)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("Process"));
    std::unique_lock lock(m_mutex);
    // The interceptor runs without the mutex, which is not recursive: a call from it to Count or
    // SetClip would otherwise block for good. The local pointer keeps the function alive
    // meanwhile. A request that it answers does not show in the negotiation and fill counts.
    if (const auto interceptor = m_interceptor) {
        lock.unlock();
        if (const auto answer = (*interceptor)(*request, kind))
            return *answer;
        // From here to the end of the request the mutex stays held, so SetClip cannot replace the
        // clip while it is being read.
        lock.lock();
    }
    const auto tagged = m_clips.find(request->GetDescriptor()->Tag);
    // The map is sorted by tag, so its first entry is that of tag 0, which serves tags without a
    // clip of their own.
    Clip& clip = *(tagged != m_clips.end() ? tagged : m_clips.begin())->second;
    switch (kind & QRW_REQUEST_KIND_MASK) {
    case QRW_REQUEST_NEGOTIATE:
        return Negotiate(clip, *request);
    case QRW_REQUEST_FILL:
        return Fill(clip, *request);
    default:
        return QRW_E_UNKNOWN_REQUEST;
    }
}

HRESULT ClipSource::Negotiate(const Clip& clip, IQRW_ProcessRequest& request)
{
    ++m_counts.negotiations;
    QRW_RETURN_IF_FAILED(request.ClearEntries());
    // An offer that was set but is empty lists nothing, unlike no offer at all, which lists the
    // clip's own type. value_or returns by value, so the list lives as long as the loop.
    for (const QRW_AUDIOMEDIATYPE& type : m_offer.value_or(std::vector{clip.Type()}))
        QRW_RETURN_IF_FAILED(request.AddEntry(&type, nullptr));
    return S_OK;
}

bool ClipSource::Serves(const Clip& clip, const QRW_AUDIOMEDIATYPE& type) const
{
    const QRW_AUDIOMEDIATYPE own = clip.Type();
    if (SameStream(type, own))
        return true;
    // Equal format and frame size mean that the samples can be handed over as they are. With a
    // stereo clip at 48000, an offered stereo type at 44100 gets the same samples, not resampled
    // ones.
    return m_offer && type.format == own.format && BytesPerFrame(type) == BytesPerFrame(own) &&
           std::ranges::any_of(*m_offer, [&type](const auto& offered) { return SameStream(type, offered); });
}

HRESULT ClipSource::Fill(Clip& clip, IQRW_ProcessRequest& request)
{
    ++m_counts.fills;
    // Entries are tried in the request's order and the first that fits decides the result, even if
    // filling it fails. A request without entries ends as a format mismatch.
    for (i32 i = 0; i < request.GetEntryCount(); ++i) {
        const QRW_AUDIOMEDIATYPE* type = nullptr;
        Ref<IQRW_MemoryBuffer> buffer;
        QRW_RETURN_IF_FAILED(request.GetEntry(i, &type, buffer.Put()));
        if (Serves(clip, *type) && BytesPerFrame(*type) != 0)
            return FillEntry(clip, request, *type, std::move(buffer));
    }
    return QRW_E_FORMAT_MISMATCH;
}

HRESULT ClipSource::FillEntry(Clip& clip, IQRW_ProcessRequest& request, QRW_AUDIOMEDIATYPE type,
                              Ref<IQRW_MemoryBuffer> buffer)
{
    // The buffer is measured against the range as asked, before it is shortened. One that is too
    // small is therefore refused even where the clip's end would have made the answer fit.
    if (type.startFrame < 0 || type.frameCount < 0 || (buffer && !CanHold(*buffer, type))) {
        m_ledger.Complain("a source was asked for a negative range, or for more than the entry's buffer holds");
        return E_INVALIDARG;
    }
    // For a clip of 1000 frames, a request for 200 from frame 900 gets 100. From frame 1200 the
    // difference is -200, which becomes 0 and gives an empty answer rather than an error.
    const i64 framesLeft = std::max<i64>(clip.Type().frameCount - type.startFrame, 0);
    type.frameCount = std::min<i64>({type.frameCount, framesLeft, m_pieceFrames});
    // An entry without a buffer gets one of the shortened length. The default piece length of
    // INT32_MAX keeps the cast to i32 exact.
    if (!buffer)
        QRW_RETURN_IF_FAILED(
            Create<MemoryBuffer>(buffer.Put(), m_ledger, m_strict, BytesPerFrame(type), i32(type.frameCount)));
    if (type.frameCount > 0) {
        const auto sampleCount = std::size_t(type.frameCount) * ChannelCount(type.channelMask);
        QRW_RETURN_IF_FAILED(clip.Read(type.startFrame, AsHostBuffer(buffer.Get())->Floats().first(sampleCount)));
        m_counts.framesRead += type.frameCount;
    }
    // The type is this method's own copy, so the result states the frames really delivered while
    // the start stays as asked. An empty answer is reported here too.
    return request.SetResult(&type, buffer.Get());
}

} // namespace StandIn
