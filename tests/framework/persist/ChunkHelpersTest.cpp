#include "tests/framework/persist/Sample.h"

#include "framework/persist/SettingPropertyChunkHelper.h"

namespace PersistTest {
namespace {

using Item = CQRWCPP_SettingPropertyType2Chunk;

constexpr GUID kInnerClass = Key(77);
constexpr GUID kBytes = Key(51);
constexpr GUID kChild = Key(52);

/// An object for a setting or an item to hold.
class Inner : public Sample {
public:
    HRESULT QRW_CALL GetClassInfo(QRWCPP_CLASSINFO* info) override
    {
        info->clsid = kInnerClass;
        return S_OK;
    }
};

/// Makes an Inner, and has nothing else to say.
class InnerPackage final : public StandIn::HostObject<IQRW_ClassPackage> {
public:
    using HostObject::HostObject;

    HRESULT QRW_CALL CreateInstance(const GUID* clsid, void** out) override
    {
        if (*clsid != kInnerClass)
            return QRW_E_UNKNOWN_CLASS;
        Ref<Inner> inner;
        QRW_RETURN_IF_FAILED(CQRW_Object<Inner>::CreateInstance(nullptr, inner.Put()));
        inner->DeclareSettings();
        return inner->QueryInterface(IQRW_Interface::kIid, out);
    }

    HRESULT QRW_CALL GetPackageInfo(QRWCPP_PACKAGEINFO*) override { return E_NOTIMPL; }
    u32 QRW_CALL GetClassCount() override { return 0; }
    HRESULT QRW_CALL GetClassInfo(i32, QRWCPP_CLASSINFO*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetRequiredGuidCount() override { return 0; }
    HRESULT QRW_CALL GetRequiredGuid(i32, GUID*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetRequireInfoCount1() override { return 0; }
    HRESULT QRW_CALL GetRequireInfo1(i32, GUID*, u32*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetRequireInfoCount2() override { return 0; }
    HRESULT QRW_CALL GetRequireInfo2(i32, GUID*, u32*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetClassTypeRequireCount() override { return 0; }
    HRESULT QRW_CALL GetClassTypeRequire(i32, GUID*, GUID*, u32*) override { return E_INVALIDARG; }
    u32 QRW_CALL GetRequireInfoCount3() override { return 0; }
    HRESULT QRW_CALL GetRequireInfo3(i32, GUID*, u32*) override { return E_INVALIDARG; }
};

/// Serves one object as a saved item, or as the only setting there is.
class Holder final : public Item, public IQRWCPP_SettingDataInfo {
public:
    Holder(const GUID& key, Type type) : m_key(key), m_type(type) {}

    const GUID& GetKey() const override { return m_key; }
    Type GetType() const override { return m_type; }

    HRESULT GetData(void* buffer, u32, u32* needed) override
    {
        if (buffer)
            *static_cast<u8*>(buffer) = byte;
        *needed = 1;
        return S_OK;
    }

    HRESULT SetData(const void* data, u32) override
    {
        byte = *static_cast<const u8*>(data);
        return S_OK;
    }

    HRESULT GetObject(IUnknown** out) override
    {
        *out = held.Share();
        return S_OK;
    }

    HRESULT SetObject(IUnknown* object) override
    {
        held = object;
        return S_OK;
    }

    HRESULT GetSettingData(const GUID*, void*, u32, u32*) override { return E_ACCESSDENIED; }
    HRESULT SetSettingData(const GUID*, const void*, u32) override { return E_ACCESSDENIED; }
    HRESULT GetSettingAuxData(const GUID*, const void*, u32, void*) override { return E_ACCESSDENIED; }
    HRESULT GetSettingObject(const GUID*, IUnknown** out) override { return GetObject(out); }
    HRESULT SetSettingObject(const GUID*, IUnknown* object) override { return SetObject(object); }

    HRESULT GetSettingDescriptor(const GUID* id, u8* persistent, QRWCPP_SETTINGDATADESC* descriptor) override
    {
        *persistent = *id == m_key;
        descriptor->type = QRW_SETTINGTYPE_OBJECT;
        return S_OK;
    }

    HRESULT NextKey(KeyCursor& cursor, GUID* key) override
    {
        *key = m_key;
        return cursor.next++ == 0 ? S_OK : E_FAIL;
    }

    u8 byte = 0;
    Ref<IUnknown> held;

private:
    const GUID m_key;
    const Type m_type;
};

class ChunkHelpers : public SampleTest {
protected:
    /// How an Inner is saved under kChild.
    static Entry SavedInner(double gain = 1.0)
    {
        return Entry::Chunk(kChild, {{Entry::Kind::Object, kInnerClass, {}, Framed(Settings(gain, 3, FALSE))}});
    }
};

TEST_F(ChunkHelpers, WrappedSettingsStandInOneChunk)
{
    const auto sample = CreateWithSettings(TRUE);
    SavedState inside = Settings(0.5, 4, TRUE);
    inside.insert(inside.begin() + 1, Entry::Record(Key(99), {1}));
    EXPECT_OK(Load(*sample, {Entry::Chunk(CHUNK_SettingProperties, inside), Entry::Value(kCount, i32{9})}));
    EXPECT_EQ(Saved(*sample), Framed({Entry::Chunk(CHUNK_SettingProperties, Settings(0.5, 4, TRUE))}));
}

TEST_F(ChunkHelpers, AnObjectSettingIsAChunkOrAnEmptyRecord)
{
    Holder setting(kChild, Item::Type::Object);
    const auto sample = Create();
    ASSERT_OK(sample->AttachSettingPropertyList(&setting, FALSE));
    const SavedState none = Framed({Entry::Record(kChild, {})});

    setting.held = CreateWithSettings<Inner>().Get();
    EXPECT_EQ(Saved(*sample), Framed({SavedInner()}));
    EXPECT_RESULT(Load(*sample, {SavedInner()}), QRW_E_UNKNOWN_CLASS);
    const auto package = StandIn::Make<InnerPackage>(host.GetLedger());
    EXPECT_OK(StandIn::LoadState(host.GetLedger(), *sample, {SavedInner(0.5)}, package.Get()));
    EXPECT_EQ(Saved(*sample), Framed({SavedInner(0.5)}));

    EXPECT_OK(Load(*sample, none));
    EXPECT_FALSE(setting.held);
    EXPECT_EQ(Saved(*sample), none);

    setting.held = StandIn::Make<StandIn::ChunkWriter>(host.GetLedger()).Get(); // no IQRW_Persistent
    EXPECT_EQ(Saved(*sample), none);
}

TEST_F(ChunkHelpers, APropertyChunkWithoutItemsIsSavedEmptyAndSkipsWhatItHolds)
{
    CQRWCPP_SettingPropertyType2ChunkHelper helper(true);
    const auto sample = Create();
    EXPECT_RESULT(sample->RegisterChunkHelper(nullptr), E_INVALIDARG);
    ASSERT_OK(sample->RegisterChunkHelper(&helper));
    EXPECT_OK(Load(*sample, Framed({})));
    EXPECT_OK(Load(*sample, {Entry::Chunk(CHUNK_SettingProperties, {Entry::Record(kBytes, {1}), SavedInner()})}));
    EXPECT_EQ(Saved(*sample), Framed({Entry::Chunk(CHUNK_SettingProperties)}));
}

TEST_F(ChunkHelpers, PropertyItemsAreSavedAndLoadedUnderTheirKeys)
{
    std::vector<std::unique_ptr<Item>> items;
    items.push_back(std::make_unique<Holder>(kBytes, Item::Type::Data));
    items.push_back(std::make_unique<Holder>(kChild, Item::Type::Object));
    ASSERT_OK(items.back()->SetObject(CreateWithSettings<Inner>().Get()));
    CQRWCPP_SettingPropertyType2ChunkHelper helper(false, std::move(items));
    const auto sample = Create();
    ASSERT_OK(sample->RegisterChunkHelper(&helper));
    EXPECT_EQ(Saved(*sample), Framed({Entry::Record(kBytes, {0}), SavedInner()}));

    const SavedState changed = Framed({Entry::Record(kBytes, {6}), Entry::Record(kChild, {})});
    EXPECT_OK(Load(*sample, changed));
    EXPECT_EQ(Saved(*sample), changed);
}

} // namespace
} // namespace PersistTest
