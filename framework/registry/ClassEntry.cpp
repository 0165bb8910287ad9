#include "framework/registry/ClassEntry.h"

#include "framework/object/FixedText.h"
#include "framework/registry/StringTable.h"

namespace QRWApiLib {

HRESULT FillClassInfo(const ClassDescription& description, QRWCPP_CLASSINFO* info)
{
    if (!info || info->size < sizeof *info)
        return E_INVALIDARG;
    // The text fields are cleared too, so that two records of one class are equal byte for byte.
    *info = {.size = sizeof *info,
             .clsid = description.clsid,
             .type = description.type,
             .furtherGuid = description.furtherGuid,
             .hostWord = 0x7FFFFFFF};
    CopyName(info->name, GetResourceStringTable().GetString(description.nameId));
    CopyName(info->notice, GetResourceStringTable().GetString(kStringNotice));
    return S_OK;
}

} // namespace QRWApiLib
