// Test fixtures on disk: a fresh folder per test and whole-file bytes.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tandrel::test {

// A new empty folder under the system's temporary folder, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The path of a name inside the folder, as the program's texts hold paths.
  std::u16string File(const std::u16string& name) const;

 private:
  std::filesystem::path path_;
};

std::filesystem::path ToFsPath(const std::u16string& path);
std::u16string FromFsPath(const std::filesystem::path& path);

void WriteBytes(const std::u16string& path, const std::string& bytes);
std::string ReadBytes(const std::u16string& path);
bool Exists(const std::u16string& path);

// The names in a folder, in UTF-8: to show that a write left no other file behind.
std::set<std::string> FolderNames(const std::filesystem::path& folder);

// A file of the checked-in test data.
std::u16string TestDataFile(const std::u16string& name);

}  // namespace tandrel::test
