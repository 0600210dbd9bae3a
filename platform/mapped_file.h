// A file's bytes mapped read-only into memory: only the pages that are read are brought in,
// for a large file of which a run reads a few parts (the tables of a font).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tandrel {

class MappedFile {
 public:
  // Fails as ReadFileBytes does (the path rules' exceptions, EFileNotFoundException,
  // EInOutError "Cannot open file ..."). An empty file maps to no bytes.
  explicit MappedFile(const std::u16string& path);
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view Bytes() const { return {data_, size_}; }

 private:
  void Unmap() noexcept;

  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tandrel
