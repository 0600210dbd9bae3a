// A library loaded on first use: found by its soname in the system's folders, its functions
// by name; a library that is not there, or a name it does not have, gives nothing to call.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/loaded_library.h"

namespace tandrel {
namespace {

TEST(LoadedLibrary, FindsTheFunctionsOfALibraryBySoname) {
  const LoadedLibrary libc("libc.so.6");
  ASSERT_TRUE(libc);
  const auto length = libc.Find<decltype(&std::strlen)>("strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("etikett"), 7u) << "the function found is the library's own";
  EXPECT_EQ(libc.Find<void (*)()>("tandrel_no_such_function"), nullptr);
}

TEST(LoadedLibrary, AMissingLibraryHoldsNothingAndFindsNothing) {
  const LoadedLibrary missing("libtandrel-no-such-library.so.0");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.Find<void (*)()>("strlen"), nullptr);
}

}  // namespace
}  // namespace tandrel
