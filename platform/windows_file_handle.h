// Owners of an open file and of memory the system hands out on Windows. Only for Windows
// sources.
#pragma once

#include <windows.h>

#include <string>

#include "platform/unique_resource.h"

namespace tandrel {

// Closes a handle; false when the system reports an error, as a delayed write error.
inline bool CloseFileHandle(HANDLE handle) noexcept {
  return ::CloseHandle(handle) != FALSE;
}

// An open file, closed when the object goes; CreateFileW's "none" is INVALID_HANDLE_VALUE.
using UniqueFileHandle = UniqueResource<HANDLE, CloseFileHandle, -1>;

// A file opened to be read whole, as templates and data files are: the path rules' exceptions,
// EFileNotFoundException, or EInOutError "Cannot open file ...".
UniqueFileHandle OpenFileForReading(const std::u16string& path);

inline void FreeLocalMemory(HLOCAL memory) noexcept {
  ::LocalFree(memory);
}

// Memory the system allocated with LocalAlloc for the caller, such as a security descriptor.
template <typename Pointer>
using LocalMemory = UniqueResource<Pointer, FreeLocalMemory>;

}  // namespace tandrel
