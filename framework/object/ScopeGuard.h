#pragma once

#include "platform/InterfacePtr.h"
#include "qrw/Results.h"

namespace QRWApiLib {

/// Brackets a scope with the Begin and End calls that `Calls` names, and keeps the object alive meanwhile.
///
/// End follows only a Begin that did not fail, and its result is dropped. On a null object the result is S_FALSE and
/// nothing is called.
template <class Calls, class I>
class CQRWCPP_InitializeAndFinalizeBaseT {
public:
    template <class... Arguments>
    explicit CQRWCPP_InitializeAndFinalizeBaseT(I* object, Arguments... arguments)
        : m_object(object), m_result(object ? Calls::Begin(*object, arguments...) : S_FALSE)
    {
    }

    ~CQRWCPP_InitializeAndFinalizeBaseT()
    {
        if (m_object && SUCCEEDED(m_result))
            Calls::End(*m_object);
    }

    CQRWCPP_InitializeAndFinalizeBaseT(const CQRWCPP_InitializeAndFinalizeBaseT&) = delete;
    CQRWCPP_InitializeAndFinalizeBaseT& operator=(const CQRWCPP_InitializeAndFinalizeBaseT&) = delete;

    HRESULT Result() const { return m_result; }

protected:
    I* Object() const { return m_object.Get(); }

private:
    const CQRWCPP_InterfacePtr<I> m_object;
    const HRESULT m_result;
};

} // namespace QRWApiLib
