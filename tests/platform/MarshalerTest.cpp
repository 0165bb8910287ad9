/*
 * Checks that a marshaler made for an outer object keeps an inner IUnknown of its own, while the
 * IMarshal it hands out uses the outer object's count and identity.
 */
#include "platform/Marshaler.h"

#include "platform/InterfacePtr.h"
#include "qrw/Unknown.h"
#include "tests/support/Results.h"

namespace {

struct Outer final : IUnknown {
    HRESULT QRW_CALL QueryInterface(const GUID&, void** out) override
    {
        *out = this;
        AddRef();
        return S_OK;
    }
    u32 QRW_CALL AddRef() override { return ++references; }
    u32 QRW_CALL Release() override { return --references; }

    u32 references = 1;
};

TEST(Marshaler, SharesTheIdentityAndTheCountOfItsOuterObject)
{
    Outer outer;
    const auto inner = CQRWCPP_InterfacePtr<IUnknown>::Adopt(Platform::CreateFreeThreadedMarshaler(&outer));
    ASSERT_TRUE(inner);
    EXPECT_EQ(outer.references, 1u);

    CQRWCPP_InterfacePtr<IUnknown> marshal, identity;
    // Outer would answer S_OK to any identifier, so this refusal shows that the inner object
    // replied itself.
    EXPECT_RESULT(inner->QueryInterface(GUID_NULL, marshal.PutVoid()), E_NOINTERFACE);
    ASSERT_EQ(inner->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    // The identity query raises this to 3, and the two Resets return it to 1.
    EXPECT_EQ(outer.references, 2u);
    EXPECT_OK(identity.Query(*marshal));
    EXPECT_EQ(identity.Get(), &outer);

    identity.Reset();
    marshal.Reset();
    EXPECT_EQ(outer.references, 1u);
}

} // namespace
