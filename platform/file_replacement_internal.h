// The steps of a file replacement that each system does its own way; the replacement
// itself (platform/file_replacement_common.cpp) is written once over them. A file is an
// OsFile: a descriptor, or a handle held as an integer. A SystemError is errno or the
// system's last error; 0 is none.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_replacement.h"

namespace tandrel::file_replacement_detail {

using SystemError = unsigned long;

enum class TargetKind {
  kMissing,  // no file yet: a new one is made
  kFile,     // a file on a disk: replaced
  kOther,    // a device, a pipe, a folder, or what cannot be looked at: opened directly
};

struct Target {
  TargetKind kind = TargetKind::kOther;
  std::filesystem::path file;  // the file to replace or make, links followed
};

// What the path names, after the path rules passed. A file that the process may not write,
// and one that is read-only even for an administrator, is refused with the error the system
// gives for writing it (nothing else is touched then).
SystemError InspectTarget(const std::u16string& path, Target& target);

unsigned long CurrentProcessId() noexcept;

// Whether a process of that id is running.
bool ProcessRunning(unsigned long id) noexcept;

// Removes a file by its name; nothing when it cannot be removed (another program has it open).
void RemoveFileNamed(const std::filesystem::path& name) noexcept;

// A name beside the target for its new file: hidden, and under no extension that a program
// watching the folder for printer files would take. Each call gives another.
std::filesystem::path TemporaryName(const std::filesystem::path& target);

// Makes the new file in the target's folder without a name, to get one only when it takes
// the target's place; a process that ends before leaves nothing behind. IsUnsupported when
// the system or the file system makes no such file.
SystemError CreateUnnamedFile(const std::filesystem::path& folder, OsFile& file);
// Makes the new file under the name, which no other file may have (IsAlreadyTaken), so that
// the caller tries another. Where the system can, it removes the file should the process end
// before the file is in place.
SystemError CreateNamedFile(const std::filesystem::path& name, OsFile& file);

bool IsUnsupported(SystemError error) noexcept;
// The error of making a new file in a folder that takes none, where the file itself may
// still be written.
bool IsFolderRefusal(SystemError error) noexcept;
bool IsAlreadyTaken(SystemError error) noexcept;
bool IsDiskFull(SystemError error) noexcept;

// The target opened for reading and writing, as it is (a new one made when there is none).
SystemError OpenInPlace(const std::u16string& path, OsFile& file);
// The target opened for writing, emptied: a device or a pipe.
SystemError OpenDirect(const std::u16string& path, OsFile& file);

// Writes the bytes whole where the file stands.
SystemError WriteBytes(std::intptr_t file, std::string_view bytes);
// The whole file from its start.
SystemError ReadFromStart(std::intptr_t file, std::string& bytes);
// Makes the file hold exactly the bytes: written from the start, then cut where they end.
SystemError Rewrite(std::intptr_t file, std::string_view bytes);

// Gives the new file what the old one has beyond its bytes: permissions, owner and group
// where the process may set them (on Windows attributes and access rights). Fails only
// where the new file would be open to more than the old one.
SystemError CarryOverMetadata(const std::filesystem::path& old, std::intptr_t file);

// Forces one file's bytes to the disk.
SystemError FlushFile(std::intptr_t file);
// Forces all the files' bytes to the disk, with as few flushes as the system allows; one
// outcome for each file. folders holds each file's folder: files of one folder are on one
// file system.
std::vector<SystemError> FlushTogether(const std::vector<std::intptr_t>& files,
                                       const std::vector<std::filesystem::path>& folders);

// Moves the complete new file over the target in one step (made when there was none;
// targetExists tells which to try first). On success the file has the target's name, name
// is empty, and the file may have been closed.
SystemError MoveOverTarget(OsFile& file, std::filesystem::path& name,
                           const std::filesystem::path& target, bool targetExists);

// Removes a new file that is not in place: closes it, and removes its name if it has one.
void RemoveTemporaryFile(OsFile& file, const std::filesystem::path& name) noexcept;

// Makes the names of a folder durable (the moves into it). Where the system does so through
// the file moved, SyncMovedFile does it instead; each does nothing where the other counts.
void SyncFolder(const std::filesystem::path& folder) noexcept;
void SyncMovedFile(std::intptr_t file) noexcept;

}  // namespace tandrel::file_replacement_detail
