// The printer file on Windows: replaced whole or not at all, with its attributes.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/exceptions.h"
#include "platform/text_file.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

namespace fs = std::filesystem;
using test::FolderNames;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

TEST(WriteAllTextWindows, KeepsTheAttributesOfTheFileItReplaces) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  WriteBytes(path, "forrige etikett");
  ASSERT_TRUE(SetFileAttributesW(Wide(path), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  const DWORD before = GetFileAttributesW(Wide(path));
  ASSERT_NE(before & FILE_ATTRIBUTE_HIDDEN, 0u);

  WriteAllText(path, u"ny");

  EXPECT_EQ(ReadBytes(path), "ny");
  EXPECT_EQ(GetFileAttributesW(Wide(path)), before);
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
}

// The writer of the killed-writer test: runs only when started by it, with the path and the
// event to set once it is about to write in the environment.
TEST(WriterChild, DISABLED_WritesALargeText) {
  const char* path = std::getenv("TANDREL_WRITER_PATH");
  const char* event = std::getenv("TANDREL_WRITER_EVENT");
  ASSERT_NE(path, nullptr);
  ASSERT_NE(event, nullptr);
  const std::string utf8Path(path);
  const std::u16string target(utf8Path.begin(), utf8Path.end());
  const std::u16string text(std::size_t{4} << 20, u'\u00F8');
  const HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, event);
  ASSERT_NE(ready, nullptr);
  SetEvent(ready);
  WriteAllText(target, text);
}

// A writer ended at spread moments of a large write: the path holds the old file or the
// whole new one, never a cut one, and no other file is left in the folder.
TEST(WriteAllTextWindows, AWriterEndedAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  TempDir dir;
  const std::u16string path = dir.File(u"ut.prn");
  ASSERT_TRUE(std::all_of(path.begin(), path.end(), [](char16_t c) { return c < 0x80; }));
  const std::string old(100000, 'o');
  const std::size_t newSize = std::size_t{8} << 20;
  const std::string eventName = "tandrel-writer-" + std::to_string(GetCurrentProcessId());
  const HANDLE ready = CreateEventA(nullptr, FALSE, FALSE, eventName.c_str());
  ASSERT_NE(ready, nullptr);
  SetEnvironmentVariableA("TANDREL_WRITER_PATH", std::string(path.begin(), path.end()).c_str());
  SetEnvironmentVariableA("TANDREL_WRITER_EVENT", eventName.c_str());
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=WriterChild.DISABLED_WritesALargeText";

  // Started and ended as the rounds below are, but left to finish: how long a write takes.
  const auto run = [&](DWORD endAfter, DWORD* took) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    const DWORD start = GetTickCount();
    if (endAfter == INFINITE) {
      WaitForSingleObject(process.hProcess, INFINITE);
      *took = GetTickCount() - start;
    } else {
      Sleep(endAfter);
      TerminateProcess(process.hProcess, 9);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  };
  WriteBytes(path, old);
  DWORD whole = 0;
  run(INFINITE, &whole);
  ASSERT_EQ(ReadBytes(path).size(), newSize);

  constexpr DWORD kRounds = 8;
  std::string outcomes;
  for (DWORD round = 0; round < kRounds; ++round) {
    WriteBytes(path, old);
    run(whole * round / (kRounds - 3), nullptr);
    const std::string now = ReadBytes(path);
    if (now == old) {
      outcomes += " old";
    } else {
      ASSERT_EQ(now.size(), newSize) << "a cut printer file in round " << round;
      ASSERT_EQ(now.find_first_not_of("\xC3\xB8"), std::string::npos);
      outcomes += " new";
    }
    ASSERT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"}) << "round " << round;
  }
  CloseHandle(ready);
  // Which outcomes the rounds met depends on timing; shown, not tested.
  std::cout << "one write took " << whole << " ms; outcomes:";
  std::cout << outcomes << "\n";
}

}  // namespace
}  // namespace tandrel
