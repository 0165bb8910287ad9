// The listener that a filter registers with each of its inputs.
#pragma once

#include "qrw/Notify.h"

namespace QRWApiLib {

/// Where the events of a filter's inputs end up.
struct IQRWCPP_FilterNotifyOwner {
    virtual HRESULT DetachNotifyFromInput(IQRW_Filter* sender) = 0;
    virtual HRESULT OnInputModify(IQRW_Filter* sender, u32 changeMask) = 0;
    virtual HRESULT ForwardInputStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind,
                                       BOOL* cancel) = 0;

protected:
    ~IQRWCPP_FilterNotifyOwner() = default;
};

/// `target` is what the inputs draw into their modifications. The listener keeps neither it nor `owner` alive, so
/// they must remove it from every input before they go.
HRESULT CreateFilterNotify(IQRWCPP_FilterNotifyOwner& owner, IQRW_SynchronizedObject& target, IQRW_FilterNotify** out);

/// The target of a listener that was made here, without a reference. Null for one of the host's, which is not called.
IQRW_SynchronizedObject* FilterNotifyTarget(const IQRW_Notify* listener);

} // namespace QRWApiLib
