#include "ui/win32/win32_support.h"

#include <gtest/gtest.h>

#include <thread>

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

TEST(SelectIntoDc, PutsTheReplacedObjectBackWhenItsOwnerGoes) {
  const UniqueDc dc(::CreateCompatibleDC(nullptr));
  ASSERT_TRUE(dc);
  const HGDIOBJ original = ::GetCurrentObject(dc.get(), OBJ_FONT);
  const UniqueFont font(::CreateFontW(-20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH, L"Tahoma"));
  ASSERT_TRUE(font);
  {
    UniqueDcSelection selected = SelectIntoDc(dc.get(), font.get());
    ASSERT_TRUE(selected);
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), font.get());
    // Handed on, the selection stays until its new owner goes.
    const UniqueDcSelection moved = std::move(selected);
    EXPECT_FALSE(selected);
    EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), font.get());
  }
  EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), original);
  EXPECT_FALSE(SelectIntoDc(nullptr, font.get())) << "nothing selected, nothing to put back";
}

LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::DefWindowProcW(window, message, wParam, lParam);
}

TEST(RegisterWindowClass, TheClassLivesAsLongAsItsOwnerAndAFailedRegistrationFreesNothing) {
  static constexpr wchar_t kName[] = L"TandrelOwnedClassTest";
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = PlainWindowProcedure;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kName;
  const auto registered = [&windowClass] {
    WNDCLASSEXW found{};
    found.cbSize = sizeof(found);
    return ::GetClassInfoExW(windowClass.hInstance, kName, &found) != FALSE;
  };
  ASSERT_FALSE(registered());
  {
    const UniqueWindowClass owner = RegisterWindowClass(windowClass);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(registered());
    {
      // The name is taken: the second registration fails and its empty owner leaves the
      // first registration alone.
      const UniqueWindowClass second = RegisterWindowClass(windowClass);
      EXPECT_FALSE(second);
    }
    EXPECT_TRUE(registered());
  }
  EXPECT_FALSE(registered());
}

TEST(EnterComApartment, MakesTheThreadASingleThreadedApartmentUntilItsOwnerGoes) {
  // A thread of its own, so that the test's apartment is the only one the thread has had.
  HRESULT insideApartment = S_OK;
  HRESULT afterApartment = E_FAIL;
  std::thread thread([&] {
    {
      const UniqueComApartment apartment = EnterComApartment();
      EXPECT_TRUE(apartment);
      insideApartment = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      if (SUCCEEDED(insideApartment)) {
        ::CoUninitialize();
      }
    }
    afterApartment = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(afterApartment)) {
      ::CoUninitialize();
    }
  });
  thread.join();
  EXPECT_EQ(insideApartment, RPC_E_CHANGED_MODE) << "the thread is single-threaded while owned";
  EXPECT_EQ(afterApartment, S_OK) << "CoUninitialize balanced the apartment when its owner went";
}

}  // namespace
}  // namespace tandrel::win32
