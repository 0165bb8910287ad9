#include "framework/notify/FilterNotify.h"

#include "framework/object/Object.h"
#include "qrw/Filter.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace QRWApiLib {

namespace {

struct Parent {
    IQRWCPP_FilterNotifyOwner* owner;
    IQRW_SynchronizedObject* target;
};

} // namespace

/// Its parent is cleared when the filter goes, under a lock of its own; a call in progress keeps it until it returns.
class CQRWCPP_FilterNotifyUse::Sink : public CQRW_ObjectRoot<IQRW_FilterNotify, CQRWCPP_NullLockerImpl> {
public:
    ~Sink() override;

    /// The parent, and the thread noted as a user of it; nothing if the sink has been cut.
    Parent Enter()
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_parent.owner)
            return {};
        try {
            m_users.push_back(std::this_thread::get_id());
        } catch (const std::bad_alloc&) {
            return {};
        }
        return m_parent;
    }

    void Leave()
    {
        {
            const std::scoped_lock lock(m_mutex);
            m_users.erase(std::ranges::find(m_users, std::this_thread::get_id()));
        }
        m_idle.notify_all();
    }

    void Cut()
    {
        std::unique_lock lock(m_mutex);
        m_parent = {};
        // The calls of this thread are the ones that it is returning through, and must not be waited for.
        m_idle.wait(lock, [&] {
            return std::ranges::all_of(m_users,
                                       [](std::thread::id user) { return user == std::this_thread::get_id(); });
        });
    }

    HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Without a parent, the listener takes no part in any modification.
        return Forward([&](const Parent& parent) {
                   parent.target->AddRef();
                   *out = parent.target;
                   return S_OK;
               })
            .value_or(S_OK);
    }

    HRESULT QRW_CALL OnDetach(IQRW_Filter* sender) override
    {
        if (const auto forwarded =
                Forward([&](const Parent& parent) { return parent.owner->DetachNotifyFromInput(sender); }))
            return *forwarded;
        // As its filter would have done.
        return sender ? sender->RemoveNotify(this) : E_POINTER;
    }

    HRESULT QRW_CALL OnModify(IQRW_Filter* sender, u32 changeMask) override
    {
        return Forward([&](const Parent& parent) { return parent.owner->OnInputModify(sender, changeMask); })
            .value_or(S_OK);
    }

    HRESULT QRW_CALL OnStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) override
    {
        return Forward([&](const Parent& parent) {
                   return parent.owner->ForwardInputStatus(sender, text, length, kind, cancel);
               })
            .value_or(S_OK);
    }

protected:
    HRESULT InitializeInstance(void* param) override;

    bool Implements(const GUID& iid) const override
    {
        return iid == IQRW_Notify::kIid || CQRW_ObjectRoot::Implements(iid);
    }

private:
    /// The result of `call` with the parent; nothing once the sink has been cut.
    template <class Call>
    std::optional<HRESULT> Forward(Call call)
    {
        const Parent parent = Enter();
        if (!parent.owner)
            return std::nullopt;
        const HRESULT result = CatchExceptions([&] { return call(parent); });
        Leave();
        return result;
    }

    std::mutex m_mutex;
    std::condition_variable m_idle;
    Parent m_parent{};
    std::vector<std::thread::id> m_users; // A thread that calls through it again is noted again.
};

namespace {

using Sink = CQRWCPP_FilterNotifyUse::Sink;

std::mutex g_mutex;
std::map<const IQRW_Notify*, Sink*> g_sinks; // Every one that is alive.

} // namespace

CQRWCPP_FilterNotifyUse::Sink::~Sink()
{
    const std::scoped_lock lock(g_mutex);
    g_sinks.erase(this);
}

HRESULT CQRWCPP_FilterNotifyUse::Sink::InitializeInstance(void* param)
{
    m_parent = *static_cast<const Parent*>(param);
    return CatchExceptions([&] {
        const std::scoped_lock lock(g_mutex);
        g_sinks.emplace(this, this);
        return S_OK;
    });
}

HRESULT CreateFilterNotify(IQRWCPP_FilterNotifyOwner& owner, IQRW_SynchronizedObject& target, IQRW_FilterNotify** out)
{
    Parent parent{&owner, &target};
    return CQRW_Object<Sink>::CreateInstance(&parent, out);
}

void CutFilterNotify(IQRW_FilterNotify& listener)
{
    static_cast<Sink&>(listener).Cut();
}

CQRWCPP_FilterNotifyUse::CQRWCPP_FilterNotifyUse(const IQRW_Notify* listener)
{
    {
        const std::scoped_lock lock(g_mutex);
        const auto found = g_sinks.find(listener);
        if (found == g_sinks.end())
            return;
        m_sink = found->second;
    }
    // The caller holds a reference on the listener, so it outlives the visit.
    m_target = m_sink->Enter().target;
}

CQRWCPP_FilterNotifyUse::~CQRWCPP_FilterNotifyUse()
{
    if (m_target)
        m_sink->Leave();
}

} // namespace QRWApiLib
