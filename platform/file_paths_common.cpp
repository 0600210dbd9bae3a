#include "platform/file_paths.h"

namespace tandrel {

namespace {
#ifdef _WIN32
// A backslash or a drive's colon ends a folder part; a forward slash does not.
constexpr std::u16string_view kDelimiters = u"\\:";
#else
constexpr std::u16string_view kDelimiters = u"/";
#endif
}  // namespace

std::u16string ChangeFileExt(const std::u16string& path, const std::u16string& extension) {
  const std::size_t last = path.find_last_of(std::u16string(kDelimiters) + u".");
  if (last != std::u16string::npos && path[last] == u'.') {
    return path.substr(0, last) + extension;
  }
  return path + extension;
}

std::u16string ExtractFilePath(const std::u16string& path) {
  const std::size_t last = path.find_last_of(kDelimiters);
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

}  // namespace tandrel
