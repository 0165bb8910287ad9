// What travels up a chain of filters: a content, the forms in which it is wanted, and at last the answer.
#pragma once

#include "qrw/MemoryBuffer.h"

/// The top byte of a request's kind says what is asked; the other bits travel along.
inline constexpr u32 QRW_REQUEST_KIND_MASK = 0xFF000000;
/// Set the result to the samples of one of the entries. It may be short at the content's end, and is empty past it.
inline constexpr u32 QRW_REQUEST_FILL = 0x01000000;
/// Make the entries a list of the types that can be delivered.
inline constexpr u32 QRW_REQUEST_NEGOTIATE = 0x02000000;

/// Filters pass on untouched the requests for any other content.
inline constexpr u32 QRW_CONTENTFLAG_AUDIO = 0x2000000;
/// Only in this mode will a filter read a whole content to analyse it of its own accord.
inline constexpr u32 QRW_CONTENTMODE_ANALYZE = 1;

struct QRW_CONTENTKEY {
    GUID ContentId;
    u32 Flags;
    u32 Mode;
    u32 Tag;

    friend constexpr bool operator==(const QRW_CONTENTKEY&, const QRW_CONTENTKEY&) = default;
};

static_assert(sizeof(QRW_CONTENTKEY) == 28 && offsetof(QRW_CONTENTKEY, Flags) == 16 &&
              offsetof(QRW_CONTENTKEY, Mode) == 20 && offsetof(QRW_CONTENTKEY, Tag) == 24);

/// The records that come back are the request's own copies, good until its entries or its result change.
struct IQRW_ProcessRequest : IUnknown {
    /// Back to an empty request.
    virtual HRESULT QRW_CALL Clear() = 0; // 3
    /// Takes over the other's descriptor, with no entries.
    virtual HRESULT QRW_CALL InitializeFrom(IQRW_ProcessRequest* other, u32) = 0;  // 4
    virtual HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) = 0; // 5
    QRW_PLACEHOLDER_SLOTS(6);
    virtual const QRW_CONTENTKEY* QRW_CALL GetDescriptor() = 0;            // 7
    virtual HRESULT QRW_CALL SetDescriptor(const QRW_CONTENTKEY* key) = 0; // 8

    virtual i32 QRW_CALL GetEntryCount() = 0;                                                                      // 9
    virtual HRESULT QRW_CALL GetEntry(i32 index, const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) = 0; // 10
    virtual HRESULT QRW_CALL GetEntryType(i32 index, const QRW_AUDIOMEDIATYPE** type) = 0;                         // 11
    QRW_PLACEHOLDER_SLOTS(12);
    /// A buffer given here is the one that the source fills; with none, the source brings its own.
    virtual HRESULT QRW_CALL AddEntry(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) = 0; // 13
    /// AddEntry, handing back the stored record for the caller to complete.
    virtual HRESULT QRW_CALL AddEntryEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                        QRW_AUDIOMEDIATYPE** stored) = 0; // 14
    QRW_PLACEHOLDER_SLOTS(15);
    virtual HRESULT QRW_CALL ClearEntries() = 0; // 16

    virtual HRESULT QRW_CALL GetResult(const QRW_AUDIOMEDIATYPE** type, IQRW_MemoryBuffer** buffer) = 0; // 17
    virtual HRESULT QRW_CALL GetResultType(const QRW_AUDIOMEDIATYPE** type) = 0;                         // 18
    QRW_PLACEHOLDER_SLOTS(19);
    virtual HRESULT QRW_CALL SetResult(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) = 0; // 20
    /// SetResult, handing back the stored record for the caller to complete.
    virtual HRESULT QRW_CALL SetResultEx(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                         QRW_AUDIOMEDIATYPE** stored) = 0; // 21
};
