// Writes a copy of a file in two halves, keeping it open through a pause between them, as a
// program that is slow to write a data file does: slow-writer SOURCE TARGET PAUSE_MS
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: slow-writer SOURCE TARGET PAUSE_MS\n", stderr);
    return 2;
  }
  std::ifstream source(std::filesystem::path(argv[1]), std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(source), {}};
  std::ofstream target(std::filesystem::path(argv[2]), std::ios::binary);
  const std::size_t half = bytes.size() / 2;
  target.write(bytes.data(), static_cast<std::streamsize>(half));
  target.flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
  target.write(bytes.data() + half, static_cast<std::streamsize>(bytes.size() - half));
  target.close();
  return target ? 0 : 1;
}
