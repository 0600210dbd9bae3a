/* The least a batch of printer files costs with the one-step rule, as a measure for the
 * program's own batch writer: reads N data files and writes as many output files, each to a
 * temporary file in the output folder; then one sync of the file system for the whole
 * group, a rename of each over its output file, and one sync of the folder.
 *
 *   batch_baseline FOLDER N [ROUNDS]
 *
 * makes FOLDER/in/0.xml ... (N-1).xml of 1 KiB each when they are missing, then, ROUNDS
 * times (default 5), writes FOLDER/out/0.prn ... from them, and prints each round's time and
 * the best. The first round makes the output files; the others replace them. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "write_whole.h"

enum { kFileBytes = 1024 };

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static int Fail(const char* what, const char* path) {
  fprintf(stderr, "batch_baseline: %s %s: %s\n", what, path, strerror(errno));
  return 1;
}

static int MakeInputs(const char* folder, long files) {
  char path[4096];
  char bytes[kFileBytes];
  for (long i = 0; i < files; ++i) {
    snprintf(path, sizeof path, "%s/in/%ld.xml", folder, i);
    if (access(path, F_OK) == 0) {
      continue;
    }
    int length =
        snprintf(bytes, sizeof bytes, "<variable name=\"Kunde\">Kunde %ld</variable>\n", i);
    memset(bytes + length, 'x', sizeof bytes - (size_t)length);
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || WriteWhole(fd, bytes, sizeof bytes) != 0 || close(fd) != 0) {
      return Fail("cannot write", path);
    }
  }
  return 0;
}

static int WriteRound(const char* folder, long files, int round) {
  char in[4096];
  char temporary[4096];
  char out[4096];
  char bytes[2 * kFileBytes];
  for (long i = 0; i < files; ++i) {
    snprintf(in, sizeof in, "%s/in/%ld.xml", folder, i);
    const int input = open(in, O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      return Fail("cannot open", in);
    }
    const ssize_t size = read(input, bytes, sizeof bytes);
    close(input);
    if (size < 0) {
      return Fail("cannot read", in);
    }
    snprintf(temporary, sizeof temporary, "%s/out/.%ld.prn.tmp-%d-%d", folder, i, (int)getpid(),
             round);
    const int output = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (output < 0 || WriteWhole(output, bytes, (size_t)size) != 0 || close(output) != 0) {
      return Fail("cannot write", temporary);
    }
  }
  snprintf(out, sizeof out, "%s/out", folder);
  const int outFolder = open(out, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (outFolder < 0) {
    return Fail("cannot open", out);
  }
  if (syncfs(outFolder) != 0) {
    return Fail("cannot sync", out);
  }
  for (long i = 0; i < files; ++i) {
    snprintf(temporary, sizeof temporary, "%s/out/.%ld.prn.tmp-%d-%d", folder, i, (int)getpid(),
             round);
    snprintf(out, sizeof out, "%s/out/%ld.prn", folder, i);
    if (rename(temporary, out) != 0) {
      return Fail("cannot rename", temporary);
    }
  }
  if (fsync(outFolder) != 0) {
    return Fail("cannot sync the folder", folder);
  }
  close(outFolder);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: batch_baseline FOLDER N [ROUNDS]\n");
    return 2;
  }
  const char* folder = argv[1];
  const long files = atol(argv[2]);
  const int rounds = argc > 3 ? atoi(argv[3]) : 5;
  char path[4096];
  snprintf(path, sizeof path, "%s/in", folder);
  mkdir(folder, 0755);
  mkdir(path, 0755);
  snprintf(path, sizeof path, "%s/out", folder);
  mkdir(path, 0755);
  if (MakeInputs(folder, files) != 0) {
    return 1;
  }
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const double start = Now();
    if (WriteRound(folder, files, round) != 0) {
      return 1;
    }
    const double took = Now() - start;
    printf("round %d: %ld files in %.1f ms\n", round, files, took * 1e3);
    if (round > 0 && (best == 0 || took < best)) {
      best = took;
    }
  }
  printf("best replacing round: %.1f ms\n", best * 1e3);
  return 0;
}
