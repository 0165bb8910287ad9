// Operations on the text of Windows paths. None folds case, accepts forward slashes or resolves dot components.
#pragma once

#include "qrw/Types.h"

#include <string>
#include <string_view>

namespace Corvane::Base {

/// The index of the last character of `path` that occurs in `chars`, or -1.
i32 FindLastOfChars(std::u16string_view chars, std::u16string_view path);

/// Both answer false for an index outside the path.
bool IsPathSeparatorAt(std::u16string_view path, i32 index);
bool IsCharOfSetAt(std::u16string_view chars, std::u16string_view path, i32 index);

/// Up to and including the last backslash or colon.
std::u16string GetDirectoryPart(std::u16string_view path);
/// The directory part without its last backslash, unless that belongs to a root.
std::u16string GetParentDirectory(std::u16string_view path);
/// What follows the directory part.
std::u16string GetFileNamePart(std::u16string_view path);
/// The drive with its colon, or the server and share of a network path; else empty.
std::u16string GetRootPart(std::u16string_view path);

/// An extension includes its full stop.
std::u16string GetExtension(std::u16string_view path);
std::u16string ChangeExtension(std::u16string_view path, std::u16string_view extension);

/// An empty path stays empty.
std::u16string AddTrailingSeparator(std::u16string_view path);
std::u16string RemoveTrailingSeparator(std::u16string_view path);
/// Leaves the root of a drive or of a server as it is.
std::u16string RemoveTrailingSeparatorExceptRoot(std::u16string_view path);

} // namespace Corvane::Base
