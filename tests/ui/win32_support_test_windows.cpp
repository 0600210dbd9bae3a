#include "ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tandrel::win32 {
namespace {

void FreeKernelHandle(HANDLE handle) noexcept {
  ::CloseHandle(handle);
}
// A file handle, whose "none" is INVALID_HANDLE_VALUE.
using UniqueFile = UniqueResource<HANDLE, FreeKernelHandle, -1>;

bool IsOpenHandle(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

TEST(UniqueResource, OwnsAHandleFromAReturnValueOrAnOutParameterAndClosesIt) {
  test::TempDir dir;
  UniqueFile file(::CreateFileW(ToWide(dir.File(u"a.txt")).c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  const HANDLE first = file.get();

  // A second handle of the same file, received through an out-parameter.
  UniqueFile copy;
  EXPECT_FALSE(copy);
  EXPECT_EQ(copy.get(), INVALID_HANDLE_VALUE);
  ASSERT_TRUE(::DuplicateHandle(::GetCurrentProcess(), first, ::GetCurrentProcess(), copy.put(), 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
  const HANDLE second = copy.get();
  EXPECT_TRUE(IsOpenHandle(second));

  // Moving hands the handle over without closing it; reset closes it.
  UniqueFile moved = std::move(file);
  EXPECT_FALSE(file);
  EXPECT_TRUE(IsOpenHandle(first));
  moved.reset();
  EXPECT_FALSE(IsOpenHandle(first));
  EXPECT_EQ(moved.get(), INVALID_HANDLE_VALUE);

  // put() frees what it held before it hands out the place for a new one.
  *copy.put() = INVALID_HANDLE_VALUE;
  EXPECT_FALSE(IsOpenHandle(second));
}

}  // namespace
}  // namespace tandrel::win32
