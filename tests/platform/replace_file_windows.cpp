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

// Waits until the file at the path differs from what it was at the start, or until a minute
// has passed. The names of the folder are not watched: the new file beside the target has a
// name from its creation until the system is told to remove it with its writer, and again
// from then until it takes the target's place, two steps each; a kill in that instant
// would leave it, and this watch would aim at exactly that instant.
void AwaitFirstChange(const std::u16string& path) {
  WIN32_FILE_ATTRIBUTE_DATA before{};
  GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &before);
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 60000) {
    WIN32_FILE_ATTRIBUTE_DATA now{};
    if (!GetFileAttributesExW(Wide(path), GetFileExInfoStandard, &now) ||
        now.nFileSizeLow != before.nFileSizeLow ||
        CompareFileTime(&now.ftLastWriteTime, &before.ftLastWriteTime) != 0) {
      return;
    }
  }
}

// A writer ended at any moment of a large write: the path holds the old file or the whole
// new one, never a cut one, and no other file is left in the folder. The first rounds end
// it at the first change of the file; the others at spread moments of a write
// timed first, and after it.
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

  // Starts the writer, waits as told once it is about to write, and ends it; the time from
  // then to its end.
  const auto run = [&](const auto& wait, bool end) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      ADD_FAILURE() << "the writer did not start";
      return DWORD{0};
    }
    EXPECT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    const DWORD start = GetTickCount();
    wait();
    if (end) {
      TerminateProcess(process.hProcess, 9);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    const DWORD took = GetTickCount() - start;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return took;
  };
  WriteBytes(path, old);
  const DWORD whole = run([] {}, false);
  ASSERT_EQ(ReadBytes(path).size(), newSize);

  constexpr DWORD kAtFirstChange = 2;
  constexpr DWORD kSpread = 7;
  std::string outcomes;
  for (DWORD round = 0; round < kAtFirstChange + kSpread; ++round) {
    WriteBytes(path, old);
    if (round < kAtFirstChange) {
      run([&] { AwaitFirstChange(path); }, true);
    } else {
      run([&] { Sleep(whole * (round - kAtFirstChange) / (kSpread - 2)); }, true);
    }
    const std::string now = ReadBytes(path);
    if (now == old) {
      outcomes += " old";
    } else {
      ASSERT_EQ(now.size(), newSize) << "a cut printer file in round " << round;
      ASSERT_EQ(now.find_first_not_of("\xC3\xB8"), std::string::npos);
      outcomes += " new";
    }
    // A writer ended in the moment between keeping its new file and moving it over the
    // target leaves that file under its temporary name, until the next write removes it.
    for (const std::string& name : FolderNames(dir.Path())) {
      ASSERT_TRUE(name == "ut.prn" || name.starts_with(".ut.prn.tmp-")) << name;
    }
  }
  run([] {}, false);
  EXPECT_EQ(FolderNames(dir.Path()), std::set<std::string>{"ut.prn"});
  CloseHandle(ready);
  // Which outcomes the rounds met depends on timing; shown, not tested.
  std::cout << "one write took " << whole << " ms; outcomes:" << outcomes << "\n";
}

}  // namespace
}  // namespace tandrel
