#include "framework/notify/FilterNotify.h"

#include "framework/object/Object.h"
#include "qrw/Filter.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace QRWApiLib {

namespace {

struct Parent {
    IQRWCPP_FilterNotifyOwner* owner;
    IQRW_SynchronizedObject* target;
};

} // namespace

/// Its parent is cleared when the filter goes, under a lock of its own. A call in progress keeps the parent whole
/// until it returns: the filter's deletion waits for the last of them, which then carries it out.
class CQRWCPP_FilterNotifyUse::Sink : public CQRW_ObjectRoot<IQRW_FilterNotify, CQRWCPP_NullLockerImpl> {
public:
    ~Sink() override;

    /// The parent, counted as in use; nothing if the sink has been cut.
    Parent Enter()
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_parent.owner)
            return {};
        ++m_users;
        return m_parent;
    }

    /// Ends a successful Enter. The last call out of a cut sink deletes its filter, if the filter has gone meanwhile;
    /// that may release the sink too, so nothing here touches it afterwards.
    void Leave()
    {
        FilterDeletion deletion;
        {
            const std::scoped_lock lock(m_mutex);
            if (--m_users > 0 || !m_deletion.remove)
                return;
            deletion = std::exchange(m_deletion, {});
        }
        deletion.remove(deletion.filter);
    }

    void Cut()
    {
        // Nobody waits here: a call still inside may need a lock that the cutting thread holds.
        const std::scoped_lock lock(m_mutex);
        m_parent = {};
    }

    void Delete(const FilterDeletion& deletion)
    {
        {
            const std::scoped_lock lock(m_mutex);
            if (m_users > 0) {
                m_deletion = deletion;
                return;
            }
        }
        deletion.remove(deletion.filter);
    }

    HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // Without a parent, or with one that is going, the listener takes no part in any modification.
        return Forward([&](const Parent& parent) {
                   if (parent.owner->AddTargetRef())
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
    Parent m_parent{};
    i32 m_users = 0; // Calls inside the parent, nested ones counted.
    FilterDeletion m_deletion{};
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

void DeleteAfterFilterNotify(IQRW_FilterNotify& listener, const FilterDeletion& deletion)
{
    static_cast<Sink&>(listener).Delete(deletion);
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
