// The listener that a filter registers with each of its inputs.
#pragma once

#include "qrw/Notify.h"

namespace QRWApiLib {

/// Where the events of a filter's inputs end up.
struct IQRWCPP_FilterNotifyOwner {
    /// Adds a reference to the listener's target, unless its last reference has gone.
    virtual bool AddTargetRef() = 0;
    virtual HRESULT DetachNotifyFromInput(IQRW_Filter* sender) = 0;
    virtual HRESULT OnInputModify(IQRW_Filter* sender, u32 changeMask) = 0;
    virtual HRESULT ForwardInputStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind,
                                       BOOL* cancel) = 0;

protected:
    ~IQRWCPP_FilterNotifyOwner() = default;
};

/// `target` is what the inputs draw into their modifications. The listener keeps neither it nor `owner` alive: they
/// cut it off before they go, and from then on it answers every call without reaching them.
HRESULT CreateFilterNotify(IQRWCPP_FilterNotifyOwner& owner, IQRW_SynchronizedObject& target, IQRW_FilterNotify** out);

/// Lets no call reach the listener's owner again, and waits for none: those already inside go on to their end. An
/// input that kept it, having refused to remove it, may go on calling it.
void CutFilterNotify(IQRW_FilterNotify& listener);

/// How to delete a filter whose listener has been cut.
struct FilterDeletion {
    void* filter = nullptr;
    void (*remove)(void* filter) = nullptr;
};

/// Deletes the filter at once, or, while calls made through its cut listener are still inside it, as the last of them
/// returns, on that thread.
void DeleteAfterFilterNotify(IQRW_FilterNotify& listener, const FilterDeletion& deletion);

/// For the length of one visit to a listener: if it was made here, its target without a reference, which is not
/// deleted meanwhile. A listener of the host's is not ours, and a cut one has no target.
class CQRWCPP_FilterNotifyUse {
public:
    /// The listener itself, known only where it is made.
    class Sink;

    explicit CQRWCPP_FilterNotifyUse(const IQRW_Notify* listener);
    ~CQRWCPP_FilterNotifyUse();
    CQRWCPP_FilterNotifyUse(const CQRWCPP_FilterNotifyUse&) = delete;
    CQRWCPP_FilterNotifyUse& operator=(const CQRWCPP_FilterNotifyUse&) = delete;

    bool IsOurs() const { return m_sink != nullptr; }
    IQRW_SynchronizedObject* Target() const { return m_target; }

private:
    Sink* m_sink = nullptr;
    IQRW_SynchronizedObject* m_target = nullptr;
};

} // namespace QRWApiLib
