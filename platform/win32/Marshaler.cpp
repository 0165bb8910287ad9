#include "platform/Marshaler.h"

#include "platform/win32/System.h"

#include <objbase.h>

IUnknown* Platform::CreateFreeThreadedMarshaler(IUnknown* outer)
{
    IUnknown* inner = nullptr;
    return SUCCEEDED(CoCreateFreeThreadedMarshaler(outer, &inner)) ? inner : nullptr;
}
