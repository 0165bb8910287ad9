// Saving and loading. The host owns the encoding; the module sees a tree of GUID-keyed records, chunks and objects.
#pragma once

#include "qrw/Interface.h"

/// At each level the reader starts before the first entry.
struct IQRW_ChunkReader : IUnknown {
    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22);
    /// Any failure is taken for the end of the level.
    virtual HRESULT QRW_CALL MoveNext() = 0;   // 23
    virtual HRESULT QRW_CALL EnterChunk() = 0; // 24
    /// Back onto the chunk's own entry.
    virtual HRESULT QRW_CALL LeaveChunk() = 0;                                // 25
    virtual HRESULT QRW_CALL GetCurrentKey(GUID* key, u32* size) = 0;         // 26
    virtual HRESULT QRW_CALL ReadData(void* buffer, u32 size, u32* read) = 0; // 27
    /// The object inside the chunk just entered.
    virtual HRESULT QRW_CALL ReadObject(IUnknown** out) = 0; // 28
};

struct IQRW_ChunkWriter : IUnknown {
    QRW_PLACEHOLDER_SLOTS(3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22);
    virtual HRESULT QRW_CALL BeginChunk(const GUID* key) = 0; // 23
    virtual HRESULT QRW_CALL EndChunk() = 0;                  // 24
    QRW_PLACEHOLDER_SLOTS(25);
    virtual HRESULT QRW_CALL WriteData(const GUID* key, const void* data, u32 size) = 0; // 26
    virtual HRESULT QRW_CALL WriteObject(IUnknown* object) = 0;                          // 27
};

/// A saved state is the user data, the empty extension chunk, a record for each setting, and a filter's name.
inline constexpr GUID CHUNK_UserData_DelphiCompatible = "{9B173C05-19D3-48B8-AAFD-BFABF6FA570F}"_guid;
inline constexpr GUID CHUNK_UserData_Standard = "{CAA49946-EA7F-4268-B73F-50F25C431061}"_guid;
inline constexpr GUID CHUNK_Extension = "{D610C5F6-9189-4691-8D47-751785EDDF30}"_guid;
inline constexpr GUID CHUNK_SettingProperties = "{1E78472F-E96A-4851-97E4-C8813EF3690B}"_guid;
inline constexpr GUID RECORD_FilterName = "{9524802F-3D50-47DD-9B7E-F700ECA0F00A}"_guid;

struct IQRW_Persistent : IQRW_Interface {
    static constexpr GUID kIid = "{1CFD62CE-9928-4E5A-BA40-27835C4E9854}"_guid;

    /// One modification. What the state does not hold keeps its value; what the object does not know is skipped.
    virtual HRESULT QRW_CALL Load(IQRW_ChunkReader* reader) = 0; // 22
    virtual HRESULT QRW_CALL Save(IQRW_ChunkWriter* writer) = 0; // 23

    /// User data are the host's own bytes, saved with the object. With no buffer, tells the size needed.
    virtual HRESULT QRW_CALL GetUserData(const GUID* key, void* buffer, u32 size, u32* needed) = 0; // 24
    /// A size of 0 removes the key.
    virtual HRESULT QRW_CALL SetUserData(const GUID* key, const void* data, u32 size) = 0; // 25
    virtual u32 QRW_CALL GetUserDataCount() = 0;                                           // 26
    virtual HRESULT QRW_CALL GetUserDataKey(u32 index, GUID* key) = 0;                     // 27

    /// Opens and closes a modification; no class does anything more.
    virtual HRESULT QRW_CALL InvokeHook(u32 argument) = 0; // 28
};
