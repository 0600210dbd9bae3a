/*
 * Carries standard input and output as bytes over the descriptor helpers and turns their failures
 * into exceptions.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/exceptions.h"
#include "platform/posix_file.h"
#include "platform/standard_streams.h"
#include "platform/system_error.h"
#include "platform/text_file_internal.h"

namespace tandrel {

std::string ReadStandardInput() {
  std::string bytes;
  if (!ReadToEnd(STDIN_FILENO, bytes, kMaxFileBytes)) {
    throw EInOutError(SysErrorMessage(static_cast<unsigned long>(errno)));
  }
  // ReadToEnd also returns true when it stops beyond the limit, so only the size reveals input
  // that is too large.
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

}  // namespace tandrel
