/*
 * Answers the calls of the filter interface that mean nothing to a source, so that a class built
 * on it writes only the rest. Refusals leave the caller's output untouched, and the short forms of
 * locking lead to the calls that take a key or token. TellOfChange is the one active part: a
 * derived source calls it for each listener when its output changes.
 */
#pragma once

#include "host/HostObject.h"
#include "qrw/Filter.h"

namespace StandIn {

/// A filter of the host's with no inputs, no settings and nothing to save: the slots that a source has no use for.
class BareFilter : public HostObject<IQRW_Filter> {
public:
    using HostObject::HostObject;

    IUnknown* QRW_CALL GetUnknown() override { return this; }
    // Lock is a lock with key 0 and token 0, and Unlock gives back key 0. A lock taken with
    // another key must go back through UnlockWithKey.
    HRESULT QRW_CALL Lock() override { return LockWithToken(0, 0); }
    HRESULT QRW_CALL LockWithKey(u32 key) override { return LockWithToken(key, 0); }
    HRESULT QRW_CALL Unlock() override { return UnlockWithKey(0); }

    // A modification travels downstream, so none reaches a filter with no inputs.
    HRESULT QRW_CALL BeginModify() override { return E_NOTIMPL; }
    HRESULT QRW_CALL EnterModify(IUnknown*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL LeaveModify() override { return E_NOTIMPL; }
    HRESULT QRW_CALL ValidateModify(BOOL*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL EndModify() override { return E_NOTIMPL; }
    HRESULT QRW_CALL BeginSettingModify() override { return E_NOTIMPL; }
    HRESULT QRW_CALL EndSettingModify() override { return E_NOTIMPL; }

    HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL Slot15(u32, u32) override { return E_NOTIMPL; }
    // A filter without settings knows no key, so the answer is that of a wrong argument, not of a
    // missing call.
    HRESULT QRW_CALL GetSettingData(const GUID*, void*, u32, u32*) override { return E_INVALIDARG; }
    HRESULT QRW_CALL SetSettingData(const GUID*, const void*, u32) override { return E_INVALIDARG; }
    HRESULT QRW_CALL GetSettingObject(const GUID*, IUnknown**) override { return E_INVALIDARG; }
    HRESULT QRW_CALL SetSettingObject(const GUID*, IUnknown*) override { return E_INVALIDARG; }
    HRESULT QRW_CALL GetSettingDescriptor(const GUID*, QRWCPP_SETTINGDATADESC*) override { return E_INVALIDARG; }
    HRESULT QRW_CALL GetSettingAuxData(const GUID*, const void*, u32, void*) override { return E_INVALIDARG; }

    HRESULT QRW_CALL Load(IQRW_ChunkReader*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL Save(IQRW_ChunkWriter*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL GetUserData(const GUID*, void*, u32, u32*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL SetUserData(const GUID*, const void*, u32) override { return E_NOTIMPL; }
    u32 QRW_CALL GetUserDataCount() override { return 0; }
    HRESULT QRW_CALL GetUserDataKey(u32, GUID*) override { return E_INVALIDARG; }
    HRESULT QRW_CALL InvokeHook(u32) override { return E_NOTIMPL; }
    HRESULT QRW_CALL GetName(QRW_CHAR*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL SetName(const QRW_CHAR*) override { return E_NOTIMPL; }

    HRESULT QRW_CALL GetInputObject(u32 index, IQRW_Filter** out) override
    {
        *out = nullptr;
        // An input in range counts as empty, which is a success with a null object. Only an index
        // from QRW_MAX_INPUTS up is an error, and `out` is cleared then too.
        return index < QRW_MAX_INPUTS ? S_OK : E_INVALIDARG;
    }
    HRESULT QRW_CALL SetInputObject(u32, IQRW_Filter*) override { return E_NOTIMPL; }
    HRESULT QRW_CALL ClearInputObjects() override { return S_OK; }

protected:
    /// Tells one listener of a change, inside a modification of the object that it names, as a source does.
    HRESULT TellOfChange(IQRW_FilterNotify& listener, u32 changeMask)
    {
        Ref<IQRW_SynchronizedObject> object;
        QRW_RETURN_IF_FAILED(listener.GetSynchronizedObject(object.Put()));
        // A listener may name no object, and is then told outside any modification. If the
        // modification cannot begin, the listener is not told at all.
        if (object)
            QRW_RETURN_IF_FAILED(object->BeginModify());
        // The result is kept, not returned at once, because a modification that has begun must be
        // ended even when the listener fails. If both calls fail, the caller gets the listener's
        // error.
        const HRESULT heard = listener.OnModify(this, changeMask);
        const HRESULT ended = object ? object->EndModify() : S_OK;
        QRW_RETURN_IF_FAILED(heard);
        return ended;
    }
};

} // namespace StandIn
