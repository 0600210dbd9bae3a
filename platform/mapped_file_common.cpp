/*
 * Passes one mapping between objects, leaving the source null and zero so that its destructor
 * unmaps nothing.
 */
#include <utility>

#include "platform/mapped_file.h"

namespace tandrel {

MappedFile::~MappedFile() {
  Unmap();
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  // Self-assignment would otherwise unmap its own bytes.
  if (this != &other) {
    Unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace tandrel
