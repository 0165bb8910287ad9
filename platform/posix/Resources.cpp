// Nothing else belongs in this file: a test supplies blocks of its own by defining these two functions itself.
#include "platform/Module.h"
#include "platform/posix/LinkedStrings.h"
#include "qrw/Results.h"

#include <algorithm>

namespace Platform {

std::int32_t EnumerateStringBlocks(ModuleHandle module, StringBlockVisitor visit, void* context)
{
    if (!LinkedStrings)
        return E_FAIL;
    std::uint32_t visited = 0;
    for (const LinkedString& string : LinkedStrings()) {
        const std::uint32_t block = string.id / kStringsPerBlock + 1;
        if (block != visited && !visit(module, {.number = block}, context))
            return E_FAIL;
        visited = block;
    }
    return S_OK;
}

int LoadResourceText(ModuleHandle, std::uint32_t id, char16_t* buffer, int capacity)
{
    if (capacity < 1)
        return 0;
    const auto strings = LinkedStrings ? LinkedStrings() : std::span<const LinkedString>();
    const auto found = std::ranges::find(strings, id, &LinkedString::id);
    const std::size_t length = found == strings.end() ? 0 : found->text.copy(buffer, capacity - 1);
    buffer[length] = u'\0';
    return int(length);
}

} // namespace Platform
