// The program's batch writer on the jobs of batch_baseline.c: reads the N data files
// FOLDER/in/0.xml ... and writes FOLDER/out/0.prn ... through FileReplacementBatch, ROUNDS
// times, printing each round's time and the best replacing round.
//
//   tandrel-batch-writer FOLDER N [ROUNDS [GROUP]]
//
// GROUP is how many files are made durable together (FileReplacementBatch's default).
// Run batch_baseline first on the same folder: it makes the data files.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/file_replacement.h"
#include "platform/unicode.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tandrel-batch-writer FOLDER N [ROUNDS [GROUP]]\n");
    return 2;
  }
  const std::filesystem::path folder(argv[1]);
  const long files = std::atol(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::size_t group = argc > 4 ? std::strtoul(argv[4], nullptr, 10)
                                     : tandrel::FileReplacementBatch::kDefaultGroupSize;
  std::filesystem::create_directories(folder / "out-tandrel");
  double best = 0;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    tandrel::FileReplacementBatch batch(group);
    for (long i = 0; i < files; ++i) {
      const std::string name = std::to_string(i);
      std::ifstream in(folder / "in" / (name + ".xml"), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      tandrel::FileReplacement file(
          tandrel::Utf8ToUtf16((folder / "out-tandrel" / (name + ".prn")).string()));
      file.Write(bytes);
      batch.Add(std::move(file));
    }
    for (const std::exception_ptr& outcome : batch.Commit()) {
      if (outcome) {
        std::rethrow_exception(outcome);
      }
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("round %d: %ld files in %.1f ms\n", round, files, took * 1e3);
    if (round > 0 && (best == 0 || took < best)) {
      best = took;
    }
  }
  std::printf("best replacing round: %.1f ms\n", best * 1e3);
  return 0;
}
