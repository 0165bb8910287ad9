// An object's saved state as the host keeps it: a tree of records, chunks and objects.
#pragma once

#include "host/HostObject.h"
#include "qrw/Persistent.h"

#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace StandIn {

struct SavedEntry;

/// One level of the tree, in the order of writing.
using SavedState = std::vector<SavedEntry>;

struct SavedEntry {
    /// The numbers are those of the encoding.
    enum class Kind : u8 { Record = 1, Chunk = 2, Object = 3 };

    Kind kind = Kind::Record;
    GUID key{};           ///< For an object, its CLSID.
    std::vector<u8> data; ///< A record's payload.
    SavedState entries;   ///< A chunk's content, or an object's own state.

    static SavedEntry Record(const GUID& key, std::vector<u8> data) { return {Kind::Record, key, std::move(data), {}}; }
    static SavedEntry Chunk(const GUID& key, SavedState entries = {})
    {
        return {Kind::Chunk, key, {}, std::move(entries)};
    }

    /// A record that holds the bytes of `value`.
    template <class T>
    requires std::is_trivially_copyable_v<T>
    static SavedEntry Value(const GUID& key, const T& value)
    {
        const u8* bytes = reinterpret_cast<const u8*>(&value);
        return Record(key, {bytes, bytes + sizeof(T)});
    }

    bool operator==(const SavedEntry&) const = default;
};

/// The first entry of that key on this level, or null.
SavedEntry* FindEntry(SavedState& state, const GUID& key);

class ChunkWriter final : public HostObject<IQRW_ChunkWriter> {
public:
    using HostObject::HostObject;

    /// What has been written so far.
    const SavedState& State() const { return m_state; }
    std::size_t OpenChunks() const { return m_open.size(); }

    HRESULT QRW_CALL BeginChunk(const GUID* key) override;
    HRESULT QRW_CALL EndChunk() override;
    HRESULT QRW_CALL WriteData(const GUID* key, const void* data, u32 size) override;
    /// Keeps the class and the state of an IQRW_Persistent, not the object itself.
    HRESULT QRW_CALL WriteObject(IUnknown* object) override;

private:
    SavedState& Level() { return m_open.empty() ? m_state : *m_open.back(); }

    SavedState m_state;
    std::vector<SavedState*> m_open; // Only the innermost level grows, so none of these moves.
};

class ChunkReader final : public HostObject<IQRW_ChunkReader> {
public:
    /// `package` makes the objects that the state holds; without it ReadObject knows no class.
    ChunkReader(Ledger& ledger, SavedState state, IQRW_ClassPackage* package = nullptr);

    /// Made to fail, it cannot be told from the end of the level.
    HRESULT QRW_CALL MoveNext() override;
    HRESULT QRW_CALL EnterChunk() override;
    HRESULT QRW_CALL LeaveChunk() override;
    /// The size of a chunk is the number of its entries.
    HRESULT QRW_CALL GetCurrentKey(GUID* key, u32* size) override;
    /// As much as fits, always from the start of the record.
    HRESULT QRW_CALL ReadData(void* buffer, u32 size, u32* read) override;
    HRESULT QRW_CALL ReadObject(IUnknown** out) override;

private:
    struct Position {
        std::span<const SavedEntry> ahead;
        const SavedEntry* current = nullptr;
    };

    /// E_UNEXPECTED on no entry, E_INVALIDARG on one of another kind.
    HRESULT Expect(SavedEntry::Kind kind) const;

    const SavedState m_state;
    const Ref<IQRW_ClassPackage> m_package;
    std::vector<Position> m_path; // From the top level inwards; never empty.
};

/// Changes `state` only on success.
HRESULT SaveState(Ledger& ledger, IQRW_Persistent& object, SavedState& state);
HRESULT LoadState(Ledger& ledger, IQRW_Persistent& object, const SavedState& state,
                  IQRW_ClassPackage* package = nullptr);

// The encoding, with every number in little-endian order:
//
//     state = "QRWS", u32 version, level
//     level = u32 count, that many entries
//     entry = u8 kind, the 16 bytes of the key, then for a record u32 size and the payload, else a level

inline constexpr u32 kStateVersion = 1;
inline constexpr std::size_t kMaxStateBytes = 64 << 20;
/// Chunks and objects within one another.
inline constexpr int kMaxStateDepth = 32;
/// On all levels together. Empty records are small in the file but not in memory, so the size alone does not bound it.
inline constexpr std::size_t kMaxStateEntries = 1 << 16;

/// Says, in words for the user, why a state was refused.
struct BadState : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Raises BadState rather than produce what DecodeState would refuse.
std::vector<u8> EncodeState(const SavedState& state);

/// The whole tree or BadState. An object takes a failing MoveNext for a normal end, so damage that came to light only
/// during a load would pass for a shorter state.
SavedState DecodeState(std::span<const u8> bytes);

} // namespace StandIn
