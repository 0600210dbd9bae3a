#include "platform/file_paths.h"

#include <algorithm>
#include <system_error>

#include "platform/text_case.h"

namespace tandrel {

namespace {
#ifdef _WIN32
// A backslash or a drive's colon ends a folder part; a forward slash does not.
constexpr std::u16string_view kDelimiters = u"\\:";
// Windows takes a forward slash for a backslash when it opens a folder.
constexpr std::u16string_view kFolderDelimiters = u"\\/:";
constexpr bool kFileNamesIgnoreCase = true;
#else
constexpr std::u16string_view kDelimiters = u"/";
constexpr std::u16string_view kFolderDelimiters = u"/";
constexpr bool kFileNamesIgnoreCase = false;
#endif

std::u16string FileNameCase(std::u16string_view name) {
  return kFileNamesIgnoreCase ? AnsiUpperCase(name) : std::u16string(name);
}

// Whether the name matches the pattern of "*" and "?"; both already in FileNameCase.
bool MatchesWildcards(std::u16string_view name, std::u16string_view pattern) {
  std::size_t n = 0;
  std::size_t p = 0;
  // Where the last "*" stood, and the name's position it was last tried against.
  std::size_t star = std::u16string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      starName = n;
    } else if (star != std::u16string_view::npos) {
      p = star + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') {
    ++p;
  }
  return p == pattern.size();
}

}  // namespace

namespace {
// The folder part of a path (of a file to open), up to and including its last separator.
std::u16string FolderPart(const std::u16string& path) {
  const std::size_t last = path.find_last_of(kFolderDelimiters);
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}
}  // namespace

std::u16string ExtractFileNameWithoutExt(const std::u16string& path) {
  const std::u16string name = path.substr(FolderPart(path).size());
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

bool HasWildcards(const std::u16string& path) {
  return path.find_first_of(u"*?", FolderPart(path).size()) != std::u16string::npos;
}

std::vector<std::u16string> FindMatchingFiles(const std::u16string& pattern) {
  const std::u16string folder = FolderPart(pattern);
  const std::u16string namePattern =
      FileNameCase(std::u16string_view(pattern).substr(folder.size()));
  std::vector<std::u16string> names = RegularFileNames(folder);
  std::erase_if(names, [&](const std::u16string& name) {
    return !MatchesWildcards(FileNameCase(name), namePattern);
  });
  std::sort(names.begin(), names.end());
  std::vector<std::u16string> paths;
  paths.reserve(names.size());
  for (const auto& name : names) {
    paths.push_back(folder + name);
  }
  return paths;
}

std::u16string ComparableFilePath(const std::u16string& path) {
  return FileNameCase(ExpandFileName(path));
}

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
