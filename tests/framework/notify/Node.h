// The smallest filter that the notification level can carry: it takes the locks that a real one takes, and no audio.
#pragma once

#include "framework/notify/FilterNotify.h"
#include "framework/notify/Mounter.h"
#include "host/HostObject.h"
#include "qrw/Filter.h"
#include "tests/support/Results.h"

#include <array>

using namespace QRWApiLib;
using StandIn::Ref;

// Fails, or counts zero, in the filter methods that no node needs, so that Node has only the
// remaining ones to write. They are final, so no derived class can give them behaviour.
struct UnusedFilterSlots : IQRW_Filter {
    HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO*) final { return E_FAIL; }
    HRESULT QRW_CALL Slot15(u32, u32) final { return E_FAIL; }
    HRESULT QRW_CALL GetSettingData(const GUID*, void*, u32, u32*) final { return E_FAIL; }
    HRESULT QRW_CALL SetSettingData(const GUID*, const void*, u32) final { return E_FAIL; }
    HRESULT QRW_CALL GetSettingObject(const GUID*, IUnknown**) final { return E_FAIL; }
    HRESULT QRW_CALL SetSettingObject(const GUID*, IUnknown*) final { return E_FAIL; }
    HRESULT QRW_CALL GetSettingDescriptor(const GUID*, QRWCPP_SETTINGDATADESC*) final { return E_FAIL; }
    HRESULT QRW_CALL GetSettingAuxData(const GUID*, const void*, u32, void*) final { return E_FAIL; }
    HRESULT QRW_CALL Load(IQRW_ChunkReader*) final { return E_FAIL; }
    HRESULT QRW_CALL GetUserData(const GUID*, void*, u32, u32*) final { return E_FAIL; }
    HRESULT QRW_CALL SetUserData(const GUID*, const void*, u32) final { return E_FAIL; }
    u32 QRW_CALL GetUserDataCount() final { return 0; }
    HRESULT QRW_CALL GetUserDataKey(u32, GUID*) final { return E_FAIL; }
    HRESULT QRW_CALL InvokeHook(u32) final { return E_FAIL; }
    HRESULT QRW_CALL GetName(QRW_CHAR*) final { return E_FAIL; }
    HRESULT QRW_CALL SetName(const QRW_CHAR*) final { return E_FAIL; }
    HRESULT QRW_CALL GetInputObject(u32, IQRW_Filter**) final { return E_FAIL; }
};

using NodeBase =
    CQRWCPP_NotifyManagerMounterT<CQRW_SynchronizedObjectT<UnusedFilterSlots>, CQRWCPP_NotifyManager_FilterT>;

// A filter with two input slots. Changes travel downstream: each input tells the sink, which comes
// back to OnInputModify and from there to this node's own listeners. Reads travel upstream:
// Process and BeginProcess go on to the first input, while the second one is only linked and
// listened to.
class Node : public NodeBase, IQRWCPP_FilterNotifyOwner {
public:
    using NodeBase::NotifyManager;
    using NodeBase::NotifyModel;

    // Reports failures with EXPECT and not ASSERT, since a function that returns a value cannot
    // use the latter. With a null input the second call finds an empty slot and links nothing.
    static Ref<Node> Make(IQRW_Filter* input = nullptr)
    {
        Ref<Node> node;
        EXPECT_OK(CQRW_Object<Node>::CreateInstance(nullptr, node.Put()));
        EXPECT_OK(node->SetInputObject(0, input));
        return node;
    }

    /// A setter.
    HRESULT Change(u32 changeMask)
    {
        // The result has to be checked before the counter is touched, as the scope may have been
        // refused. Inside an outer modification this one only nests, and the listeners hear of the
        // change when the outermost one ends.
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        ++m_exclusive;
        return NotifyManager().NotifyModify(changeMask);
    }

    /// Reads the source through from inside a modification, and reports on it downstream.
    HRESULT Analyse()
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // Without a source there is nothing to read, but the status and the change are still sent.
        if (IQRW_Filter* source = m_inputs[0].Get()) {
            QRW_RETURN_IF_FAILED(source->BeginProcess());
            QRW_RETURN_IF_FAILED(source->Process(nullptr, 0));
            QRW_RETURN_IF_FAILED(source->EndProcess());
        }
        BOOL cancel = FALSE;
        // The node takes the path that an input's status takes. The length counts the four
        // characters of the text, without its terminator.
        QRW_RETURN_IF_FAILED(ForwardInputStatus(this, u"half", 4, QRW_STATUS_PROGRESS, &cancel));
        // A listener that cancels stops the change from being announced. Otherwise Change opens a
        // second modification inside this one, on the same thread and with the same lock.
        return cancel ? QRW_E_CANCELLED : Change(QRW_CHANGE_CONTENT);
    }

    HRESULT QRW_CALL Process(IQRW_ProcessRequest* request, u32 kind) final
    {
        // This locks the node together with its linked inputs, and comes before the node's own
        // lock. Both are still held while the request goes upstream, so a chain is locked link by
        // link down to its source.
        const CQRWCPP_ForbidModifyManager locked(this);
        QRW_RETURN_IF_FAILED(locked.Result());
        const CQRWCPP_ReadLockGuard lock(OwnLock());
        ++m_exclusive;
        return m_inputs[0] ? m_inputs[0]->Process(request, kind) : S_OK;
    }

    HRESULT QRW_CALL Save(IQRW_ChunkWriter*) final { return ForEachLinkedObject(); }

    // Keeps no count of beginnings. It takes the exclusive scope and passes the call to the first
    // input, which is all that EndProcess needs too.
    HRESULT QRW_CALL BeginProcess() final
    {
        const CQRWCPP_ExclusiveScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        return m_inputs[0] ? m_inputs[0]->BeginProcess() : S_OK;
    }

    HRESULT QRW_CALL EndProcess() final { return BeginProcess(); }

    // Replaces one input inside a single modification. The old input is taken out completely
    // before the new one is brought in, and a null input just empties the slot. The same filter
    // may sit in both slots, because links are counted by registration.
    HRESULT QRW_CALL SetInputObject(u32 index, IQRW_Filter* input) final
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        // The index is 0 or 1; at() throws std::out_of_range for anything higher.
        Ref<IQRW_Filter>& slot = m_inputs.at(index);
        if (slot) {
            // The slot keeps its reference until the old input has dropped the sink, so the input
            // stays alive through all three calls. A failure on the way leaves the slot filled.
            QRW_RETURN_IF_FAILED(NotifyModel().RemoveLinkedObject(slot.Get()));
            QRW_RETURN_IF_FAILED(processing ? slot->EndProcess() : S_OK);
            QRW_RETURN_IF_FAILED(slot->RemoveNotify(sink.Get()));
            slot.Reset();
        }
        if (input) {
            // The slot is filled last, so it stays empty when any of these steps fails.
            QRW_RETURN_IF_FAILED(NotifyModel().AddLinkedObject(input));
            QRW_RETURN_IF_FAILED(processing ? input->BeginProcess() : S_OK);
            QRW_RETURN_IF_FAILED(input->AddNotify(sink.Get()));
            slot = input;
        }
        return S_OK;
    }

    HRESULT QRW_CALL ClearInputObjects() final
    {
        QRW_RETURN_IF_FAILED(SetInputObject(0, nullptr));
        return SetInputObject(1, nullptr);
    }

    // The inputs go first, while the base class can still open the modification that rewiring
    // needs.
    HRESULT Finalize() final
    {
        EXPECT_OK(ClearInputObjects());
        return NodeBase::Finalize();
    }

    /// Rewiring then locks the old and the new input.
    bool processing = false;
    // One sink serves both inputs, and is what they know of this node.
    Ref<IQRW_FilterNotify> sink;

protected:
    HRESULT InitializeInstance(void* param) final
    {
        // The base comes first; if it fails, no sink is made and the pointer stays null.
        QRW_RETURN_IF_FAILED(NodeBase::InitializeInstance(param));
        return CreateFilterNotify(*this, *this, sink.Put());
    }

private:
    // Lets the sink hold the node during a call, and tells it by false that the last reference is
    // already gone.
    bool AddTargetRef() final { return AddRefUnlessReleased(); }
    HRESULT DetachNotifyFromInput(IQRW_Filter* sender) final { return sender->RemoveNotify(sink.Get()); }

    // Passes the mask on unchanged: an input's Change(1) reaches this node's listeners as 1. It
    // takes the lock but opens no modification.
    HRESULT OnInputModify(IQRW_Filter*, u32 changeMask) final
    {
        const CQRWCPP_WriteLockGuard lock(OwnLock());
        ++m_exclusive;
        return NotifyManager().NotifyModify(changeMask);
    }

    HRESULT ForwardInputStatus(IQRW_Filter*, const QRW_CHAR* text, u32 length, u32 kind, BOOL* cancel) final
    {
        return NotifyManager().FireWithCallback(text, length, kind, cancel);
    }

    std::array<Ref<IQRW_Filter>, 2> m_inputs;
    int m_exclusive = 0; // Written by every request, so the thread sanitizer sees any two that overlap.
};
