#pragma once

#include "host/BareFilter.h"
#include "host/Clip.h"
#include "host/Host.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace StandIn {

/// The head of a chain: serves any range of a clip, short at its end and empty past it. Any thread may call.
class ClipSource final : public BareFilter {
public:
    struct Counts {
        int begins;
        int ends;
        int locksHeld;
        int listeners; ///< Registrations, so a listener that was added twice counts twice.
        int negotiations;
        i64 fills;
        i64 framesRead;
    };

    /// Sees each request first. It answers the request itself, or nothing to leave it to the source.
    using Interceptor = std::function<std::optional<HRESULT>(IQRW_ProcessRequest& request, u32 kind)>;

    ClipSource(Host& host, std::shared_ptr<Clip> clip);
    ~ClipSource() override;

    /// The clip of the contents with this tag; that of tag 0 also serves those that have none. Nobody is told.
    void SetClip(std::shared_ptr<Clip> clip, u32 tag = 0);
    /// What a negotiation lists in place of the clip's type. Float types with its channel count get its samples.
    void Offer(std::vector<QRW_AUDIOMEDIATYPE> types);
    /// No answer will be longer.
    void AnswerInPiecesOf(i64 frames);
    void Intercept(Interceptor interceptor);

    /// Tells the listeners of a change, inside a modification of each one's synchronised object.
    HRESULT Announce(u32 changeMask);
    HRESULT SendStatus(std::u16string_view text, BOOL* cancel);

    Counts Count() const;

    HRESULT QRW_CALL LockWithToken(u32 key, u32 token) override;
    HRESULT QRW_CALL UnlockWithKey(u32 key) override;
    HRESULT QRW_CALL AddNotify(IQRW_FilterNotify* listener) override;
    HRESULT QRW_CALL RemoveNotify(IQRW_FilterNotify* listener) override;
    HRESULT QRW_CALL BeginProcess() override;
    HRESULT QRW_CALL EndProcess() override;
    HRESULT QRW_CALL Process(IQRW_ProcessRequest* request, u32 kind) override;

private:
    std::vector<Ref<IQRW_FilterNotify>> DistinctListeners() const;
    bool Serves(const Clip& clip, const QRW_AUDIOMEDIATYPE& type) const;
    HRESULT Negotiate(const Clip& clip, IQRW_ProcessRequest& request);
    HRESULT Fill(Clip& clip, IQRW_ProcessRequest& request);
    HRESULT FillEntry(Clip& clip, IQRW_ProcessRequest& request, QRW_AUDIOMEDIATYPE type, Ref<IQRW_MemoryBuffer> buffer);

    const bool m_strict;
    mutable std::mutex m_mutex;
    std::map<u32, std::shared_ptr<Clip>> m_clips;
    std::optional<std::vector<QRW_AUDIOMEDIATYPE>> m_offer;
    i64 m_pieceFrames = INT32_MAX;
    std::shared_ptr<Interceptor> m_interceptor;
    std::vector<Ref<IQRW_FilterNotify>> m_listeners;
    Counts m_counts{};
    /// A run that stays open after that is not the caller's fault.
    bool m_refusedAnEnd = false;
};

} // namespace StandIn
