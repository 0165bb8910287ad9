#pragma once

#include "platform/InterfacePtr.h"
#include "platform/Sync.h"
#include "qrw/SynchronizedObject.h"

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace QRWApiLib {

/// The objects that are locked together with their owner: a filter's inputs. Whoever adds one keeps it alive.
///
/// A broadcast lasts from locking them to unlocking them, and keeps to the set that it began with. The host's
/// synchroniser sees to it that only one runs at a time.
class CQRWCPP_LinkedObjects {
public:
    struct Set {
        std::map<IQRW_SynchronizedObject*, u32> counts;
        /// Filled when the set is left to a running broadcast, which may outlast the owner's references.
        std::vector<CQRWCPP_InterfacePtr<IQRW_SynchronizedObject>> keptAlive;
    };

    /// Both count, and fail only for lack of memory.
    HRESULT Add(IQRW_SynchronizedObject* object);
    HRESULT Remove(IQRW_SynchronizedObject* object);
    /// Whether an object has come or gone since the last call.
    bool TakeChanged() { return m_changed.exchange(false); }

    /// Begins a broadcast. A refusal unlocks the earlier objects and ends it.
    HRESULT LockLinkedObjects(u32 key, u32 lockToken);
    /// Ends the broadcast. Dropping the answer may finalise objects that were removed meanwhile.
    std::shared_ptr<const Set> UnlockLinkedObjects(u32 lockToken);

    /// Has each object walk its own linked objects: those of the running broadcast, if the host has asked for one.
    /// The caller keeps Add and Remove out meanwhile.
    HRESULT ForEachLinkedObject();

private:
    /// The set of the running broadcast, which begins here if there is none. Null stands for an empty one.
    const Set* Broadcast();
    std::shared_ptr<const Set> EndBroadcast();
    /// The current set, once no broadcast walks it.
    Set& Changeable();

    CCriticalSection m_section;
    std::shared_ptr<Set> m_current;        // Null until an object is added.
    std::shared_ptr<const Set> m_snapshot; // Null outside a broadcast.
    bool m_broadcasting = false;
    std::atomic<bool> m_changed = false;
};

} // namespace QRWApiLib
