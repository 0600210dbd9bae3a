/*
 * Backs the library handle with dlopen, dlsym and dlclose; a failed load leaves it empty, and
 * lookups then give null.
 */
#include <dlfcn.h>

#include "platform/loaded_library.h"

namespace tandrel {

LoadedLibrary::LoadedLibrary(const char* soname)
    : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {}

void LoadedLibrary::Close(void* handle) noexcept {
  dlclose(handle);
}

void* LoadedLibrary::Symbol(const char* name) const noexcept {
  return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

}  // namespace tandrel
