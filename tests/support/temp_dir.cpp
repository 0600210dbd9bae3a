/*
 * Gives each test its own folder on disk and moves whole files in and out as raw bytes. Paths
 * travel as UTF-16 text and become filesystem paths only at the calls that touch the disk. Reading
 * and writing throw on failure, so a broken fixture stops the test, while cleanup and the
 * existence check swallow errors through an error code.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tandrel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates folders made by one process, even at the same clock reading; the stamp
  // makes a clash with another process unlikely.
  for (int attempt = 0;; ++attempt) {
    path_ = fs::temp_directory_path() /
            ("tandrel-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    // False means the name is already taken, so the next round tries a new number; other errors
    // throw at once.
    if (fs::create_directory(path_)) {
      break;
    }
    if (attempt > 100) {
      throw std::runtime_error("cannot create a temporary folder");
    }
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Read-only files left by a test would stop the removal on Windows.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

// Pass a relative name: operator/ drops the folder when its right side is absolute.
std::u16string TempDir::File(const std::u16string& name) const {
  return FromFsPath(path_ / ToFsPath(name));
}

fs::path ToFsPath(const std::u16string& path) {
  return fs::path(path);
}

std::u16string FromFsPath(const fs::path& path) {
  return path.u16string();
}

void WriteBytes(const std::u16string& path, const std::string& bytes) {
  std::ofstream out(ToFsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    throw std::runtime_error("cannot write test fixture");
  }
}

std::string ReadBytes(const std::u16string& path) {
  std::ifstream in(ToFsPath(path), std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read test file");
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::u16string& path) {
  std::error_code ignored;
  return fs::exists(ToFsPath(path), ignored);
}

std::set<std::string> FolderNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // In C++20 u8string holds char8_t, which std::string does not accept directly, hence the copy
    // by iterators.
    const std::u8string name = entry.path().filename().u8string();
    names.emplace(name.begin(), name.end());
  }
  return names;
}

std::u16string TestDataFile(const std::u16string& name) {
  fs::path base(TANDREL_TEST_DATA);
#ifdef _WIN32
  // The build passes a Linux path; Wine shows the Linux root as drive Z:.
  if (!base.empty() && base.native().front() == L'/') {
    // For example, /src/data becomes Z:/src/data, and make_preferred below then turns the slashes
    // into backslashes.
    base = fs::path(L"Z:" + base.native());
  }
#endif
  return FromFsPath((base / ToFsPath(name)).make_preferred());
}

}  // namespace tandrel::test
