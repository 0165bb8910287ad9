// A library that raises an exception inside itself and answers at its boundary, as the module does. It starts with
// the module's library entry, which is what settles which unwinder knows its frames.
#include "framework/object/Errors.h"
#include "platform/Module.h"

#include <vector>

bool Platform::OnLibraryAttach(ModuleHandle)
{
    return true;
}

void Platform::OnLibraryDetach() {}

/// E_INVALIDARG, from the standard library's refusal of an index past a container's end.
QRW_EXPORT HRESULT RaiseInside()
{
    return QRWApiLib::CatchExceptions([] { return HRESULT(std::vector<HRESULT>().at(0)); });
}
