#pragma once

#include "framework/persist/Interface.h"
#include "framework/persist/PersistentBase.h"
#include "framework/persist/PersistentMap.h"

namespace QRWApiLib {

/// The level that answers IQRW_Persistent. The levels above take part through what CQRW_PersistentBase offers.
template <class I, class UserDataChunk = CQRWCPP_UserDataChunk_DelphiCompatible>
class CQRW_PersistentT : public CQRW_InterfaceT<I>, protected CQRW_PersistentBase {
    using Base = CQRW_InterfaceT<I>;

public:
    HRESULT QRW_CALL Load(IQRW_ChunkReader* reader) final { return LoadState(*this, this->OwnLock(), reader); }
    HRESULT QRW_CALL Save(IQRW_ChunkWriter* writer) final { return SaveState(*this, this->OwnLock(), writer); }
    HRESULT QRW_CALL InvokeHook(u32 argument) final { return RunHook(*this, argument); }

    HRESULT QRW_CALL GetUserData(const GUID* key, void* buffer, u32 size, u32* needed) final
    {
        const CQRWCPP_ReadLockGuard lock(this->OwnLock());
        return key ? m_userData.GetValue(*key, buffer, i32(size), needed) : E_POINTER;
    }

    /// User data are the host's own affair, so listeners hear nothing.
    HRESULT QRW_CALL SetUserData(const GUID* key, const void* data, u32 size) final
    {
        const CQRWCPP_WriteLockGuard lock(this->OwnLock());
        QRW_RETURN_IF_FAILED(lock.Result());
        return key ? m_userData.SetValue(*key, data, i32(size)) : E_POINTER;
    }

    u32 QRW_CALL GetUserDataCount() final
    {
        const CQRWCPP_ReadLockGuard lock(this->OwnLock());
        return m_userData.GetCount();
    }

    HRESULT QRW_CALL GetUserDataKey(u32 index, GUID* key) final
    {
        const CQRWCPP_ReadLockGuard lock(this->OwnLock());
        return m_userData.GetKey(i32(index), key);
    }

protected:
    bool Implements(const GUID& iid) const override { return iid == IQRW_Persistent::kIid || Base::Implements(iid); }

    /// Serves `settings` to the host and saves them with the object: flat, or with `type2` inside one chunk.
    HRESULT AttachSettingPropertyList(IQRWCPP_SettingDataInfo* settings, BOOL type2)
    {
        if (!settings)
            return E_POINTER;
        this->SetSettingDelegate(*settings);
        return RegisterSettingChunk(*settings, type2 != FALSE);
    }

private:
    CQRWCPP_ChunkHelper& UserDataHelper() final { return m_userData; }

    UserDataChunk m_userData;
};

} // namespace QRWApiLib
