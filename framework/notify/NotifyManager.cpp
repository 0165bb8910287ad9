#include "framework/notify/NotifyManager.h"

#include <new>
#include <utility>

namespace QRWApiLib {

namespace {

/// A modification of a listener's object. Unlike CQRWCPP_ModifyManager it takes no reference.
class ListenerModification {
public:
    explicit ListenerModification(IQRW_SynchronizedObject* object)
        : m_object(object), m_result(object ? object->BeginModify() : S_FALSE)
    {
    }

    ~ListenerModification()
    {
        if (m_object && SUCCEEDED(m_result))
            m_object->EndModify();
    }

    HRESULT Result() const { return m_result; }

private:
    IQRW_SynchronizedObject* const m_object;
    const HRESULT m_result;
};

} // namespace

HRESULT CQRWCPP_ModifyNotifyManager::NotifyModify(u32 changeMask)
{
    {
        const std::scoped_lock lock(m_stateMutex);
        if (m_openModifications > 0) {
            m_pendingMask = m_pendingMask.value_or(0) | changeMask;
            return S_OK;
        }
    }
    return FireNotify(changeMask);
}

void CQRWCPP_ModifyNotifyManager::BeginModify()
{
    const std::scoped_lock lock(m_stateMutex);
    ++m_openModifications;
}

std::optional<HRESULT> CQRWCPP_ModifyNotifyManager::EndModify()
{
    u32 changeMask = 0;
    {
        const std::scoped_lock lock(m_stateMutex);
        if (m_openModifications == 0)
            return std::nullopt;
        if (--m_openModifications > 0 || !m_pendingMask)
            return S_OK;
        changeMask = *std::exchange(m_pendingMask, std::nullopt);
    }
    return FireNotify(changeMask);
}

HRESULT CQRWCPP_ModifyNotifyManager::FireNotify(u32 changeMask)
{
    const std::thread::id self = std::this_thread::get_id();
    bool nested = false;
    {
        std::unique_lock lock(m_stateMutex);
        nested = m_deliverer == self;
        if (!nested && m_deliverer != std::thread::id()) {
            // A thread that serves a request leaves its change and goes on: the deliverer's listeners may be waiting
            // for that request's filters.
            Outcome outcome;
            const bool waits = !CQRWCPP_RequestScope::IsServing();
            try {
                m_queued.push_back({changeMask, waits ? &outcome : nullptr});
            } catch (const std::bad_alloc&) {
                m_unqueuedMask = m_unqueuedMask.value_or(0) | changeMask;
                return S_OK;
            }
            if (waits)
                m_outcomeKnown.wait(lock, [&] { return outcome.delivered; });
            return outcome.result;
        }
        m_deliverer = self;
    }
    if (nested)
        return DeliverNotify(changeMask);
    HRESULT result = DeliverNotify(changeMask);
    for (;;) {
        Queued next{};
        {
            const std::scoped_lock lock(m_stateMutex);
            if (!m_queued.empty()) {
                next = m_queued.front();
                m_queued.pop_front();
            } else if (m_unqueuedMask) {
                next.changeMask = *std::exchange(m_unqueuedMask, std::nullopt);
            } else {
                m_deliverer = std::thread::id();
                return result;
            }
        }
        const HRESULT delivered = DeliverNotify(next.changeMask);
        if (next.outcome) {
            const std::scoped_lock lock(m_stateMutex);
            *next.outcome = {delivered, true};
        }
        m_outcomeKnown.notify_all();
    }
}

HRESULT CQRWCPP_ModifyNotifyManager::DeliverNotify(u32 changeMask)
{
    return SendToEach([&](IQRW_Notify& listener) {
        const Target target(listener);
        QRW_RETURN_IF_FAILED(target.Result());
        // Whatever the listener reports in answer is collected, and travels on as one change.
        const ListenerModification modification(target.Get());
        QRW_RETURN_IF_FAILED(modification.Result());
        // The modification may have waited for that of another thread, which can have removed the listener.
        return IsRegistered(&listener) ? CallOnModify(listener, changeMask) : S_OK;
    });
}

HRESULT CQRWCPP_NotifyManager_FilterT::FireWithCallback(const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel)
{
    return SendToEach([&](IQRW_Notify& listener) {
        return static_cast<Listener&>(listener).OnStatus(m_sender, text, length, kind, cancel);
    });
}

} // namespace QRWApiLib
