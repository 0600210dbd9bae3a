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

struct LibcFunctions {
  decltype(&std::strlen) strlen = nullptr;
};
struct MissingFunctions {
  decltype(&std::strlen) strlen = nullptr;
};

// A table of functions is loaded once and kept; a library that is not there is named in the
// message, at every call.
TEST(LoadedLibrary, LoadedFunctionsFillsTheTableOrNamesWhatIsMissing) {
  int fills = 0;
  const auto fill = [&fills](const LoadedLibrary& library, auto& table) {
    ++fills;
    table.strlen = library.Find<decltype(&std::strlen)>("strlen");
    return table.strlen != nullptr;
  };
  const LibcFunctions& libc = LoadedFunctions<LibcFunctions>("libc.so.6", u"C-biblioteket", fill);
  EXPECT_EQ(libc.strlen("etikett"), 7u);
  EXPECT_EQ(&LoadedFunctions<LibcFunctions>("libc.so.6", u"C-biblioteket", fill), &libc);
  EXPECT_EQ(fills, 1);

  for (int call = 0; call < 2; ++call) {
    try {
      LoadedFunctions<MissingFunctions>("libtandrel-no-such-library.so.0", u"Testbiblioteket",
                                        fill);
      ADD_FAILURE() << "a missing library was taken as loaded";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(),
                u"Testbiblioteket (libtandrel-no-such-library.so.0) finnes ikke p\u00e5 denne "
                u"maskinen");
    }
  }
}

}  // namespace
}  // namespace tandrel
