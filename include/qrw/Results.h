// Result codes.
#pragma once

#include "qrw/Types.h"

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002);
inline constexpr HRESULT E_POINTER = HRESULT(0x80004003);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = HRESULT(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);

/// A filter has no upstream source.
inline constexpr HRESULT QRW_E_NO_SOURCE = HRESULT(0x80048000);
/// The source offers no 32-bit float media type.
inline constexpr HRESULT QRW_E_NO_FLOAT_FORMAT = HRESULT(0x80048001);
/// Formats, lengths or channel masks do not fit.
inline constexpr HRESULT QRW_E_FORMAT_MISMATCH = HRESULT(0x80048002);
/// A request kind that the filter does not handle.
inline constexpr HRESULT QRW_E_UNKNOWN_REQUEST = HRESULT(0x80048005);
/// A progress sink or a status sink stopped an analysis.
inline constexpr HRESULT QRW_E_CANCELLED = HRESULT(0x80048008);
/// The class package knows no such CLSID.
inline constexpr HRESULT QRW_E_UNKNOWN_CLASS = HRESULT(0x8004800B);

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}

constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

#define QRW_RETURN_IF_FAILED(...)                                                                                      \
    do {                                                                                                               \
        if (const HRESULT qrwResult = (__VA_ARGS__); FAILED(qrwResult))                                                \
            return qrwResult;                                                                                          \
    } while (false)
