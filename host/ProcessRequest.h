/*
 * Keeps entries in a pool with a separate count, and the result in a single slot with a flag, so
 * that emptying either leaves its storage in place. The types handed out are pointers straight
 * into these records, and show new contents once a record is used again.
 */
#pragma once

#include "host/HostObject.h"
#include "qrw/ProcessRequest.h"

#include <deque>

namespace StandIn {

/// A request that is used again allocates nothing.
class ProcessRequest final : public HostObject<IQRW_ProcessRequest> {
public:
    using HostObject::HostObject;

    /// Stays until Clear, and passes to the requests that are initialised from this one.
    void SetAssociatedObject(Ref<IQRW_AssociatedObject> object) { m_associatedObject = std::move(object); }

    HRESULT QRW_CALL Clear() override;
    // Takes the key and associated object of the other request, and drops the entries and result
    // held here.
    HRESULT QRW_CALL InitializeFrom(IQRW_ProcessRequest* other, u32) override;
    HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) override;
    // Points at the member itself, so a later SetDescriptor or Clear changes what the caller sees.
    const QRW_CONTENTKEY* QRW_CALL GetDescriptor() override { return &m_key; }
    HRESULT QRW_CALL SetDescriptor(const QRW_CONTENTKEY* key) override;

    i32 QRW_CALL GetEntryCount() override { return m_entryCount; }
    // Answers E_INVALIDARG for an index outside 0 to GetEntryCount() - 1. The buffer argument may
    // be null when only the type is wanted.
    HRESULT QRW_CALL GetEntry(i32 index, const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) override;
    HRESULT QRW_CALL GetEntryType(i32 index, const QRW_AUDIOMEDIATYPE** type) override;
    HRESULT QRW_CALL AddEntry(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override;
    // If stored is not null, it receives the request's own copy of the type, which the caller can
    // alter in place.
    HRESULT QRW_CALL AddEntryEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                QRW_AUDIOMEDIATYPE** stored) override;
    HRESULT QRW_CALL ClearEntries() override;

    /// Both answer E_UNEXPECTED while no result is set.
    HRESULT QRW_CALL GetResult(const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) override;
    HRESULT QRW_CALL GetResultType(const QRW_AUDIOMEDIATYPE** type) override;
    // Replaces a result that is already set.
    HRESULT QRW_CALL SetResult(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) override;
    HRESULT QRW_CALL SetResultEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                 QRW_AUDIOMEDIATYPE** stored) override;

private:
    struct Block {
        QRW_AUDIOMEDIATYPE type{};
        Ref<IQRW_MemoryBuffer> buffer;
    };

    // The bound is m_entryCount, not the size of the pool: with two entries in a pool of five,
    // index 2 gives null.
    Block* Entry(i32 index) { return index >= 0 && index < m_entryCount ? &m_entries[index] : nullptr; }
    Block* NewEntry();
    Block* Result() { return m_hasResult ? &m_result : nullptr; }
    Block* NewResult();
    void DropEntries();
    void Restart(const QRW_CONTENTKEY& key, Ref<IQRW_AssociatedObject> associatedObject);

    // The call argument is the name under which the ledger counts the public method.
    HRESULT Get(std::string_view call, const Block* block, HRESULT ifMissing, const QRW_AUDIOMEDIATYPE** type,
                IQRW_MemoryBuffer** buffer);
    HRESULT Store(std::string_view call, Block* (ProcessRequest::*place)(), const QRW_AUDIOMEDIATYPE* type,
                  IQRW_MemoryBuffer* buffer, QRW_AUDIOMEDIATYPE** stored);

    QRW_CONTENTKEY m_key{};
    Ref<IQRW_AssociatedObject> m_associatedObject;
    /// Never shrinks, and never moves a record that has been handed out.
    std::deque<Block> m_entries;
    i32 m_entryCount = 0;
    Block m_result;
    // Needed because Restart leaves the old type behind in m_result.
    bool m_hasResult = false;
};

} // namespace StandIn
