#include "framework/object/Errors.h"

#include "framework/object/ModuleGlobals.h"
#include "platform/Text.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

namespace QRWApiLib {

namespace {

template <class... Types>
bool IsAnyOf(const std::exception& exception)
{
    return (dynamic_cast<const Types*>(&exception) || ...);
}

HRESULT ReportToHost(IQRW_Host& host, const char* message)
{
    std::u16string text;
    try {
        text = Platform::SystemAnsiToWide(message);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Preset, so that a host which only logs the text does not turn the failure into a success.
    HRESULT hostResult = E_FAIL;
    QRW_RETURN_IF_FAILED(host.ReportError(E_FAIL, text.c_str(), u32(text.size()), &hostResult));
    return hostResult;
}

} // namespace

void ThrowIfFailed(HRESULT result)
{
    if (SUCCEEDED(result))
        return;
    switch (result) {
    case E_INVALIDARG:
        throw std::invalid_argument("std::invalid_argument");
    case E_OUTOFMEMORY:
        throw std::bad_alloc();
    case E_NOINTERFACE:
        throw std::bad_cast();
    default:
        throw Corvane::Base::CHResultException(result);
    }
}

bool MapExceptionToHResult(const std::exception& exception, HRESULT* out)
{
    if (IsAnyOf<std::bad_alloc>(exception))
        *out = E_OUTOFMEMORY;
    else if (IsAnyOf<std::out_of_range, std::invalid_argument, std::range_error>(exception))
        *out = E_INVALIDARG;
    else if (IsAnyOf<std::bad_cast>(exception))
        *out = E_NOINTERFACE;
    else if (const auto* carrier = dynamic_cast<const Corvane::Base::CHResultException*>(&exception))
        *out = carrier->Code();
    else
        return false;
    return true;
}

HRESULT ExceptionToHResult(const std::exception& exception)
{
    HRESULT result = E_FAIL;
    if (MapExceptionToHResult(exception, &result) || !HasHost())
        return result;
    return ReportToHost(*GetHost(), exception.what());
}

} // namespace QRWApiLib
