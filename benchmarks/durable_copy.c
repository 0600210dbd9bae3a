/* The least a printer file costs when it is made durable with the one-step rule, as a
 * measure for a whole run of the program on a template that needs no filling: reads the
 * input whole, writes it to a temporary file in the output's folder, flushes that file to
 * the disk, renames it over the output and flushes the folder.
 *
 *   durable_copy INPUT OUTPUT */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "write_whole.h"

static int Fail(const char* what, const char* path) {
  fprintf(stderr, "durable_copy: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

/* The whole file in memory, as the program holds its template. */
static char* ReadWhole(const char* path, size_t* size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    return NULL;
  }
  const size_t capacity = (size_t)info.st_size;
  char* bytes = malloc(capacity > 0 ? capacity : 1);
  size_t held = 0;
  while (bytes != NULL && held < capacity) {
    const ssize_t count = read(fd, bytes + held, capacity - held);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      free(bytes);
      bytes = NULL;
    } else if (count == 0) {
      break;
    } else {
      held += (size_t)count;
    }
  }
  close(fd);
  *size = held;
  return bytes;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: durable_copy INPUT OUTPUT\n");
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];
  size_t size = 0;
  char* bytes = ReadWhole(input, &size);
  if (bytes == NULL) {
    return Fail("cannot read", input);
  }
  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.tmp-%d", output, (int)getpid());
  const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 || WriteWhole(fd, bytes, size) != 0 || fsync(fd) != 0 || close(fd) != 0) {
    return Fail("cannot write", temporary);
  }
  free(bytes);
  if (rename(temporary, output) != 0) {
    return Fail("cannot rename", temporary);
  }
  char folderPath[4096];
  snprintf(folderPath, sizeof folderPath, "%s", output);
  const char* folder = dirname(folderPath);
  const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 || fsync(folderFd) != 0) {
    return Fail("cannot sync the folder", folder);
  }
  close(folderFd);
  return 0;
}
