// The host object, which the module holds from the first start-up stage to the last shut-down step.
#pragma once

#include "qrw/Unknown.h"

struct IQRW_AssociatedObject;
struct IQRW_ClassPackage;
struct IQRW_MemoryBuffer;
struct IQRW_ObjectSynchronizer;
struct IQRW_ProcessRequest;
struct IQRW_StringBuffer;
struct IQRW_SystemSetting;

/// A host object that the module must create and hold while it is started, and never calls.
inline constexpr GUID CLSID_SecondHostObject = "{D0B671F0-9042-4A69-B277-362C5E1C43AD}"_guid;
inline constexpr GUID IID_SecondHostObject = "{FE62BA16-4172-40BB-B8EA-EE1088EF9199}"_guid;

struct IQRW_Host : IUnknown {
    QRW_PLACEHOLDER_SLOTS(3, 4, 5);
    virtual HRESULT QRW_CALL RegisterClassPackage(IQRW_ClassPackage* package) = 0;   // 6
    virtual HRESULT QRW_CALL UnregisterClassPackage(IQRW_ClassPackage* package) = 0; // 7
    QRW_PLACEHOLDER_SLOTS(8, 9, 10, 11);
    /// An object of one of the host's own classes.
    virtual HRESULT QRW_CALL CreateObject(const GUID* clsid, IUnknown** out) = 0; // 12
    virtual HRESULT QRW_CALL CreateObjectForPackage(IQRW_ClassPackage* package, const GUID* clsid,
                                                    IUnknown** out) = 0; // 13
    QRW_PLACEHOLDER_SLOTS(14);
    virtual HRESULT QRW_CALL RegisterSystemSetting(IQRW_SystemSetting* setting) = 0;   // 15
    virtual HRESULT QRW_CALL UnregisterSystemSetting(IQRW_SystemSetting* setting) = 0; // 16
    QRW_PLACEHOLDER_SLOTS(17, 18, 19, 20, 21, 22);
    virtual HRESULT QRW_CALL CreateObjectSynchronizer(IQRW_ObjectSynchronizer** out) = 0; // 23
    /// A buffer over the caller's memory. The first three values are those of DescribeMediaType.
    virtual HRESULT QRW_CALL CreateMemoryBufferOnData(u32 bytesPerFrame, u32 second, u32 third, void* data,
                                                      u32 byteSize, u32, u32, u32 flags,
                                                      IQRW_MemoryBuffer** out) = 0; // 24
    QRW_PLACEHOLDER_SLOTS(25);
    /// An empty request.
    virtual HRESULT QRW_CALL CreateProcessRequest(IQRW_ProcessRequest** out) = 0; // 26
    virtual HRESULT QRW_CALL CreateStringBuffer(IQRW_StringBuffer** out) = 0;     // 27
    QRW_PLACEHOLDER_SLOTS(28, 29, 30);
    virtual HRESULT QRW_CALL CreateAssociatedObject(IQRW_AssociatedObject** out) = 0; // 31
    QRW_PLACEHOLDER_SLOTS(32, 33, 34, 35, 36, 37, 38, 39, 40, 41);
    /// An error that no code describes. The host may put into *result what the failed call is to answer.
    virtual HRESULT QRW_CALL ReportError(HRESULT code, const QRW_CHAR* text, u32 length, HRESULT* result) = 0; // 42
};
