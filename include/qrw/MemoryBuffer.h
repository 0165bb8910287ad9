// The host's sample buffers, and its service for making and judging them.
#pragma once

#include "qrw/MediaType.h"
#include "qrw/Unknown.h"

/// Travels with a request or a buffer, and configures the entries of the requests that are made on their behalf.
struct IQRW_AssociatedObject : IUnknown {
    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8);
    virtual HRESULT QRW_CALL FillEntry(QRW_RANGE* destination, const QRW_RANGE* range, u32, u32) = 0; // 9
};

inline constexpr u32 QRW_LOCK_READ = 0;
inline constexpr u32 QRW_LOCK_MODIFY = 1;

struct IQRW_MemoryBuffer : IUnknown {
    /// Null when the buffer has none.
    virtual HRESULT QRW_CALL GetAssociatedObject(IQRW_AssociatedObject** out) = 0;   // 3
    virtual HRESULT QRW_CALL SetAssociatedObject(IQRW_AssociatedObject* object) = 0; // 4
    QRW_PLACEHOLDER_SLOTS(5, 6, 7, 8);
    /// A buffer over some of this one's frames. The module passes 0 and 1 for the unnamed arguments.
    virtual HRESULT QRW_CALL CreateSubBuffer(i64 firstFrame, i64, i32 frameCount, u32,
                                             IQRW_MemoryBuffer** out) = 0; // 9
    QRW_PLACEHOLDER_SLOTS(10, 11, 12);
    virtual i32 QRW_CALL GetFrameCapacity() = 0; // 13
    QRW_PLACEHOLDER_SLOTS(14, 15, 16);
    /// The contents are about to be written afresh, and the host may discard them.
    virtual HRESULT QRW_CALL Invalidate() = 0;   // 17
    virtual HRESULT QRW_CALL Lock(u32 mode) = 0; // 18
    QRW_PLACEHOLDER_SLOTS(19);
    virtual HRESULT QRW_CALL Unlock() = 0; // 20
    QRW_PLACEHOLDER_SLOTS(21);
    /// The first sample; good only while the buffer is locked.
    virtual void* QRW_CALL GetPointer() = 0; // 22
};

inline constexpr GUID CLSID_AudioFormatService = "{D71F7D40-CFDB-444E-B90E-BC4B5119E6FE}"_guid;

struct IQRW_AudioFormatService : IUnknown {
    static constexpr GUID kIid = "{9CF5CD31-6FC6-41E5-ACD8-4A09AF3D705C}"_guid;

    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                          28, 29, 30, 31, 32, 33, 34, 35, 36);
    /// True for the same type.
    virtual BOOL QRW_CALL CompareMediaTypes(const QRW_AUDIOMEDIATYPE* a, const QRW_AUDIOMEDIATYPE* b,
                                            u32 flag) = 0; // 37
    QRW_PLACEHOLDER_SLOTS(38, 39);
    /// True when the type is usable and the buffer, if there is one, can hold it.
    virtual BOOL QRW_CALL CheckMediaType(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer) = 0; // 40
    QRW_PLACEHOLDER_SLOTS(41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
                          64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74);
    /// The module hands the second and third values back to CreateMemoryBufferOnData, and reads only the first.
    virtual HRESULT QRW_CALL DescribeMediaType(const QRW_AUDIOMEDIATYPE* type, u32* bytesPerFrame, u32* second,
                                               u32* third, u32* fourth) = 0; // 75
    QRW_PLACEHOLDER_SLOTS(76);
    virtual HRESULT QRW_CALL CreateMemoryBuffer(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer** out) = 0; // 77
    QRW_PLACEHOLDER_SLOTS(78, 79, 80, 81, 82, 83, 84, 85, 86);
    /// A buffer over some frames of another.
    virtual HRESULT QRW_CALL CreateMemoryBufferView(const QRW_AUDIOMEDIATYPE* type, IQRW_MemoryBuffer* buffer,
                                                    i32 firstFrame, i32 frameCount, IQRW_MemoryBuffer** out) = 0; // 87
};
