// Collects an object's change bits, and delivers them and its other events to its listeners.
#pragma once

#include "framework/notify/ListenerRegistry.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace QRWApiLib {

class CQRWCPP_ModifyNotifyManager : public CQRWCPP_NotifyManager {
public:
    /// Collected while a modification is open, else delivered at once. A mask of 0 is delivered like any other.
    HRESULT NotifyModify(u32 changeMask);
    HRESULT NotifyModifyAll() { return NotifyModify(m_allChanges); }

    void BeginModify();
    /// With the host's synchronisation on, a thread that waits to hear how another's delivery of its change went holds
    /// its modification meanwhile, which the deliverer's listeners may want: it then waits only so long.
    void BoundOutcomeWaits() { m_outcomeWaitsBounded = true; }
    /// The result of the delivery that the outermost end brings about. Empty when no modification was open.
    std::optional<HRESULT> EndModify();

protected:
    explicit CQRWCPP_ModifyNotifyManager(u32 allChanges) : m_allChanges(allChanges) {}
    ~CQRWCPP_ModifyNotifyManager() = default;

    virtual HRESULT CallOnModify(IQRW_Notify& listener, u32 changeMask) = 0;

private:
    /// How a change that another thread delivers went, for the thread that reported it.
    struct Outcome {
        HRESULT result = S_OK;
        bool delivered = false;
    };

    struct Queued {
        u32 changeMask;
        std::shared_ptr<Outcome> outcome; // Null where the reporter does not wait for it.
    };

    /// One delivery at a time, in the order of the changes: a thread that finds another's delivery running leaves its
    /// change to that thread, which sends it before it stops, and waits to hear how it went. On the delivering thread,
    /// a change reported from inside the delivery goes straight out, as it always has.
    HRESULT FireNotify(u32 changeMask);
    HRESULT DeliverNotify(u32 changeMask);

    const u32 m_allChanges;
    // Held for no call out.
    std::mutex m_stateMutex;
    std::condition_variable m_outcomeKnown;
    bool m_outcomeWaitsBounded = false;
    i32 m_openModifications = 0;
    std::optional<u32> m_pendingMask;
    std::thread::id m_deliverer; // Of the delivery in progress, if any.
    std::deque<Queued> m_queued;
    std::optional<u32> m_unqueuedMask; // What could not be queued for lack of memory, merged, to go last.
};

template <class Sender, class INotify, u32 kAllChanges>
class CQRWCPP_ModifyNotifyManagerT : public CQRWCPP_ModifyNotifyManager {
public:
    using Listener = INotify;

    /// The sender is the object that the manager is part of, so it is not counted.
    explicit CQRWCPP_ModifyNotifyManagerT(Sender* sender) : CQRWCPP_ModifyNotifyManager(kAllChanges), m_sender(sender)
    {
    }

protected:
    Sender* const m_sender;

private:
    HRESULT ReleaseNotify(IQRW_Notify& listener) final { return static_cast<INotify&>(listener).OnDetach(m_sender); }

    HRESULT CallOnModify(IQRW_Notify& listener, u32 changeMask) final
    {
        return static_cast<INotify&>(listener).OnModify(m_sender, changeMask);
    }
};

class CQRWCPP_NotifyManager_FilterT final
    : public CQRWCPP_ModifyNotifyManagerT<IQRW_Filter, IQRW_FilterNotify, QRW_CHANGE_ALL_FILTER> {
public:
    using CQRWCPP_ModifyNotifyManagerT::CQRWCPP_ModifyNotifyManagerT;

    /// Sends a status text, outside any modification. Only a failure stops it: all listeners share *cancel.
    HRESULT FireWithCallback(const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel);
};

using CQRWCPP_NotifyManager_EffectT =
    CQRWCPP_ModifyNotifyManagerT<IQRW_Effect, IQRW_EffectNotify, QRW_CHANGE_ALL_EFFECT>;
using CQRWCPP_NotifyManager_SettingPropertyT =
    CQRWCPP_ModifyNotifyManagerT<IQRW_SettingProperty, IQRW_SettingPropertyNotify, QRW_CHANGE_ALL_SETTINGPROPERTY>;

} // namespace QRWApiLib
