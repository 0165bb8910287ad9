// Nothing else belongs in this file: a test supplies blocks of its own by defining these two functions itself.
#include "platform/Module.h"
#include "platform/win32/System.h"

namespace Platform {
namespace {

struct Enumeration {
    StringBlockVisitor visit;
    void* context;
};

BOOL CALLBACK VisitBlock(HMODULE module, LPCWSTR, LPWSTR name, LONG_PTR parameter)
{
    const auto& enumeration = *reinterpret_cast<const Enumeration*>(parameter);
    const ResourceName block = IS_INTRESOURCE(name) ? ResourceName{.number = LOWORD(name)}
                                                    : ResourceName{.text = reinterpret_cast<const char16_t*>(name)};
    return enumeration.visit(module, block, enumeration.context);
}

} // namespace

std::int32_t EnumerateStringBlocks(ModuleHandle module, StringBlockVisitor visit, void* context)
{
    constexpr WORD kStringTableType = 6;
    const Enumeration enumeration{visit, context};
    const BOOL completed = EnumResourceNamesW(static_cast<HMODULE>(module), MAKEINTRESOURCEW(kStringTableType),
                                              VisitBlock, reinterpret_cast<LONG_PTR>(&enumeration));
    return completed ? S_OK : LastFailure();
}

int LoadResourceText(ModuleHandle module, std::uint32_t id, char16_t* buffer, int capacity)
{
    // Given no room, the system would store a pointer in the buffer.
    if (capacity < 1)
        return 0;
    buffer[0] = u'\0';
    return LoadStringW(static_cast<HMODULE>(module), id, Native(buffer), capacity);
}

} // namespace Platform
