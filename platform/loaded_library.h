// A shared library loaded when it is first needed rather than at the program's start (Linux),
// so that a run that never needs it does not pay for loading it and what it brings. The
// program names the library by its soname, never by a path from outside; the system's
// library folders are searched as for a library linked at the start.
//
// A library's functions are kept in a table: a struct with a pointer for each function,
// named as the function, declared from a list of names (an X macro) with
// TANDREL_FUNCTION_POINTER, and filled by LoadedFunctions with TANDREL_LOAD_FUNCTIONS, or,
// where the library is linked in (Windows), made with TANDREL_LINK_FUNCTION.
#pragma once

#include <string>

#include "platform/exceptions.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"

#define TANDREL_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
// The fill for LoadedFunctions of a Table whose functions the X macro `list` names: each
// found by its name; whether all were.
#define TANDREL_LOAD_FUNCTIONS(Table, list)                   \
  [](const ::tandrel::LoadedLibrary& library, Table& table) { \
    bool found = true;                                        \
    list(TANDREL_LOAD_FUNCTION) return found;                 \
  }
#define TANDREL_LOAD_FUNCTION(name)                    \
  table.name = library.Find<decltype(&::name)>(#name); \
  found = found && table.name != nullptr;
// The table's members in their order, for a table made as an aggregate.
#define TANDREL_LINK_FUNCTION(name) &::name,

namespace tandrel {

class LoadedLibrary {
 public:
  // Loads the library with all its symbols bound at once; holds none when it cannot be
  // loaded. Once loaded it stays mapped until the process ends (RTLD_NODELETE): what it
  // keeps for the process, such as its per-thread globals, then still belongs to a known
  // library when the process ends, for a leak checker to attribute.
  explicit LoadedLibrary(const char* soname);

  explicit operator bool() const noexcept { return static_cast<bool>(handle_); }

  // The function of that name, or nullptr when the library has none (or none was loaded).
  template <typename Function>
  Function Find(const char* name) const noexcept {
    return reinterpret_cast<Function>(Symbol(name));
  }

 private:
  static void Close(void* handle) noexcept;
  void* Symbol(const char* name) const noexcept;

  UniqueResource<void*, Close> handle_;
};

// The functions of the library `soname` as a Table, loaded at the first call for that Table:
// fill(library, table) fills the table from the loaded library and returns whether it found
// every function. Throws Error, "<what> (<soname>) finnes ikke på denne maskinen", when the
// library or one of its functions is missing.
template <typename Table, typename Error = Exception, typename Fill>
const Table& LoadedFunctions(const char* soname, const char16_t* what, Fill fill) {
  static const LoadedLibrary library(soname);
  static bool found = false;
  static const Table table = [&] {
    Table filled;
    found = library && fill(library, filled);
    return filled;
  }();
  if (!found) {
    throw Error(std::u16string(what) + u" (" + Utf8ToUtf16(soname) +
                u") finnes ikke p\u00e5 denne maskinen");
  }
  return table;
}

}  // namespace tandrel
