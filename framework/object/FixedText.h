#pragma once

#include "qrw/Types.h"

namespace QRWApiLib {

/// Copies a NUL-terminated text into a field of QRW_NAME_CAPACITY characters, cut to fit and always terminated.
inline void CopyName(QRW_CHAR* field, const QRW_CHAR* text)
{
    std::size_t length = 0;
    for (; length < QRW_NAME_CAPACITY - 1 && text[length] != 0; ++length)
        field[length] = text[length];
    field[length] = 0;
}

} // namespace QRWApiLib
