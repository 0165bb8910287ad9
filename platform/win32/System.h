// The system's headers, for this folder's sources only.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace Platform {

// The system's wide text is UTF-16 under another type name.

inline const wchar_t* Native(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

inline wchar_t* Native(char16_t* text)
{
    return reinterpret_cast<wchar_t*>(text);
}

/// The failure of the call that just failed. Never a success, even when that call left no error code.
inline HRESULT LastFailure()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

} // namespace Platform
