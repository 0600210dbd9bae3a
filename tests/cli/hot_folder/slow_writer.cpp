// Writes a copy of a file in two halves with a pause between them, as a program that is slow
// to write a data file does: slow-writer SOURCE TARGET PAUSE_MS [reopen]. It keeps the file
// open through the pause, or, with "reopen", closes it after the first half and opens it
// again to append the second, as some exports do.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const bool reopen = argc == 5 && std::string(argv[4]) == "reopen";
  if (argc != 4 && !reopen) {
    std::fputs("usage: slow-writer SOURCE TARGET PAUSE_MS [reopen]\n", stderr);
    return 2;
  }
  std::ifstream source(std::filesystem::path(argv[1]), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(source), {}};
  const std::filesystem::path path(argv[2]);
  std::ofstream target(path, std::ios::binary);
  const std::size_t half = bytes.size() / 2;
  target.write(bytes.data(), static_cast<std::streamsize>(half));
  if (reopen) {
    target.close();
    if (!target) {
      return 1;
    }
  } else {
    target.flush();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
  if (reopen) {
    target.open(path, std::ios::binary | std::ios::app);
  }
  target.write(bytes.data() + half, static_cast<std::streamsize>(bytes.size() - half));
  target.close();
  return target ? 0 : 1;
}
