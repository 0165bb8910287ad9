/*
 * Answers for a list that holds a name, a text and a number. Name and text are read and written
 * under the list's own lock, while edits go through a modify scope, whose refusal comes back in
 * place of the method's own answer. The enabled and read-only answers are constants and take no
 * lock.
 */
#include "framework/persist/SettingPropertyList.h"

#include "framework/object/FixedText.h"

#include <string>

namespace QRWApiLib {

namespace {

HRESULT AnswerFlag(BOOL* out, BOOL flag)
{
    if (!out)
        return E_INVALIDARG;
    *out = flag;
    return S_OK;
}

} // namespace

bool CQRW_SettingProperty2_PropertyList::Implements(const GUID& iid) const
{
    // Both list IIDs are accepted here, and the base class decides on the rest.
    return IsListIid(iid) || CQRWCPP_NotifyManagerMounterT::Implements(iid);
}

HRESULT CQRW_SettingProperty2_PropertyList::SetNameAndText(const QRW_CHAR* name, const QRW_CHAR* text)
{
    if (!name || !text)
        return E_POINTER;
    // One write lock covers both changes, so no reader meets them half done. If SetText fails, the
    // new name is already in place.
    const CQRWCPP_WriteLockGuard lock(OwnLock());
    QRW_RETURN_IF_FAILED(lock.Result());
    CopyName(m_name, name);
    return m_text.SetText(text, i32(std::char_traits<QRW_CHAR>::length(text)));
}

HRESULT CQRW_SettingProperty2_PropertyList::GetName(QRW_CHAR* name)
{
    if (!name)
        return E_POINTER;
    const CQRWCPP_ReadLockGuard lock(OwnLock());
    // CopyName is given no length, so the caller's buffer needs the room of a full name.
    CopyName(name, m_name);
    return S_OK;
}

HRESULT CQRW_SettingProperty2_PropertyList::GetText(QRW_CHAR* buffer, i32 capacity, i32* length)
{
    const CQRWCPP_ReadLockGuard lock(OwnLock());
    return m_text.CopyTo(buffer, capacity, length);
}

HRESULT CQRW_SettingProperty2_PropertyList::GetEnabled(BOOL* out)
{
    return AnswerFlag(out, TRUE);
}

HRESULT CQRW_SettingProperty2_PropertyList::GetReadOnly(BOOL* out)
{
    return AnswerFlag(out, FALSE);
}

HRESULT CQRW_SettingProperty2_PropertyList::SetValue(i32 value)
{
    const CQRWCPP_ModifyScope scope(*this, OwnLock());
    QRW_RETURN_IF_FAILED(scope.Result());
    m_value = value;
    // Listeners are told while the scope is still open and after the value is stored. Setting the
    // same value again notifies as well.
    NotifyManager().NotifyModify(0);
    return S_OK;
}

HRESULT CQRW_SettingProperty2_PropertyList::InvokeAction(BOOL)
{
    // The argument is ignored: a query is turned down in the same way as the action itself.
    return RefuseEdit(E_NOTIMPL);
}

HRESULT CQRW_SettingProperty2_PropertyList::MoveItem(i32, IQRW_SettingProperty_Setting_PropertyList*, i32, BOOL)
{
    return RefuseEdit(E_UNEXPECTED);
}

HRESULT CQRW_SettingProperty2_PropertyList::RefuseEdit(HRESULT answer)
{
    const CQRWCPP_ModifyScope scope(*this, OwnLock());
    // If the scope does not open, the caller gets its failure and not `answer`.
    QRW_RETURN_IF_FAILED(scope.Result());
    return answer;
}

} // namespace QRWApiLib
