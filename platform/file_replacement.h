// A file replaced whole in one step, written piece by piece as its bytes are made, and
// batches of such files made durable together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_resource.h"

namespace tandrel {

namespace file_replacement_detail {
// Closes an open file of the system (a descriptor, or a handle held as an integer); false
// when the system reports an error, as a delayed write error.
bool CloseOsFile(std::intptr_t file) noexcept;
using OsFile = UniqueResource<std::intptr_t, CloseOsFile, -1>;
}  // namespace file_replacement_detail

// Writes a file to a path so that the path holds the old file or the whole new one at every
// moment. An existing file on a disk, or none yet, is replaced by a new file made beside it
// (in the folder of the file a link points to; the link stays) that takes its place in one
// step, with the old file's permissions, owner and group where the process may set them (on
// Windows its attributes and access rights). Where the folder takes no new file, the file
// itself is rewritten at Commit, and its old bytes are written back when that fails. What is
// no file on a disk (a device, a pipe) is written directly at Commit, so that nothing reaches
// it from a run that fails before.
class FileReplacement {
 public:
  // Checks the path as a write does and makes the new file: the path rules first, then a
  // file the process may not write is refused. Fails with the path rules' exceptions,
  // EInOutError ("Cannot create file "<full path>". <system text>") or EWriteError
  // ("Stream write error") when the disk is full.
  explicit FileReplacement(const std::u16string& path);
  // Without Commit, the new file is removed and the old one is left as it was.
  ~FileReplacement();
  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The next bytes of the file. Fails with EWriteError; the new file is gone then.
  void Write(std::string_view bytes);

  // Puts the whole new file in place, on the disk when this returns. Fails with EWriteError,
  // or EInOutError ("Cannot create file ...") when the new file cannot take the old one's
  // place; the old file is as it was then, and the new one is gone.
  void Commit();

 private:
  friend class FileReplacementBatch;
  enum class Mode {
    kReplace,  // a new file beside the target, moved over it at Commit
    kInPlace,  // the target itself, rewritten at Commit
    kDirect,   // a device or a pipe, written at Commit
    kEnded,    // committed, discarded, or moved from
  };

  // Writes what Write holds back and gives the new file what the old one had beyond its
  // bytes; the new file is complete then, but neither durable nor in place.
  void FinishWriting();
  // Moves the complete, durable new file over the target.
  void MoveIntoPlace();
  void CommitInPlace();
  void CommitDirect();
  // Removes the new file; nothing is left of it.
  void Discard() noexcept;
  [[noreturn]] void FailWriting();
  std::filesystem::path Folder() const;

  std::u16string path_;
  Mode mode_ = Mode::kEnded;
  std::filesystem::path target_;     // the file replaced, links followed
  std::filesystem::path temporary_;  // the new file's name, while it has one
  file_replacement_detail::OsFile file_;
  std::string held_;  // bytes not yet written to file_
  bool targetExists_ = false;
};

// Commits many replacements with one flush to the disk for a group of them: each file is
// written whole, then the group is made durable at once, then each file is moved into
// place, then each folder is made durable once. Every path holds its old file or the whole
// new one at every moment, and a file that fails does not stop the others. Groups are
// committed as they fill up, so that no more files are open at once than a group holds.
class FileReplacementBatch {
 public:
  static constexpr std::size_t kDefaultGroupSize = 128;

  explicit FileReplacementBatch(std::size_t groupSize = kDefaultGroupSize);
  // Replacements not yet committed are discarded.
  ~FileReplacementBatch();
  FileReplacementBatch(const FileReplacementBatch&) = delete;
  FileReplacementBatch& operator=(const FileReplacementBatch&) = delete;

  // Takes a replacement whose bytes have all been written and commits it with its group.
  // Gives the place of its outcome among those Commit gives.
  std::size_t Add(FileReplacement replacement);

  // Commits what is held. Gives one outcome for each replacement added, in the order they
  // were added: no exception for a file in place, else what its Commit would have thrown.
  std::vector<std::exception_ptr> Commit();

 private:
  struct Held {
    FileReplacement replacement;
    std::size_t outcome;
  };
  void CommitGroup();

  std::size_t groupSize_;
  std::vector<Held> group_;
  std::vector<std::exception_ptr> outcomes_;
};

}  // namespace tandrel
