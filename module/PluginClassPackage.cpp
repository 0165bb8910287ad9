/*
 * Answers the package's name and notice from the string table, and registers the listed classes in
 * order.
 */
#include "module/PluginClassPackage.h"

#include "framework/object/FixedText.h"
#include "framework/registry/StringTable.h"
#include "module/ClassList.h"
#include "module/Identity.h"

using namespace QRWApiLib;

HRESULT CPluginClassPackage::GetPackageInfo(QRWCPP_PACKAGEINFO* info)
{
    if (!info)
        return E_POINTER;
    CopyName(info->name, GetResourceStringTable().GetString(kStringPackageName));
    CopyName(info->notice, GetResourceStringTable().GetString(kStringNotice));
    return S_OK;
}

HRESULT CPluginClassPackage::RegisterClasses()
{
    // The first failure ends the loop, so neither later classes nor the required GUID are added.
    for (const ClassEntry* entry : ModuleClasses())
        QRW_RETURN_IF_FAILED(RegisterClass(nullptr, *entry));
    return AddRequiredGuid(kSecondLibraryGuid);
}
