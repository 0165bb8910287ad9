#include "framework/process/FilterBase.h"

#include "framework/notify/Guards.h"
#include "framework/object/Errors.h"
#include "framework/object/FixedText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace QRWApiLib {

CQRW_FilterBase::CQRW_FilterBase(IQRW_Filter& self, IQRWCPP_FilterClass& filterClass,
                                 CQRWCPP_ReaderWriterLockImpl& lock, CQRWCPP_NotifyModel& model,
                                 CQRWCPP_NotifyManager_FilterT& listeners)
    : m_self(self), m_class(filterClass), m_lock(lock), m_model(model), m_listeners(listeners)
{
}

HRESULT CQRW_FilterBase::Initialize(const QRW_CHAR* name)
{
    QRW_RETURN_IF_FAILED(CreateFilterNotify(*this, m_self, m_sink.Put()));
    return SetName(name);
}

void CQRW_FilterBase::Finalize()
{
    for (u32 index = 0; index < QRW_MAX_INPUTS; ++index) {
        InputPtr& input = m_inputs[index];
        if (!input || SUCCEEDED(SetInputObject(index, nullptr)) || !input)
            continue;
        // The filter dies whatever the host says.
        ForceOff(*input);
        input.Reset();
    }
    EndOwedRuns();
    // An input that refused to let the sink go may call it at any time, and must not reach the filter once it is gone.
    if (m_sink)
        CutFilterNotify(*m_sink);
}

void CQRW_FilterBase::Delete(const FilterDeletion& deletion)
{
    if (m_sink)
        DeleteAfterFilterNotify(*m_sink, deletion);
    else
        deletion.remove(deletion.filter);
}

HRESULT CQRW_FilterBase::GetName(QRW_CHAR* name) const
{
    if (!name)
        return E_POINTER;
    const CQRWCPP_ReadLockGuard lock(m_lock);
    CopyName(name, m_name);
    return S_OK;
}

HRESULT CQRW_FilterBase::SetName(const QRW_CHAR* name)
{
    if (!name)
        return E_POINTER;
    const CQRWCPP_WriteLockGuard lock(m_lock);
    QRW_RETURN_IF_FAILED(lock.Result());
    // The whole field is saved, so nothing of a longer name may stay behind the new one.
    std::ranges::fill(m_name, QRW_CHAR{});
    CopyName(m_name, name);
    return S_OK;
}

HRESULT CQRW_FilterBase::GetNameRecord(void* buffer, u32 size, u32* needed) const
{
    if (!needed)
        return E_INVALIDARG;
    *needed = sizeof(m_name);
    if (buffer && size != 0) {
        *needed = std::min(size, *needed);
        std::memcpy(buffer, m_name, *needed);
    }
    return S_OK;
}

void CQRW_FilterBase::SetNameRecord(const void* data, u32 size)
{
    std::ranges::fill(m_name, QRW_CHAR{});
    if (size != 0)
        std::memcpy(m_name, data, std::min<std::size_t>(size, sizeof(m_name)));
    m_name[QRW_NAME_CAPACITY - 1] = 0;
}

HRESULT CQRW_FilterBase::GetInputObject(u32 index, IQRW_Filter** out) const
{
    if (index >= QRW_MAX_INPUTS)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    const CQRWCPP_ReadLockGuard lock(m_lock);
    *out = m_inputs[index].Share();
    return S_OK;
}

/// The filter's run and wiring: the process count and the inputs change only inside it. It is held while the inputs
/// are begun, ended, attached and detached, but never while a listener is called, so nothing inside it waits for this
/// filter again. A thread that serves a request only tries it: whoever holds it may be waiting for that request's
/// readers upstream.
class CQRW_FilterBase::RunGuard {
public:
    explicit RunGuard(CQRW_FilterBase& filter) : m_section(filter.m_runSection)
    {
        if (filter.m_lock.IsReadByThisThread())
            m_result = QRWCPP_E_LOCK_HELD_FOR_READING;
        else if (CQRWCPP_RequestScope::IsServing() ? m_section.TryEnter() : (m_section.Enter(), true))
            m_entered = true;
        else
            m_result = QRWCPP_E_LOCK_HELD_FOR_READING;
    }

    ~RunGuard()
    {
        if (m_entered)
            m_section.Leave();
    }

    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    HRESULT Result() const { return m_result; }

private:
    CCriticalSection& m_section;
    HRESULT m_result = S_OK;
    bool m_entered = false;
};

HRESULT CQRW_FilterBase::SetInputObject(u32 index, IQRW_Filter* input)
{
    if (index >= QRW_MAX_INPUTS)
        return E_INVALIDARG;
    return EndingOwedRuns(ChangeInput(index, input));
}

HRESULT CQRW_FilterBase::ClearInputObjects()
{
    return EndingOwedRuns(ClearInputs());
}

HRESULT CQRW_FilterBase::BeginProcess()
{
    return EndingOwedRuns(BeginRun());
}

HRESULT CQRW_FilterBase::EndProcess()
{
    return EndingOwedRuns(EndRun());
}

HRESULT CQRW_FilterBase::EndingOwedRuns(HRESULT result)
{
    EndOwedRuns();
    return result;
}

void CQRW_FilterBase::EndOrOwe(IQRW_Filter& input)
{
    // Only a refusal as a possible deadlock is worth another try; any other leaves the input begun, as its host wants.
    if (input.EndProcess() != QRWCPP_E_LOCK_HELD_FOR_READING)
        return;
    const CCriticalSectionLock lock(m_owedSection);
    try {
        m_owedEnds.emplace_back(&input);
    } catch (const std::bad_alloc&) {
        // Without the memory to note it, the input stays begun, as it would without this list.
    }
}

void CQRW_FilterBase::EndOwedRuns()
{
    std::vector<InputPtr> owed;
    {
        const CCriticalSectionLock lock(m_owedSection);
        if (m_owedEnds.empty())
            return;
        owed.swap(m_owedEnds);
    }
    for (InputPtr& input : owed)
        EndOrOwe(*input);
}

HRESULT CQRW_FilterBase::ChangeInput(u32 index, IQRW_Filter* input)
{
    const CQRWCPP_ModifyManager modification(&m_self);
    QRW_RETURN_IF_FAILED(modification.Result());
    // Released inside the change but outside the run: its last reference would finalise it, and that calls out.
    InputPtr leaver;
    const RunGuard run(*this);
    QRW_RETURN_IF_FAILED(run.Result());
    InputPtr& slot = m_inputs[index];
    if (slot.Get() == input)
        return S_OK;
    // Asked first, so that the refusal does not cost the filter the input that it has.
    if (input && m_model.WouldCloseCycle(input))
        return E_INVALIDARG;
    // The new input is taken on before the old one is let go of. A refusal of either then leaves the filter as it was,
    // even where the host turns down a second try at what it has just granted, and a request never finds the slot
    // empty in between.
    if (input)
        QRW_RETURN_IF_FAILED(Connect(*input));
    InputPtr incoming(input);
    if (const HRESULT swapped = Swap(slot, incoming); FAILED(swapped)) {
        if (input && FAILED(Disconnect(*input)))
            ForceOff(*input);
        return swapped;
    }
    leaver = std::move(incoming);
    if (!leaver)
        return S_OK;
    const HRESULT result = Disconnect(*leaver);
    if (FAILED(result)) {
        // Back as it was, and the new input goes whatever it answers. Should the slot not take the old one back, that
        // goes instead, and the new one stays.
        if (FAILED(Swap(slot, leaver)))
            ForceOff(*leaver);
        else if (input && FAILED(Disconnect(*input)))
            ForceOff(*input);
    }
    return result;
}

HRESULT CQRW_FilterBase::ClearInputs()
{
    const CQRWCPP_ModifyManager modification(&m_self);
    QRW_RETURN_IF_FAILED(modification.Result());
    // As in SetInputObject.
    std::array<InputPtr, QRW_MAX_INPUTS> leavers;
    const RunGuard run(*this);
    QRW_RETURN_IF_FAILED(run.Result());
    for (u32 index = 0; index < QRW_MAX_INPUTS; ++index) {
        InputPtr& slot = m_inputs[index];
        if (!slot)
            continue;
        QRW_RETURN_IF_FAILED(Disconnect(*slot));
        if (const HRESULT swapped = Swap(slot, leavers[index]); FAILED(swapped)) {
            Reconnect(slot, leavers[index]);
            return swapped;
        }
    }
    return S_OK;
}

void CQRW_FilterBase::Reconnect(InputPtr& slot, InputPtr& leaver)
{
    // Only a host that refuses the very calls that it has just answered gets here. The input then leaves the slot, as
    // it has left everything else.
    if (slot && FAILED(Connect(*slot)))
        Swap(slot, leaver);
}

void CQRW_FilterBase::ForceOff(IQRW_Filter& input)
{
    m_model.RemoveLinkedObject(&input);
    if (m_processCount > 0)
        EndOrOwe(input);
    input.RemoveNotify(m_sink.Get());
}

HRESULT CQRW_FilterBase::Swap(InputPtr& slot, InputPtr& other)
{
    // Requests read the slots under the read lock, so the write lock waits for those under way.
    const CQRWCPP_WriteLockGuard lock(m_lock);
    QRW_RETURN_IF_FAILED(lock.Result());
    std::swap(slot, other);
    return S_OK;
}

HRESULT CQRW_FilterBase::Connect(IQRW_Filter& input)
{
    QRW_RETURN_IF_FAILED(m_model.AddLinkedObject(&input));
    if (const HRESULT result = AttachInput(input); FAILED(result)) {
        m_model.RemoveLinkedObject(&input);
        return result;
    }
    return S_OK;
}

HRESULT CQRW_FilterBase::Disconnect(IQRW_Filter& input)
{
    QRW_RETURN_IF_FAILED(m_model.RemoveLinkedObject(&input));
    if (const HRESULT result = DetachInput(input); FAILED(result)) {
        m_model.AddLinkedObject(&input);
        return result;
    }
    return S_OK;
}

HRESULT CQRW_FilterBase::AttachInput(IQRW_Filter& input)
{
    if (m_processCount > 0)
        QRW_RETURN_IF_FAILED(input.BeginProcess());
    const HRESULT result = input.AddNotify(m_sink.Get());
    if (FAILED(result) && m_processCount > 0)
        EndOrOwe(input);
    return result;
}

HRESULT CQRW_FilterBase::DetachInput(IQRW_Filter& input)
{
    if (m_processCount > 0)
        QRW_RETURN_IF_FAILED(input.EndProcess());
    const HRESULT result = input.RemoveNotify(m_sink.Get());
    // The input goes back to its slot, where it will be ended once more.
    if (FAILED(result) && m_processCount > 0)
        input.BeginProcess();
    return result;
}

HRESULT CQRW_FilterBase::BeginRun()
{
    const CQRWCPP_ForbidModifyManager locked(&m_self);
    QRW_RETURN_IF_FAILED(locked.Result());
    const RunGuard run(*this);
    QRW_RETURN_IF_FAILED(run.Result());
    QRW_RETURN_IF_FAILED(m_processCount == 0 ? BeginFirstRun() : m_class.OnBeginProcess());
    ++m_processCount;
    return S_OK;
}

HRESULT CQRW_FilterBase::BeginFirstRun()
{
    // Only the first run changes what requests use, and so waits for those under way. A nested one does not: the
    // host may have lent this thread the lock of a request that is waiting for it, and whose readers are still here.
    QRW_RETURN_IF_FAILED(Exclusively([&] {
        if (std::exchange(m_releaseOwed, false))
            m_class.ReleaseProcessResources();
        const HRESULT result = m_class.OnPrepareProcess();
        if (FAILED(result))
            m_class.ReleaseProcessResources();
        return result;
    }));
    HRESULT result = m_class.OnBeginProcess();
    // The inputs are begun with the write lock free: each waits for its own requests to end, and those may be telling
    // this filter's listeners of their progress.
    u32 begun = 0;
    while (SUCCEEDED(result) && begun < QRW_MAX_INPUTS) {
        result = m_inputs[begun] ? m_inputs[begun]->BeginProcess() : S_OK;
        begun += SUCCEEDED(result);
    }
    if (SUCCEEDED(result))
        return S_OK;

    // As at the last run's end, a release that the write lock is refused to waits for the next first run.
    if (const CQRWCPP_WriteLockGuard lock(m_lock); SUCCEEDED(lock.Result()))
        m_class.ReleaseProcessResources();
    else
        m_releaseOwed = true;
    while (begun-- > 0) {
        if (m_inputs[begun])
            EndOrOwe(*m_inputs[begun]);
    }
    return result;
}

HRESULT CQRW_FilterBase::EndRun()
{
    const CQRWCPP_ForbidModifyManager locked(&m_self);
    QRW_RETURN_IF_FAILED(locked.Result());
    const RunGuard run(*this);
    QRW_RETURN_IF_FAILED(run.Result());
    if (m_processCount < 1)
        return E_ACCESSDENIED;
    const bool last = m_processCount == 1;
    for (const InputPtr& input : m_inputs) {
        if (last && input)
            EndOrOwe(*input);
    }
    QRW_RETURN_IF_FAILED(m_class.OnEndProcess());
    // As in BeginFirstRun, only the last run waits for the requests under way. A thread that serves a request is
    // refused the write lock while others read (and any thread is, that cannot make the event to wait on), but its
    // inputs are ended by now: the run ends all the same, and the next first run lets go of what this one could not.
    if (last) {
        const CQRWCPP_WriteLockGuard lock(m_lock);
        if (SUCCEEDED(lock.Result()))
            QRW_RETURN_IF_FAILED(m_class.ReleaseProcessResources());
        m_releaseOwed = FAILED(lock.Result());
    }
    --m_processCount;
    return S_OK;
}

template <class Work>
HRESULT CQRW_FilterBase::Exclusively(Work work)
{
    const CQRWCPP_WriteLockGuard lock(m_lock);
    QRW_RETURN_IF_FAILED(lock.Result());
    return work();
}

HRESULT CQRW_FilterBase::Process(IQRW_ProcessRequest* request, u32 kind)
{
    const CQRWCPP_ForbidModifyManager locked(&m_self);
    QRW_RETURN_IF_FAILED(locked.Result());
    return CatchExceptions([&] { return ProcessLocked(request, kind); });
}

HRESULT CQRW_FilterBase::ProcessLocked(IQRW_ProcessRequest* request, u32 kind)
{
    // Held to the end, upstream calls included: neither the settings, the source nor the content data can change.
    const CQRWCPP_ReadLockGuard lock(m_lock);
    const CQRWCPP_RequestScope serving;
    IQRW_Filter* source = m_inputs[0].Get();
    if (!source)
        return QRW_E_NO_SOURCE;
    const QRW_CONTENTKEY* key = request ? request->GetDescriptor() : nullptr;
    if (!key)
        return E_POINTER;
    const FilterCall call{*source, *request, kind, *key};
    if (!(key->Flags & QRW_CONTENTFLAG_AUDIO) || !m_class.IsActive())
        return call.PassThrough();
    return m_class.ProcessRequest(call);
}

HRESULT CQRW_FilterBase::SendStatus(const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel)
{
    return m_listeners.FireWithCallback(text, length, kind, cancel);
}

HRESULT CQRW_FilterBase::ClearStatus()
{
    if (!m_model.MayWaitForLock())
        return QRWCPP_E_LOCK_HELD_FOR_READING;
    CQRWCPP_ExclusiveScope scope(m_self, m_lock);
    QRW_RETURN_IF_FAILED(scope.Result());
    // The write lock has waited for the requests under way, and refused one of this thread's own. It goes before the
    // listeners hear: they may call back in, and the filters downstream pass the text on to theirs.
    scope.Unlock();
    BOOL cancel = FALSE;
    return SendStatus(u"", 0, QRW_STATUS_PROGRESS, &cancel);
}

HRESULT CQRW_FilterBase::DetachNotifyFromInput(IQRW_Filter* sender)
{
    return sender ? sender->RemoveNotify(m_sink.Get()) : E_POINTER;
}

HRESULT CQRW_FilterBase::OnInputModify(IQRW_Filter*, u32 changeMask)
{
    return m_class.OnInputModify(changeMask);
}

HRESULT CQRW_FilterBase::ForwardInputStatus(IQRW_Filter*, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel)
{
    return SendStatus(text, length, kind, cancel);
}

} // namespace QRWApiLib
