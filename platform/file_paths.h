// Path helpers of the run-time library, with the platform's path rules.
#pragma once

#include <string>
#include <vector>

namespace tandrel {

// The full path of the running executable.
std::u16string ParamStr0();

// The path with the extension of its last component replaced by the given one (appended
// when the component has none).
std::u16string ChangeFileExt(const std::u16string& path, const std::u16string& extension);

// The folder part of a path, up to and including its last separator; empty when it has none.
std::u16string ExtractFilePath(const std::u16string& path);

// The last component of a path without its extension.
std::u16string ExtractFileNameWithoutExt(const std::u16string& path);

// Whether the last component of the path holds a wildcard, "*" or "?".
bool HasWildcards(const std::u16string& path);

// The regular files of the folder the pattern's path names whose names match its last
// component ("*" any run of characters, "?" any one; letter case aside where the file
// system ignores it), each as the pattern's folder part followed by the name, sorted by
// name. Empty when nothing matches or the folder is missing.
std::vector<std::u16string> FindMatchingFiles(const std::u16string& pattern);

// The names of the regular files in the folder (the current folder when it is empty), in
// no particular order; empty when the folder is missing or cannot be read.
std::vector<std::u16string> RegularFileNames(const std::u16string& folder);

// The path made full and, where the file system ignores letter case, upper case: two paths
// name the same file by their text when these are equal (links are not followed).
std::u16string ComparableFilePath(const std::u16string& path);

// The path made absolute against the current directory and normalised (links not resolved).
std::u16string ExpandFileName(const std::u16string& path);

// The checks a file operation makes on a path before it touches the file, in this order:
// length, format, invalid characters, then that the folder which would hold it exists.
// Each failure raises the exception of its rule with the platform's message.
void CheckPathForFileAccess(const std::u16string& path);

// Whether a regular file (not a folder) exists at the path.
bool FileExists(const std::u16string& path);
// Whether a folder exists at the path.
bool DirectoryExists(const std::u16string& path);

}  // namespace tandrel
