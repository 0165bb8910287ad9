// Shared UTF-16 text. The host makes these while the module is started, the module before and after.
#pragma once

#include "qrw/Unknown.h"

/// Lengths count characters and leave out the terminating NUL.
struct IQRW_StringBuffer : IUnknown {
    static constexpr GUID kIid = "{85D5F4BA-479C-466F-8C3F-50B198EB99DF}"_guid;
    static constexpr GUID kSecondIid = "{FF015A3D-B558-425F-B8CE-87B880545528}"_guid;

    /// Copies as much as fits, with no NUL, and tells how much that was. With no room given, tells the length.
    virtual HRESULT QRW_CALL GetString(QRW_CHAR* buffer, i32 capacity, i32* length) = 0; // 3
    virtual HRESULT QRW_CALL SetString(const QRW_CHAR* text, i32 length) = 0;            // 4
    /// A second buffer with the same text. A later change of either leaves the other alone.
    virtual HRESULT QRW_CALL Clone(IQRW_StringBuffer** out) = 0; // 5
    /// The NUL-terminated text.
    virtual const QRW_CHAR* QRW_CALL GetBuffer() = 0; // 6
    virtual i32 QRW_CALL GetLength() = 0;             // 7
    /// Replaces the text by room for `length` characters, which the caller then writes.
    virtual HRESULT QRW_CALL AllocBuffer(i32 length, QRW_CHAR** out) = 0; // 8
};
