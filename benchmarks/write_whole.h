/* Writes all of the bytes to a descriptor, as the floor programs of the benchmarks do for
 * each file: again after a signal, and on after a short write. 0, or -1 with errno set. */
#pragma once
#include <errno.h>
#include <stddef.h>
#include <unistd.h>

static inline int WriteWhole(int fd, const char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t count = write(fd, bytes, size);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return -1;
    }
    bytes += count;
    size -= (size_t)count;
  }
  return 0;
}
