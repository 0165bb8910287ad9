#include "qrw/classes/Add.h"

#include "framework/persist/SettingPropertyChunkHelper.h"
#include "framework/persist/SettingPropertyList.h"
#include "framework/process/Effect.h"
#include "framework/registry/StringTable.h"
#include "plugins/Classes.h"
#include "plugins/common/Mix.h"

using namespace QRWApiLib;

namespace {

using PropertyList = CQRW_SettingProperty2_PropertyList;

class CQRW_Effect_WaveBlendEffect_Add : public CQRW_Effect_WaveBlendEffectT<IQRW_Effect_WaveBlendEffect> {
    using Base = CQRW_Effect_WaveBlendEffectT<IQRW_Effect_WaveBlendEffect>;

public:
    static constexpr ClassDescription kClass{CLSID_Add, CLASSTYPE_WaveBlendEffect, kStringAdd, FURTHERGUID_Add};

    CQRW_Effect_WaveBlendEffect_Add() : Base(kClass) {}

    HRESULT Finalize() override
    {
        if (m_properties)
            QRW_RETURN_IF_FAILED(m_properties->Finalize());
        return Base::Finalize();
    }

private:
    HRESULT InitializeInstance(void* param) override
    {
        QRW_RETURN_IF_FAILED(Base::InitializeInstance(param));
        QRW_RETURN_IF_FAILED(CQRW_ObjectOuterUnknown<PropertyList>::CreateInstance(this, &m_statuses, &m_properties));
        // The text names another effect, and stays so because a host may rely on it.
        const auto& strings = GetResourceStringTable();
        QRW_RETURN_IF_FAILED(
            m_properties->SetNameAndText(strings.GetString(kStringAdd), strings.GetString(kStringFadeOutIn)));
        return RegisterChunkHelper(&m_propertyChunk);
    }

    HRESULT InternalQueryInterface(const GUID& iid, void** out) override
    {
        return PropertyList::IsListIid(iid) ? m_properties->QueryInterface(iid, out)
                                            : Base::InternalQueryInterface(iid, out);
    }

    u32 RequiredInputs(double startPos, double endPos, i32 flag) const override
    {
        return flag || std::max(startPos, endPos) < kBlendSilentPosition ? QRW_BLEND_NEEDS_A : QRW_BLEND_NEEDS_BOTH;
    }

    HRESULT BlendSamples(const BlendBlock& block) override
    {
        MixAlong(block, [](float position) { return MixGains{1.0f, position}; });
        return S_OK;
    }

    CQRWCPP_SettingPropertyStatusMap m_statuses;
    CQRWCPP_SettingPropertyType2ChunkHelper m_propertyChunk{/*wrapped=*/true};
    std::unique_ptr<PropertyList> m_properties;
};

} // namespace

const ClassEntry kAddClass = MakeClassEntry<CQRW_Effect_WaveBlendEffect_Add>();
