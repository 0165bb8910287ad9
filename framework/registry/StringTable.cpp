#include "framework/registry/StringTable.h"

#include "framework/object/Errors.h"
#include "framework/object/StringBuffer.h"

#include <optional>

namespace QRWApiLib {

namespace {

/// The room for one text and its NUL. A longer text is cut.
constexpr int kTextCapacity = 2047;

/// Resource tools may spell block 7 as the text "#7". Any other text names no block of ours.
std::optional<u32> BlockNumber(Platform::ResourceName name)
{
    if (!name.text)
        return name.number;
    if (name.text[0] != u'#')
        return std::nullopt;
    u32 number = 0;
    for (const QRW_CHAR* digit = name.text + 1; *digit >= u'0' && *digit <= u'9'; ++digit)
        number = number * 10 + u32(*digit - u'0');
    return number;
}

/// S_FALSE, and no buffer, for an id that has no text.
HRESULT LoadResourceString(Platform::ModuleHandle module, u32 id, IQRW_StringBuffer** out)
{
    QRW_CHAR text[kTextCapacity];
    const int length = Platform::LoadResourceText(module, id, text, kTextCapacity);
    if (length < 1)
        return S_FALSE;
    CQRWCPP_InterfacePtr<IQRW_StringBuffer> buffer;
    QRW_RETURN_IF_FAILED(CreateStringBuffer(buffer.Put()));
    QRW_RETURN_IF_FAILED(buffer->SetString(text, length));
    *out = buffer.Detach();
    return S_OK;
}

HRESULT LoadBlock(Platform::ModuleHandle module, u32 block)
{
    for (u32 i = 0; i < Platform::kStringsPerBlock; ++i) {
        const u32 id = (block - 1) * Platform::kStringsPerBlock + i;
        CQRWCPP_InterfacePtr<IQRW_StringBuffer> text;
        QRW_RETURN_IF_FAILED(LoadResourceString(module, id, text.Put()));
        if (text)
            QRW_RETURN_IF_FAILED(GetResourceStringTable().SetString(id, text.Get()));
    }
    return S_OK;
}

bool EnumStringResourceProc(Platform::ModuleHandle module, Platform::ResourceName name, void* /*context*/)
{
    const std::optional<u32> block = BlockNumber(name);
    return !block || SUCCEEDED(LoadBlock(module, *block));
}

} // namespace

const QRW_CHAR* CQRWCPP_ResourceStringTable::GetString(u32 id) const
{
    const auto found = m_strings.find(id);
    return found == m_strings.end() ? u"<<null string>>" : found->second.GetText();
}

HRESULT CQRWCPP_ResourceStringTable::SetString(u32 id, IQRW_StringBuffer* text)
{
    return CatchExceptions([&] {
        CQRWCPP_String string;
        string.AssignFromBuffer(text);
        m_strings.erase(id);
        m_strings.emplace(id, string);
        return S_OK;
    });
}

CQRWCPP_ResourceStringTable& GetResourceStringTable()
{
    // Made on first use, inside the library entry, so it is still there when the entry runs again to detach.
    static CQRWCPP_ResourceStringTable table;
    return table;
}

HRESULT LoadStringTable(Platform::ModuleHandle module)
{
    ClearStringTable();
    return Platform::EnumerateStringBlocks(module, EnumStringResourceProc, nullptr);
}

void ClearStringTable()
{
    GetResourceStringTable().Clear();
}

} // namespace QRWApiLib
