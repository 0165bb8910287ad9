// File operations on UTF-16 paths, for both families of Windows. A failure answers false or the empty text.
#pragma once

#include "platform/Module.h"

#include <string>

namespace Corvane::Base {

/// A step of the library's start. Until it has run, files are reached through the ANSI services.
void RecordPlatformId();

bool IsWinNT();

/// Both convert the text up to its first NUL.
std::string WideToAnsiString(const std::u16string& text);
std::u16string AnsiToWideString(const std::string& text);

bool RemoveFile(const std::u16string& path);
bool RenameFile(const std::u16string& from, const std::u16string& to);
bool FileExists(const std::u16string& path);
bool DirectoryExists(const std::u16string& path);

/// Makes the directory and its missing parents. The path must begin with a directory that exists.
bool CreateDirectoryTree(const std::u16string& path);

std::u16string FullPathOf(const std::u16string& path);
std::u16string CurrentDirectory();
/// With a separator at its end.
std::u16string TempDirectory();
std::u16string ModuleFileName(Platform::ModuleHandle module);

} // namespace Corvane::Base
