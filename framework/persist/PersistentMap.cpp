/*
 * Keeps byte values under GUID keys in an ordered map, with one lock around every access, and
 * moves the whole map into and out of a saved chunk. A load empties the map and then feeds each
 * record through SetValue, the path that callers use too. Load and save hold the lock from start
 * to end, so other threads wait and meet the map before or after, not halfway.
 */
#include "framework/persist/PersistentMap.h"

#include "framework/object/Errors.h"
#include "framework/persist/Records.h"

#include <cstring>
#include <iterator>

namespace QRWApiLib {

HRESULT CQRWCPP_PersistentMap::GetValue(const GUID& key, void* buffer, i32 size, u32* needed) const
{
    const CCriticalSectionLock lock(m_section);
    const auto found = m_values.find(key);
    // With neither output there is nothing to answer, so the call is refused like an unknown key.
    if ((!buffer && !needed) || found == m_values.end())
        return E_INVALIDARG;
    const CQRWCPP_ByteBuffer& value = found->second;
    if (buffer) {
        // A buffer of 8 bytes for a value of 16 gets E_INVALIDARG and leaves `needed` unwritten. A
        // negative size fails here too.
        if (size < value.Size())
            return E_INVALIDARG;
        std::memcpy(buffer, value.Data(), std::size_t(value.Size()));
    }
    if (needed)
        *needed = u32(value.Size());
    return S_OK;
}

HRESULT CQRWCPP_PersistentMap::SetValue(const GUID& key, const void* data, i32 size)
{
    if (size < 0 || (!data && size > 0))
        return E_INVALIDARG;
    const CCriticalSectionLock lock(m_section);
    if (size == 0) {
        m_values.erase(key);
        return S_OK;
    }
    // The copy is complete before the map is touched, so running out of memory here keeps the old
    // value.
    CQRWCPP_ByteBuffer value;
    QRW_RETURN_IF_FAILED(value.Resize(size));
    std::memcpy(value.Data(), data, std::size_t(size));
    return CatchExceptions([&] {
        m_values.insert_or_assign(key, std::move(value));
        return S_OK;
    });
}

HRESULT CQRWCPP_PersistentMap::Clear()
{
    const CCriticalSectionLock lock(m_section);
    m_values.clear();
    return S_OK;
}

u32 CQRWCPP_PersistentMap::GetCount() const
{
    const CCriticalSectionLock lock(m_section);
    return u32(m_values.size());
}

HRESULT CQRWCPP_PersistentMap::GetKey(i32 index, GUID* key) const
{
    const CCriticalSectionLock lock(m_section);
    // An index holds only until the next change of the map, since the lock covers one call. The
    // walk to it is linear.
    if (index < 0 || u32(index) >= m_values.size() || !key)
        return E_INVALIDARG;
    *key = std::next(m_values.begin(), index)->first;
    return S_OK;
}

HRESULT CQRWCPP_PersistentMap::ReadContent(IQRW_ChunkReader& reader)
{
    const CCriticalSectionLock lock(m_section);
    // The old values go first: a load that fails midway leaves just the records read up to then.
    m_values.clear();
    RecordBuffer record;
    while (SUCCEEDED(reader.MoveNext())) {
        GUID key{};
        u32 size = 0;
        QRW_RETURN_IF_FAILED(reader.GetCurrentKey(&key, &size));
        if (FAILED(record.Reset(size)))
            return E_OUTOFMEMORY;
        QRW_RETURN_IF_FAILED(record.Read(reader));
        // SetValue takes m_section again on this thread, so the section must allow re-entry. If a
        // key comes twice, the later record wins, and one that delivered nothing removes the key.
        QRW_RETURN_IF_FAILED(SetValue(key, record.Data(), i32(record.Delivered())));
    }
    return S_OK;
}

HRESULT CQRWCPP_PersistentMap::WriteContent(IQRW_ChunkWriter& writer)
{
    const CCriticalSectionLock lock(m_section);
    for (const auto& [key, value] : m_values)
        QRW_RETURN_IF_FAILED(writer.WriteData(&key, value.Data(), u32(value.Size())));
    return S_OK;
}

} // namespace QRWApiLib
