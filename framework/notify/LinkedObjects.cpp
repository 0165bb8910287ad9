/*
 * Holds a counted set of objects and locks or unlocks them as a group. Locking pins the current
 * set as a snapshot, and unlocking walks that same snapshot, so what is added or removed in
 * between does not alter which objects are unlocked. The section guards the set pointers and the
 * broadcast flag, and is free while the objects are called.
 */
#include "framework/notify/LinkedObjects.h"

#include "framework/object/Errors.h"

#include <utility>

namespace QRWApiLib {

namespace {

using Counts = decltype(CQRWCPP_LinkedObjects::Set::counts);

// Leaves out `end` itself: when the third object refuses its lock, the second and then the first
// are unlocked.
void UnlockBackwards(Counts::const_iterator begin, Counts::const_iterator end, u32 lockToken)
{
    while (end != begin)
        (--end)->first->UnlockWithKey(lockToken);
}

} // namespace

HRESULT CQRWCPP_LinkedObjects::Add(IQRW_SynchronizedObject* object)
{
    return CatchExceptions([&] {
        const CCriticalSectionLock lock(m_section);
        // A broadcast reads no counts, so they change in place.
        if (m_current && m_current->counts.contains(object)) {
            ++m_current->counts.at(object);
        } else {
            Changeable().counts.emplace(object, 1);
            // Set last, so that an allocation failing above reports no change.
            m_changed = true;
        }
        return S_OK;
    });
}

HRESULT CQRWCPP_LinkedObjects::Remove(IQRW_SynchronizedObject* object)
{
    return CatchExceptions([&] {
        const CCriticalSectionLock lock(m_section);
        if (!m_current || !m_current->counts.contains(object))
            return S_OK;
        if (u32& count = m_current->counts.at(object); count > 1) {
            --count;
        } else {
            Changeable().counts.erase(object);
            m_changed = true;
        }
        return S_OK;
    });
}

CQRWCPP_LinkedObjects::Set& CQRWCPP_LinkedObjects::Changeable()
{
    if (!m_current) {
        m_current = std::make_shared<Set>();
    } else if (m_current == m_snapshot) {
        auto copy = std::make_shared<Set>(*m_current);
        // The copy is made before keptAlive is filled, so the new current set carries no
        // references. Reserving first means that running out of memory leaves m_current as it was.
        m_current->keptAlive.reserve(m_current->counts.size());
        for (const auto& [object, count] : m_current->counts)
            m_current->keptAlive.emplace_back(object);
        m_current = std::move(copy);
    }
    return *m_current;
}

HRESULT CQRWCPP_LinkedObjects::LockLinkedObjects(u32 key, u32 lockToken)
{
    const Set* set = Broadcast();
    // An empty set still opens the broadcast, so an object added before the unlock stays out of
    // it.
    if (!set)
        return S_OK;
    for (auto each = set->counts.begin(); each != set->counts.end(); ++each) {
        const HRESULT result = CatchExceptions([&] { return each->first->LockWithToken(key, lockToken); });
        if (FAILED(result)) {
            UnlockBackwards(set->counts.begin(), each, lockToken);
            EndBroadcast();
            return result;
        }
    }
    return S_OK;
}

std::shared_ptr<const CQRWCPP_LinkedObjects::Set> CQRWCPP_LinkedObjects::UnlockLinkedObjects(u32 lockToken)
{
    if (const Set* set = Broadcast())
        CatchExceptions([&] {
            UnlockBackwards(set->counts.begin(), set->counts.end(), lockToken);
            return S_OK;
        });
    // Reached even if an unlock threw, so the broadcast does not stay open.
    return EndBroadcast();
}

HRESULT CQRWCPP_LinkedObjects::ForEachLinkedObject()
{
    std::shared_ptr<const Set> set;
    {
        const CCriticalSectionLock lock(m_section);
        // Chosen by the flag and not by a null snapshot, since a broadcast that began empty has
        // one and must visit nothing.
        set = m_broadcasting ? m_snapshot : m_current;
    }
    if (!set)
        return S_OK;
    return CatchExceptions([&] {
        for (const auto& entry : set->counts) {
            CQRWCPP_InterfacePtr<IQRW_DebugSynchronizedObject> debug;
            // An object that answers with nothing has no walk to take, as one without the interface.
            if (SUCCEEDED(debug.Query(*entry.first)) && debug)
                QRW_RETURN_IF_FAILED(debug->ForEachLinkedObject());
        }
        return S_OK;
    });
}

const CQRWCPP_LinkedObjects::Set* CQRWCPP_LinkedObjects::Broadcast()
{
    const CCriticalSectionLock lock(m_section);
    // The first call after EndBroadcast takes the snapshot; later ones get the same set back.
    if (!std::exchange(m_broadcasting, true))
        m_snapshot = m_current;
    return m_snapshot.get();
}

std::shared_ptr<const CQRWCPP_LinkedObjects::Set> CQRWCPP_LinkedObjects::EndBroadcast()
{
    const CCriticalSectionLock lock(m_section);
    m_broadcasting = false;
    return std::exchange(m_snapshot, nullptr);
}

} // namespace QRWApiLib
