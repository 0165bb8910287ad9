/*
 * Hands out raw storage at the numeric alignment and takes it back; AlignedFree must get only
 * blocks that came from here.
 */
#include "base/AlignedMemory.h"

#include <cstring>
#include <new>

void* AlignedMalloc(std::size_t size)
{
    return ::operator new (size, std::align_val_t{kNumericAlignment}, std::nothrow);
}

void* AlignedCalloc(std::size_t size)
{
    void* block = AlignedMalloc(size);
    return block ? std::memset(block, 0, size) : nullptr;
}

void AlignedFree(void* block)
{
    ::operator delete (block, std::align_val_t{kNumericAlignment});
}
