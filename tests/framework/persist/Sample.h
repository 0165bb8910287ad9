// A small class on the real stack, and what the tests of this folder need around it.
#pragma once

#include "framework/notify/Mounter.h"
#include "framework/persist/Persistent.h"
#include "framework/persist/SettingRegistry.h"
#include "host/SavedState.h"
#include "qrw/Effect.h"
#include "tests/support/AttachedHost.h"
#include "tests/support/Results.h"

#include <array>

namespace PersistTest {

using namespace QRWApiLib;
using StandIn::Ref;
using StandIn::SavedState;
using Entry = StandIn::SavedEntry;

constexpr GUID Key(u32 number)
{
    return {.data1 = number};
}

// Declared in this order, which is not that of the GUIDs.
constexpr GUID kGain = Key(30);
constexpr GUID kCount = Key(20);
constexpr GUID kMuted = Key(10);
constexpr GUID kGainAsWritten = Key(31); // no getter
constexpr GUID kGainAsRead = Key(32);    // no setter

constexpr u32 kGainChanged = 1;
constexpr u32 kCountChanged = 2;
constexpr u32 kMutedChanged = 4;

struct ISample : IQRW_Effect {
    virtual HRESULT QRW_CALL GetGain(double* gain) = 0;
    virtual HRESULT QRW_CALL SetGain(double gain) = 0;
    virtual HRESULT QRW_CALL GetCount(i32* count) = 0;
    /// Refuses a negative count.
    virtual HRESULT QRW_CALL SetCount(i32 count) = 0;
    virtual HRESULT QRW_CALL GetMuted(BOOL* muted) = 0;
    /// Muting disables the gain and makes it read-only.
    virtual HRESULT QRW_CALL SetMuted(BOOL muted) = 0;
};

/// With no settings until DeclareSettings. What a class would do while it is initialised is left open to the tests.
class Sample : public CQRWCPP_NotifyManagerMounterT<CQRW_PersistentT<ISample>, CQRWCPP_NotifyManager_EffectT> {
public:
    using CQRW_PersistentBase::RegisterChunkHelper;
    using CQRW_PersistentBase::SetGuidEntry;
    using CQRW_PersistentT::AttachSettingPropertyList;

    void DeclareSettings(BOOL type2 = FALSE)
    {
        settings.SetOwner(this);
        ASSERT_OK(AttachSettingPropertyList(&settings, type2));
        ASSERT_OK(settings.AddDoubleSettingInfo(kGain, nullptr, &ISample::GetGain, &ISample::SetGain));
        ASSERT_OK(settings.AddIntegerSettingInfo(kCount, nullptr, &ISample::GetCount, &ISample::SetCount));
        ASSERT_OK(settings.AddBooleanSettingInfo(kMuted, nullptr, &ISample::GetMuted, &ISample::SetMuted));
        ASSERT_OK(settings.AddDoubleSettingInfo(kGainAsWritten, nullptr, nullptr, &ISample::SetGain));
        ASSERT_OK(settings.AddDoubleSettingInfo(kGainAsRead, nullptr, &ISample::GetGain, nullptr));
    }

    HRESULT QRW_CALL Slot33(u32) override { return S_OK; }
    HRESULT QRW_CALL GetGain(double* out) override { return Get(gain, out); }
    HRESULT QRW_CALL SetGain(double value) override { return Set(gain, value, kGainChanged); }
    HRESULT QRW_CALL GetCount(i32* out) override { return Get(count, out); }
    HRESULT QRW_CALL SetCount(i32 value) override
    {
        return value < 0 ? E_INVALIDARG : Set(count, value, kCountChanged);
    }
    HRESULT QRW_CALL GetMuted(BOOL* out) override { return Get(muted, out); }

    HRESULT QRW_CALL SetMuted(BOOL value) override
    {
        const QRWCPP_SETTINGDATADESC status{.type = QRW_SETTINGTYPE_DOUBLE, .enabled = !value, .readOnly = value};
        QRW_RETURN_IF_FAILED(settings.SetSettingDescriptor(&kGain, &status));
        return Set(muted, value, kMutedChanged);
    }

    CQRWCPP_SettingDataInfo_MemberRefT<ISample> settings;
    double gain = 1.0;
    i32 count = 3;
    BOOL muted = FALSE;

private:
    template <class T>
    HRESULT Get(const T& field, T* out)
    {
        const CQRWCPP_ReadLockGuard lock(OwnLock());
        *out = field;
        return S_OK;
    }

    template <class T>
    HRESULT Set(T& field, T value, u32 changeMask)
    {
        const CQRWCPP_ModifyScope scope(*this, OwnLock());
        QRW_RETURN_IF_FAILED(scope.Result());
        if (std::exchange(field, value) == value)
            return S_FALSE;
        return NotifyManager().NotifyModify(changeMask);
    }
};

/// Notes the change masks that it hears.
template <class INotify, class Sender>
class ListenerT final : public StandIn::HostObject<INotify> {
public:
    using StandIn::HostObject<INotify>::HostObject;

    HRESULT QRW_CALL GetSynchronizedObject(IQRW_SynchronizedObject** out) override
    {
        *out = nullptr;
        return S_OK;
    }

    HRESULT QRW_CALL OnDetach(Sender* sender) override
    {
        detached = true;
        return sender->RemoveNotify(this);
    }

    HRESULT QRW_CALL OnModify(Sender*, u32 changeMask) override
    {
        masks.push_back(changeMask);
        return S_OK;
    }

    std::vector<u32> masks;
    bool detached = false;
};

using Masks = std::vector<u32>;

class SampleTest : public testing::Test {
protected:
    explicit SampleTest(StandIn::HostOptions options = {}) : host(options) {}

    template <class T = Sample>
    static Ref<T> Create()
    {
        Ref<T> object;
        EXPECT_OK(CQRW_Object<T>::CreateInstance(nullptr, object.Put()));
        return object;
    }

    template <class T = Sample>
    static Ref<T> CreateWithSettings(BOOL type2 = FALSE)
    {
        Ref<T> object = Create<T>();
        object->DeclareSettings(type2);
        return object;
    }

    SavedState Saved(IQRW_Persistent& object)
    {
        SavedState state;
        EXPECT_OK(StandIn::SaveState(host.GetLedger(), object, state));
        return state;
    }

    HRESULT Load(IQRW_Persistent& object, const SavedState& state)
    {
        return StandIn::LoadState(host.GetLedger(), object, state);
    }

    /// The state of an object without user data: the two empty chunks, then `entries`.
    static SavedState Framed(SavedState entries)
    {
        entries.insert(entries.begin(), {Entry::Chunk(CHUNK_UserData_DelphiCompatible), Entry::Chunk(CHUNK_Extension)});
        return entries;
    }

    static SavedState Settings(double gain, i32 count, BOOL muted)
    {
        return {Entry::Value(kGain, gain), Entry::Value(kCount, count), Entry::Value(kMuted, muted)};
    }

    AttachedHost host;
};

} // namespace PersistTest
