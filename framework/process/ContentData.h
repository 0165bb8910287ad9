// A filter may serve several contents in turn. What it has learnt about each, and where it stands in it, is an item.
#pragma once

#include "base/Vector.h"
#include "framework/object/Locks.h"
#include "qrw/ProcessRequest.h"

#include <atomic>
#include <new>

namespace QRWApiLib {

inline namespace DelphiPort {

/// A request holds the item's lock. Reset and Invalidate run under the filter's write lock, which keeps requests out,
/// or under the item's lock, in CatchUp.
class CQRWCPP_SampleContentDataItem : public CQRWCPP_SynchronizedObjectInheritedT<CQRWCPP_SimpleCSSyncImpl> {
public:
    explicit CQRWCPP_SampleContentDataItem(const QRW_CONTENTKEY& key) : m_key(key) {}
    virtual ~CQRWCPP_SampleContentDataItem() = default;

    const QRW_CONTENTKEY& Key() const { return m_key; }

    /// Drops what was learnt about the content.
    virtual void Invalidate() {}
    /// Drops what a kernel carries from block to block. For most classes the two are the same.
    virtual void Reset() { Invalidate(); }

    /// Under the item's lock, before a request uses it: what InvalidateLater left for it to drop.
    void CatchUp();

private:
    friend class CQRWCPP_SampleContentDataList;

    static constexpr u32 kInvalidate = 1;
    static constexpr u32 kReset = 2;

    const QRW_CONTENTKEY m_key;
    std::atomic<u32> m_later = 0;
};

/// The list without its item type.
class CQRWCPP_SampleContentDataList : public CQRWCPP_SynchronizedObjectInheritedT<CQRWCPP_SimpleCSSyncImpl> {
public:
    ~CQRWCPP_SampleContentDataList() { Clear(); }

    void InvalidateAll();
    void ResetAll();
    /// For a change that arrives while requests may hold any item: each item drops what it must at its next request.
    void InvalidateLater(bool reset);
    /// Destroys every item, under the filter's write lock.
    void Clear();

protected:
    using ItemFactory = CQRWCPP_SampleContentDataItem* (*)(const QRW_CONTENTKEY& key);

    /// With a factory, a missing item is made.
    CQRWCPP_SampleContentDataItem* Find(const QRW_CONTENTKEY* key, ItemFactory factory);

    CQRWCPP_Vector<CQRWCPP_SampleContentDataItem*> m_items; // Owned, in the order of their creation.
};

template <class Item>
class CQRWCPP_SampleContentDataListT : public CQRWCPP_SampleContentDataList {
public:
    Item* FindItem(const QRW_CONTENTKEY* key) { return static_cast<Item*>(Find(key, nullptr)); }

    /// Null for a null key, or when memory is short.
    Item* FindOrCreate(const QRW_CONTENTKEY* key) { return static_cast<Item*>(Find(key, &Create)); }

    template <class Visit>
    void ForEach(Visit visit)
    {
        const CCriticalSectionLock lock(OwnLock());
        for (CQRWCPP_SampleContentDataItem* item : m_items)
            visit(static_cast<Item&>(*item));
    }

private:
    static CQRWCPP_SampleContentDataItem* Create(const QRW_CONTENTKEY& key) { return new (std::nothrow) Item(key); }
};

} // namespace DelphiPort

} // namespace QRWApiLib
