/*
 * Keeps one item per content key and drops its state either at once or at the item's next request.
 * InvalidateLater merely sets bits, which CatchUp takes and clears in one atomic step before
 * acting on them.
 */
#include "framework/process/ContentData.h"

#include <memory>

namespace QRWApiLib {

void CQRWCPP_SampleContentDataList::InvalidateAll()
{
    const CCriticalSectionLock lock(OwnLock());
    for (CQRWCPP_SampleContentDataItem* item : m_items)
        item->Invalidate();
}

void CQRWCPP_SampleContentDataList::ResetAll()
{
    const CCriticalSectionLock lock(OwnLock());
    for (CQRWCPP_SampleContentDataItem* item : m_items)
        item->Reset();
}

void CQRWCPP_SampleContentDataList::InvalidateLater(bool reset)
{
    const CCriticalSectionLock lock(OwnLock());
    // Bits add up until CatchUp runs, so a later call without reset does not take back an earlier
    // one with it.
    for (CQRWCPP_SampleContentDataItem* item : m_items)
        item->m_later |=
            CQRWCPP_SampleContentDataItem::kInvalidate | (reset ? CQRWCPP_SampleContentDataItem::kReset : 0);
}

void CQRWCPP_SampleContentDataItem::CatchUp()
{
    // As InvalidateAll and ResetAll would have done, in that order.
    const u32 later = m_later.exchange(0);
    if (later & kInvalidate)
        Invalidate();
    if (later & kReset)
        Reset();
}

void CQRWCPP_SampleContentDataList::Clear()
{
    for (CQRWCPP_SampleContentDataItem* item : m_items)
        delete item;
    m_items.RemoveAll();
}

CQRWCPP_SampleContentDataItem* CQRWCPP_SampleContentDataList::Find(const QRW_CONTENTKEY* key, ItemFactory factory)
{
    if (!key)
        return nullptr;
    // Search and append share one lock, so two requests with the same new key cannot create two
    // items.
    const CCriticalSectionLock lock(OwnLock());
    for (CQRWCPP_SampleContentDataItem* item : m_items) {
        if (item->Key() == *key)
            return item;
    }
    std::unique_ptr<CQRWCPP_SampleContentDataItem> item(factory ? factory(*key) : nullptr);
    // The unique_ptr gives the item up only after the list has taken it; a failed append deletes
    // it and returns null.
    return item && SUCCEEDED(m_items.Append(item.get())) ? item.release() : nullptr;
}

} // namespace QRWApiLib
