/*
 * Carries a question and its answer between host and module: a key, an associated object, a list
 * of entries and at most one result. Reading and storing entries or the result goes through Get
 * and Store, which ask the ledger first, so a call that is made to fail changes nothing. Restart
 * empties the request for Clear and InitializeFrom but keeps the entry records for the next use.
 */
#include "host/ProcessRequest.h"

namespace StandIn {

ProcessRequest::Block* ProcessRequest::NewEntry()
{
    // Records from m_entryCount on are left from earlier use. After three entries were dropped,
    // the next three reuse their records and only a fourth grows the deque.
    if (std::size_t(m_entryCount) == m_entries.size())
        m_entries.emplace_back();
    return &m_entries[m_entryCount++];
}

ProcessRequest::Block* ProcessRequest::NewResult()
{
    m_hasResult = true;
    return &m_result;
}

// The records stay, but their buffers are released now; otherwise an idle request would keep them
// alive.
void ProcessRequest::DropEntries()
{
    while (m_entryCount > 0)
        m_entries[--m_entryCount].buffer.Reset();
}

// The object comes by value, so it stays held even when a request is initialised from itself.
void ProcessRequest::Restart(const QRW_CONTENTKEY& key, Ref<IQRW_AssociatedObject> associatedObject)
{
    m_key = key;
    m_associatedObject = std::move(associatedObject);
    DropEntries();
    m_result.buffer.Reset();
    m_hasResult = false;
}

HRESULT ProcessRequest::Get(std::string_view call, const Block* block, HRESULT ifMissing,
                            const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit(call));
    // The outputs are left untouched here, as they are on an injected failure.
    if (!block)
        return ifMissing;
    *type = &block->type;
    if (buffer)
        *buffer = block->buffer.Share();
    return S_OK;
}

HRESULT ProcessRequest::Store(std::string_view call, Block* (ProcessRequest::*place)(), const QRW_AUDIOMEDIATYPE* type,
                              IQRW_MemoryBuffer* buffer, QRW_AUDIOMEDIATYPE** stored)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit(call));
    // Checked before place runs, so that a null type neither adds an entry nor marks a result as
    // set.
    if (!type)
        return E_POINTER;
    Block& block = *(this->*place)();
    // The right side is a complete copy before the record changes, so type may point into this
    // very record, as when a type from GetResultType is passed to SetResult.
    block = {*type, buffer};
    if (stored)
        *stored = &block.type;
    return S_OK;
}

HRESULT ProcessRequest::Clear()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("Clear"));
    Restart({}, nullptr);
    return S_OK;
}

HRESULT ProcessRequest::InitializeFrom(IQRW_ProcessRequest* other, u32)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("InitializeFrom"));
    if (!other)
        return E_POINTER;
    // The cast holds only for a ProcessRequest; another implementation of the interface would be
    // misread.
    const auto& model = static_cast<ProcessRequest&>(*other);
    // The model's entries and result are not taken over.
    Restart(model.m_key, model.m_associatedObject);
    return S_OK;
}

HRESULT ProcessRequest::GetAssociatedObject(IQRW_AssociatedObject** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("GetAssociatedObject"));
    *out = m_associatedObject.Share();
    return S_OK;
}

HRESULT ProcessRequest::SetDescriptor(const QRW_CONTENTKEY* key)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("SetDescriptor"));
    if (!key)
        return E_POINTER;
    m_key = *key;
    return S_OK;
}

HRESULT ProcessRequest::GetEntry(i32 index, const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer)
{
    return Get("GetEntry", Entry(index), E_INVALIDARG, type, buffer);
}

HRESULT ProcessRequest::GetEntryType(i32 index, const QRW_AUDIOMEDIATYPE** type)
{
    return Get("GetEntryType", Entry(index), E_INVALIDARG, type, nullptr);
}

HRESULT ProcessRequest::AddEntry(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer)
{
    return Store("AddEntry", &ProcessRequest::NewEntry, type, buffer, nullptr);
}

HRESULT ProcessRequest::AddEntryEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                   QRW_AUDIOMEDIATYPE** stored)
{
    return Store("AddEntryEx", &ProcessRequest::NewEntry, type, buffer, stored);
}

HRESULT ProcessRequest::ClearEntries()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("ClearEntries"));
    DropEntries();
    return S_OK;
}

HRESULT ProcessRequest::GetResult(const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer)
{
    return Get("GetResult", Result(), E_UNEXPECTED, type, buffer);
}

HRESULT ProcessRequest::GetResultType(const QRW_AUDIOMEDIATYPE** type)
{
    return Get("GetResultType", Result(), E_UNEXPECTED, type, nullptr);
}

HRESULT ProcessRequest::SetResult(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer)
{
    return Store("SetResult", &ProcessRequest::NewResult, type, buffer, nullptr);
}

HRESULT ProcessRequest::SetResultEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                    QRW_AUDIOMEDIATYPE** stored)
{
    return Store("SetResultEx", &ProcessRequest::NewResult, type, buffer, stored);
}

} // namespace StandIn
