#include "framework/notify/NotifyManager.h"

#include <chrono>
#include <new>
#include <utility>

namespace QRWApiLib {

namespace {

/// How long a reporter waits to hear how its change went, where the deliverer may be waiting for it meanwhile.
constexpr auto kLongestOutcomeWait = std::chrono::seconds(1);

/// The deliveries that this thread is making, of any object's changes. Such a thread waits for no other's delivery:
/// that one's listeners may be changing an object whose changes this thread delivers.
thread_local i32 t_deliveries = 0;

struct CountedDelivery {
    CountedDelivery() { ++t_deliveries; }
    ~CountedDelivery() { --t_deliveries; }
    CountedDelivery(const CountedDelivery&) = delete;
    CountedDelivery& operator=(const CountedDelivery&) = delete;
};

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
            // A thread that serves a request, or delivers changes itself, leaves its change and goes on: the
            // deliverer's listeners may be waiting for that request's filters, or for that delivery. The outcome is
            // shared, since a reporter that stops waiting leaves it to the deliverer.
            std::shared_ptr<Outcome> outcome;
            try {
                if (!CQRWCPP_RequestScope::IsServing() && t_deliveries == 0)
                    outcome = std::make_shared<Outcome>();
                m_queued.push_back({changeMask, outcome});
            } catch (const std::bad_alloc&) {
                m_unqueuedMask = m_unqueuedMask.value_or(0) | changeMask;
                return S_OK;
            }
            if (!outcome)
                return S_OK;
            const auto known = [&] { return outcome->delivered; };
            if (!m_outcomeWaitsBounded)
                m_outcomeKnown.wait(lock, known);
            else if (!m_outcomeKnown.wait_for(lock, kLongestOutcomeWait, known))
                return S_OK;
            return outcome->result;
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
    const CountedDelivery counted;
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
