// The filter protocol, compiled once for all filters: the name, the inputs, processing runs and the request frame.
#pragma once

#include "framework/notify/FilterNotify.h"
#include "framework/notify/Mounter.h"
#include "framework/object/ScopeGuard.h"
#include "framework/process/Requests.h"

#include <array>
#include <vector>

namespace QRWApiLib {

struct CQRWCPP_ProcessManagerBase {
    static HRESULT Begin(IQRW_Filter& filter) { return filter.BeginProcess(); }
    static void End(IQRW_Filter& filter) { filter.EndProcess(); }
};

/// Keeps a processing run open on a filter.
template <class I>
using CQRWCPP_ProcessManagerT = CQRWCPP_InitializeAndFinalizeBaseT<CQRWCPP_ProcessManagerBase, I>;

/// Where a filter class takes part in the protocol.
struct IQRWCPP_FilterClass {
    /// False passes every request through. Asked under the read lock.
    virtual bool IsActive() const = 0;
    /// Answers a request for audio, under the read lock.
    virtual HRESULT ProcessRequest(const FilterCall& call) = 0;
    /// Reports an input's change as the filter's own.
    virtual HRESULT OnInputModify(u32 changeMask) = 0;
    /// Adds a reference to the filter unless its last one has gone.
    virtual bool AddRefUnlessReleased() = 0;

    /// Under the write lock: before the first run opens, and after the last has closed or the first has failed.
    virtual HRESULT OnPrepareProcess() { return S_OK; }
    virtual HRESULT ReleaseProcessResources() { return S_OK; }
    /// Inside the filter's run, for every run, nested ones too, with the write lock free: requests may be under way.
    virtual HRESULT OnBeginProcess() { return S_OK; }
    virtual HRESULT OnEndProcess() { return S_OK; }

protected:
    ~IQRWCPP_FilterClass() = default;
};

class CQRW_FilterBase final : private IQRWCPP_FilterNotifyOwner {
public:
    /// All the arguments are parts of the one filter that contains this object.
    CQRW_FilterBase(IQRW_Filter& self, IQRWCPP_FilterClass& filterClass, CQRWCPP_ReaderWriterLockImpl& lock,
                    CQRWCPP_NotifyModel& model, CQRWCPP_NotifyManager_FilterT& listeners);

    HRESULT Initialize(const QRW_CHAR* name);
    /// Lets go of every input.
    void Finalize();
    /// After Finalize: deletes the filter, at once or as the last call that its inputs are making into it returns.
    void Delete(const FilterDeletion& deletion);

    HRESULT GetName(QRW_CHAR* name) const;
    HRESULT SetName(const QRW_CHAR* name);
    /// The name as its saved record. The caller holds the lock.
    HRESULT GetNameRecord(void* buffer, u32 size, u32* needed) const;
    void SetNameRecord(const void* data, u32 size);

    HRESULT GetInputObject(u32 index, IQRW_Filter** out) const;
    HRESULT SetInputObject(u32 index, IQRW_Filter* input);
    HRESULT ClearInputObjects();

    HRESULT BeginProcess();
    HRESULT EndProcess();
    HRESULT Process(IQRW_ProcessRequest* request, u32 kind);

    HRESULT SendStatus(const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel);
    HRESULT ClearStatus();

private:
    using InputPtr = CQRWCPP_InterfacePtr<IQRW_Filter>;

    bool AddTargetRef() override { return m_class.AddRefUnlessReleased(); }
    HRESULT DetachNotifyFromInput(IQRW_Filter* sender) override;
    HRESULT OnInputModify(IQRW_Filter* sender, u32 changeMask) override;
    HRESULT ForwardInputStatus(IQRW_Filter* sender, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) override;

    class RunGuard;

    HRESULT ChangeInput(u32 index, IQRW_Filter* input);
    HRESULT ClearInputs();
    HRESULT BeginRun();
    HRESULT EndRun();
    /// Ends the input's run, or else, where the host refused that as a possible deadlock while this thread held the
    /// filter, notes it for EndOwedRuns: the host may well grant it once the thread holds nothing of the filter.
    void EndOrOwe(IQRW_Filter& input);
    void EndOwedRuns();
    /// Answers what the call that has just returned answered, once the ends that it owes are tried.
    HRESULT EndingOwedRuns(HRESULT result);

    /// Links, begins and listens to an input, or undoes all that. Inside the run, with the write lock free.
    HRESULT Connect(IQRW_Filter& input);
    HRESULT Disconnect(IQRW_Filter& input);
    HRESULT AttachInput(IQRW_Filter& input);
    HRESULT DetachInput(IQRW_Filter& input);
    /// Takes the slot's input on again after a refusal, or else moves it to `leaver`.
    void Reconnect(InputPtr& slot, InputPtr& leaver);
    /// Lets go of an input whatever it answers.
    void ForceOff(IQRW_Filter& input);
    /// Exchanges what the slot holds, under the write lock.
    HRESULT Swap(InputPtr& slot, InputPtr& other);
    HRESULT BeginFirstRun();
    /// Under the write lock, which is held around no call out.
    template <class Work>
    HRESULT Exclusively(Work work);
    HRESULT ProcessLocked(IQRW_ProcessRequest* request, u32 kind);

    IQRW_Filter& m_self;
    IQRWCPP_FilterClass& m_class;
    CQRWCPP_ReaderWriterLockImpl& m_lock;
    CQRWCPP_NotifyModel& m_model;
    CQRWCPP_NotifyManager_FilterT& m_listeners;

    CQRWCPP_InterfacePtr<IQRW_FilterNotify> m_sink;
    CCriticalSection m_runSection;
    i32 m_processCount = 0;     // Read and written inside the run only.
    bool m_releaseOwed = false; // The last run ended without its resources let go of. Inside the run only.
    QRW_CHAR m_name[QRW_NAME_CAPACITY] = {};
    // Each is linked to this filter, has m_sink as a listener and, while a run is open, holds one run of its own.
    // Written inside the run and under the write lock, so either is enough to read them.
    std::array<InputPtr, QRW_MAX_INPUTS> m_inputs;
    CCriticalSection m_owedSection; // Held around no call out.
    std::vector<InputPtr> m_owedEnds;
};

} // namespace QRWApiLib
