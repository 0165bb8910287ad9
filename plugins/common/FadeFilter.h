// What the fade-in and the fade-out share: all but where in the content the fade lies.
#pragma once

#include "base/ExtendedPrecision.h"
#include "framework/process/Filter.h"
#include "framework/process/ScratchPool.h"

namespace QRWApiLib {

struct FadeSettings {
    IntegerSetting length;
    DoubleSetting curve;

    constexpr FadeSettings(const GUID& lengthId, u32 lengthChange, const GUID& curveId)
        : length{.id = lengthId, .range = {0, 60000}, .step = 1, .change = lengthChange},
          curve{.id = curveId, .initial = 1.0, .range = {0.0, 10.0}, .change = kContentChanged}
    {
    }
};

/// `Base` is a filter level over the interface of either fade.
template <class Base>
class CQRW_FadeFilterT : public Base {
    using I = typename Base::Interface;

public:
    HRESULT QRW_CALL GetFadeLength(i32* value) final { return this->ReadSetting(m_lengthMs, value); }
    HRESULT QRW_CALL SetFadeLength(i32 value) final
    {
        return this->ChangeSetting(m_settings.length, m_lengthMs, value);
    }
    HRESULT QRW_CALL GetCurveExponent(double* value) final { return this->ReadSetting(m_exponent, value); }
    HRESULT QRW_CALL SetCurveExponent(double value) final
    {
        return this->ChangeSetting(m_settings.curve, m_exponent, value);
    }

protected:
    CQRW_FadeFilterT(const ClassDescription& description, const GUID& enabledId, const FadeSettings& settings)
        : Base(description, enabledId), m_settings(settings)
    {
    }

    i64 FadeFrames(i32 sampleRate) const
    {
        return Corvane::Base::InExtendedPrecision(
            [&] { return i64(static_cast<long double>(m_lengthMs) * 0.001 * sampleRate); });
    }

    float Exponent() const { return float(m_exponent); }

    HRESULT OfferFloatTypes(const FilterCall& call)
    {
        auto request = m_negotiationRequests.Borrow();
        return KeepFloatMediaTypes(call, *request);
    }

    HRESULT ReleaseProcessResources() override
    {
        m_negotiationRequests.Clear();
        return Base::ReleaseProcessResources();
    }

private:
    HRESULT DeclareSettings() final
    {
        QRW_RETURN_IF_FAILED(this->Declare(m_settings.length, &I::GetFadeLength, &I::SetFadeLength));
        return this->Declare(m_settings.curve, &I::GetCurveExponent, &I::SetCurveExponent);
    }

    bool IsNeutral() const final { return m_lengthMs == 0; }

    const FadeSettings& m_settings;
    i32 m_lengthMs = m_settings.length.initial;
    double m_exponent = m_settings.curve.initial;
    CQRWCPP_ScratchPoolT<RequestPtr> m_negotiationRequests;
};

} // namespace QRWApiLib
