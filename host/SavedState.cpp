#include "host/SavedState.h"

#include <algorithm>

namespace StandIn {

using Kind = SavedEntry::Kind;

SavedEntry* FindEntry(SavedState& state, const GUID& key)
{
    const auto found = std::ranges::find(state, key, &SavedEntry::key);
    return found == state.end() ? nullptr : &*found;
}

HRESULT ChunkWriter::BeginChunk(const GUID* key)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("BeginChunk"));
    if (!key)
        return E_POINTER;
    m_open.push_back(&Level().emplace_back(SavedEntry::Chunk(*key)).entries);
    return S_OK;
}

HRESULT ChunkWriter::EndChunk()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("EndChunk"));
    if (m_open.empty())
        return E_UNEXPECTED;
    m_open.pop_back();
    return S_OK;
}

HRESULT ChunkWriter::WriteData(const GUID* key, const void* data, u32 size)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("WriteData"));
    if (!key || !data)
        return E_POINTER;
    const u8* bytes = static_cast<const u8*>(data);
    Level().push_back(SavedEntry::Record(*key, {bytes, bytes + size}));
    return S_OK;
}

HRESULT ChunkWriter::WriteObject(IUnknown* object)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("WriteObject"));
    if (!object)
        return E_POINTER;
    if (m_open.empty())
        return E_UNEXPECTED;
    Ref<IQRW_Persistent> persistent;
    QRW_RETURN_IF_FAILED(persistent.Query(*object));
    QRWCPP_CLASSINFO info{.size = sizeof(info)};
    QRW_RETURN_IF_FAILED(persistent->GetClassInfo(&info));
    SavedEntry entry{.kind = Kind::Object, .key = info.clsid};
    QRW_RETURN_IF_FAILED(SaveState(m_ledger, *persistent, entry.entries));
    Level().push_back(std::move(entry));
    return S_OK;
}

ChunkReader::ChunkReader(Ledger& ledger, SavedState state, IQRW_ClassPackage* package)
    : HostObject(ledger), m_state(std::move(state)), m_package(package), m_path{{m_state}}
{
}

HRESULT ChunkReader::Expect(Kind kind) const
{
    const SavedEntry* entry = m_path.back().current;
    if (!entry)
        return E_UNEXPECTED;
    return entry->kind == kind ? S_OK : E_INVALIDARG;
}

HRESULT ChunkReader::MoveNext()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("MoveNext"));
    Position& position = m_path.back();
    position.current = nullptr;
    if (position.ahead.empty())
        return E_FAIL;
    position = {position.ahead.subspan(1), position.ahead.data()};
    return S_OK;
}

HRESULT ChunkReader::EnterChunk()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("EnterChunk"));
    QRW_RETURN_IF_FAILED(Expect(Kind::Chunk));
    m_path.push_back({m_path.back().current->entries});
    return S_OK;
}

HRESULT ChunkReader::LeaveChunk()
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("LeaveChunk"));
    if (m_path.size() == 1)
        return E_UNEXPECTED;
    m_path.pop_back();
    return S_OK;
}

HRESULT ChunkReader::GetCurrentKey(GUID* key, u32* size)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("GetCurrentKey"));
    if (!key || !size)
        return E_POINTER;
    const SavedEntry* entry = m_path.back().current;
    if (!entry)
        return E_UNEXPECTED;
    *key = entry->key;
    *size = u32(entry->kind == Kind::Record ? entry->data.size() : entry->entries.size());
    return S_OK;
}

HRESULT ChunkReader::ReadData(void* buffer, u32 size, u32* read)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("ReadData"));
    if (!buffer || !read)
        return E_POINTER;
    QRW_RETURN_IF_FAILED(Expect(Kind::Record));
    const std::vector<u8>& data = m_path.back().current->data;
    *read = std::min(size, u32(data.size()));
    std::copy_n(data.begin(), *read, static_cast<u8*>(buffer));
    return S_OK;
}

HRESULT ChunkReader::ReadObject(IUnknown** out)
{
    QRW_RETURN_IF_FAILED(m_ledger.Admit("ReadObject"));
    if (!out)
        return E_POINTER;
    const std::span<const SavedEntry> ahead = m_path.back().ahead;
    if (ahead.empty() || ahead.front().kind != Kind::Object)
        return E_INVALIDARG;
    if (!m_package)
        return QRW_E_UNKNOWN_CLASS;
    Ref<IQRW_Interface> object;
    QRW_RETURN_IF_FAILED(m_package->CreateInstance(&ahead.front().key, object.PutVoid()));
    Ref<IQRW_Persistent> persistent;
    QRW_RETURN_IF_FAILED(persistent.Query(*object));
    QRW_RETURN_IF_FAILED(LoadState(m_ledger, *persistent, ahead.front().entries, m_package.Get()));
    *out = persistent.Detach();
    return S_OK;
}

HRESULT SaveState(Ledger& ledger, IQRW_Persistent& object, SavedState& state)
{
    const auto writer = Make<ChunkWriter>(ledger);
    QRW_RETURN_IF_FAILED(object.Save(writer.Get()));
    if (writer->OpenChunks() != 0) {
        ledger.Complain("Save succeeded with a chunk left open");
        return E_UNEXPECTED;
    }
    state = writer->State();
    return S_OK;
}

HRESULT LoadState(Ledger& ledger, IQRW_Persistent& object, const SavedState& state, IQRW_ClassPackage* package)
{
    return object.Load(Make<ChunkReader>(ledger, state, package).Get());
}

} // namespace StandIn
