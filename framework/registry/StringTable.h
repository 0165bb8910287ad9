// The module's texts. Only the library entry writes the table, so any thread reads it without a lock.
#pragma once

#include "framework/object/String.h"
#include "framework/registry/StringIds.h"
#include "platform/Module.h"

#include <map>

namespace QRWApiLib {

class CQRWCPP_ResourceStringTable {
public:
    /// "<<null string>>" for an id with no text. The pointer is good until the module is unloaded.
    const QRW_CHAR* GetString(u32 id) const;

    /// Replaces any earlier text of the id.
    HRESULT SetString(u32 id, IQRW_StringBuffer* text);
    void Clear() { m_strings.clear(); }

private:
    std::map<u32, CQRWCPP_String> m_strings;
};

CQRWCPP_ResourceStringTable& GetResourceStringTable();

/// Fills the table anew from the module's resources. After a failure it holds the texts loaded so far.
HRESULT LoadStringTable(Platform::ModuleHandle module);
void ClearStringTable();

} // namespace QRWApiLib
