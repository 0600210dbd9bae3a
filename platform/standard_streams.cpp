#include "platform/standard_streams.h"

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <unistd.h>

#include <cerrno>

#include "platform/posix_file.h"
#endif

#include "platform/exceptions.h"
#include "platform/system_error.h"
#include "platform/text_file_internal.h"

namespace tandrel {

#ifdef _WIN32

// ReadFile and WriteFile on the standard handles move bytes as they are: no text-mode
// translation of line breaks happens at this level.

std::string ReadStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string bytes;
  char buffer[65536];
  while (bytes.size() <= kMaxFileBytes) {
    DWORD got = 0;
    if (!ReadFile(input, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = GetLastError();
      // The writing end of a pipe closed: that is the end of the input.
      if (error == ERROR_BROKEN_PIPE) {
        break;
      }
      throw EInOutError(SysErrorMessage(error));
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, got);
  }
  if (bytes.size() > kMaxFileBytes) {
    ThrowStandardInputTooLarge();
  }
  return bytes;
}

void WriteStandardOutput(const std::string& bytes) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD piece =
        static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 20));
    DWORD put = 0;
    if (!WriteFile(output, bytes.data() + done, piece, &put, nullptr) || put == 0) {
      throw EWriteError(u"Stream write error");
    }
    done += put;
  }
}

#else

std::string ReadStandardInput() {
  std::string bytes;
  if (!ReadToEnd(STDIN_FILENO, bytes, kMaxFileBytes)) {
    throw EInOutError(SysErrorMessage(static_cast<unsigned long>(errno)));
  }
  if (bytes.size() > kMaxFileBytes) {
    ThrowStandardInputTooLarge();
  }
  return bytes;
}

void WriteStandardOutput(const std::string& bytes) {
  if (!WriteAll(STDOUT_FILENO, bytes)) {
    throw EWriteError(u"Stream write error");
  }
}

#endif

}  // namespace tandrel
