// Memory for numeric buffers, aligned for the widest vectors in use.
#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <type_traits>

inline constexpr std::size_t kNumericAlignment = 32;

/// Both answer null on failure.
void* AlignedMalloc(std::size_t size);
void* AlignedCalloc(std::size_t size);
void AlignedFree(void* block);

struct AlignedDeleter {
    void operator()(void* block) const { AlignedFree(block); }
};

template <class T>
using AlignedArray = std::unique_ptr<T[], AlignedDeleter>;

/// Zero-filled, or null on failure.
template <class T>
AlignedArray<T> MakeAlignedArray(std::size_t count)
{
    static_assert(std::is_trivial_v<T>);
    if (count > std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T))
        return nullptr;
    return AlignedArray<T>(static_cast<T*>(AlignedCalloc(count * sizeof(T))));
}
