// Inside the module a failure may travel as an exception; across an interface it is always a result code.
#pragma once

#include "qrw/Results.h"

#include <exception>

namespace Corvane::Base {

class CHResultException : public std::exception {
public:
    explicit CHResultException(HRESULT code) : m_code(code) {}

    const char* what() const noexcept override { return "HRESULT exception"; }
    HRESULT Code() const { return m_code; }

private:
    HRESULT m_code;
};

} // namespace Corvane::Base

namespace QRWApiLib {

void ThrowIfFailed(HRESULT result);

/// False, with *out untouched, for an exception that no code stands for.
bool MapExceptionToHResult(const std::exception& exception, HRESULT* out);

/// The exception's code. One that has none is reported to the host, which may choose the answer; else it is E_FAIL.
HRESULT ExceptionToHResult(const std::exception& exception);

/// The boundary: runs `work` and answers its result, or the code of the standard exception that ended it.
template <class Work>
HRESULT CatchExceptions(Work&& work)
{
    try {
        return work();
    } catch (const std::exception& exception) {
        return ExceptionToHResult(exception);
    }
}

} // namespace QRWApiLib
