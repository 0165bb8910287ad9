#include "host/SavedState.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace StandIn {

namespace {

using Kind = SavedEntry::Kind;

static_assert(std::endian::native == std::endian::little, "numbers and keys are copied as they lie in memory");

constexpr u8 kSignature[] = {'Q', 'R', 'W', 'S'};

void CheckSize(std::size_t bytes)
{
    if (bytes > kMaxStateBytes)
        throw BadState("the saved state is larger than " + std::to_string(kMaxStateBytes >> 20) + " MiB");
}

void CheckDepth(int depth)
{
    if (depth > kMaxStateDepth)
        throw BadState("the saved state is nested more than " + std::to_string(kMaxStateDepth) + " deep");
}

/// Counts one more entry.
void CheckCount(std::size_t& entries)
{
    if (++entries > kMaxStateEntries)
        throw BadState("the saved state has more than " + std::to_string(kMaxStateEntries) + " entries");
}

class Encoder {
public:
    std::vector<u8> Encode(const SavedState& state)
    {
        Put(kSignature);
        Put(kStateVersion);
        PutLevel(state, 0);
        return std::move(m_bytes);
    }

private:
    void PutBytes(std::span<const u8> bytes)
    {
        const std::size_t end = m_bytes.size();
        CheckSize(end + bytes.size());
        m_bytes.resize(end + bytes.size());
        std::ranges::copy(bytes, m_bytes.data() + end);
    }

    template <class T>
    void Put(const T& value)
    {
        PutBytes({reinterpret_cast<const u8*>(&value), sizeof(T)});
    }

    void PutLevel(const SavedState& level, int depth)
    {
        CheckDepth(depth);
        Put(u32(level.size()));
        for (const SavedEntry& entry : level) {
            CheckCount(m_entries);
            Put(entry.kind);
            Put(entry.key);
            if (entry.kind == Kind::Record) {
                Put(u32(entry.data.size()));
                PutBytes(entry.data);
            } else {
                PutLevel(entry.entries, depth + 1);
            }
        }
    }

    std::vector<u8> m_bytes;
    std::size_t m_entries = 0;
};

/// No count or size is believed before its bytes have been seen, so a short file cannot ask for much memory.
class Decoder {
public:
    explicit Decoder(std::span<const u8> bytes) : m_rest(bytes) {}

    SavedState Decode()
    {
        CheckSize(m_rest.size());
        if (!std::ranges::equal(TakeBytes(sizeof(kSignature)), kSignature))
            throw BadState("this is not a saved state");
        if (const u32 version = Take<u32>(); version != kStateVersion)
            throw BadState("the saved state has the unknown version " + std::to_string(version));
        SavedState state = TakeLevel(0);
        if (!m_rest.empty())
            throw BadState("the saved state has stray bytes after its end");
        return state;
    }

private:
    std::span<const u8> TakeBytes(std::size_t count)
    {
        if (count > m_rest.size())
            throw BadState("the saved state is truncated");
        return std::exchange(m_rest, m_rest.subspan(count)).first(count);
    }

    template <class T>
    T Take()
    {
        T value;
        std::memcpy(&value, TakeBytes(sizeof(T)).data(), sizeof(T));
        return value;
    }

    SavedState TakeLevel(int depth)
    {
        CheckDepth(depth);
        SavedState level;
        for (u32 left = Take<u32>(); left > 0; --left) {
            CheckCount(m_entries);
            SavedEntry& entry = level.emplace_back();
            entry.kind = Take<Kind>();
            entry.key = Take<GUID>();
            if (entry.kind == Kind::Record) {
                const std::span<const u8> payload = TakeBytes(Take<u32>());
                entry.data.assign(payload.begin(), payload.end());
            } else if (entry.kind == Kind::Chunk || entry.kind == Kind::Object) {
                entry.entries = TakeLevel(depth + 1);
            } else {
                throw BadState("the saved state has an entry of an unknown kind");
            }
        }
        return level;
    }

    std::span<const u8> m_rest;
    std::size_t m_entries = 0;
};

} // namespace

std::vector<u8> EncodeState(const SavedState& state)
{
    return Encoder().Encode(state);
}

SavedState DecodeState(std::span<const u8> bytes)
{
    return Decoder(bytes).Decode();
}

} // namespace StandIn
