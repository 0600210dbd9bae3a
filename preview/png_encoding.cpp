/*
 * Packs a label picture's dots into a PNG held in memory. EncodePng builds the inverted rows,
 * deflates them in one go and wraps the result in the three chunks a plain PNG needs. AppendChunk
 * gives each chunk its length, type, data and checksum, with the numbers written by
 * AppendBigEndian.
 */
#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "preview/label_preview.h"
#include "preview/zlib_library.h"

namespace tandrel {

namespace {

// Highest byte first, as PNG wants it: 813 (0x32D) goes out as 00 00 03 2D.
void AppendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFFu));
  }
}

void AppendChunk(std::string& png, std::string_view type, std::string_view data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeStart = png.size();
  png.append(type);
  png.append(data);
  // The checksum covers the type and the data but not the length. The pointer is taken after the
  // appends, which may move the buffer.
  const auto* checked = reinterpret_cast<const Bytef*>(png.data() + typeStart);
  const uLong crc =
      Zlib().crc32(Zlib().crc32(0L, Z_NULL, 0), checked, static_cast<uInt>(png.size() - typeStart));
  AppendBigEndian(png, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::string EncodePng(const LabelPicture& picture) {
  const std::size_t rowBytes = (static_cast<std::size_t>(picture.width) + 7) / 8;
  const auto height = static_cast<std::size_t>(picture.height);
  // PNG's 1-bit grey has 0 for black, the picture 1: every row is inverted behind its
  // filter byte (none).
  std::string rows;
  rows.reserve(height * (rowBytes + 1));
  for (std::size_t y = 0; y < height; ++y) {
    rows.push_back('\0');
    for (std::size_t x = 0; x < rowBytes; ++x) {
      rows.push_back(static_cast<char>(~picture.dots[y * rowBytes + x]));
    }
  }
  std::string packed(Zlib().compressBound(static_cast<uLong>(rows.size())), '\0');
  auto packedSize = static_cast<uLongf>(packed.size());
  if (Zlib().compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()),
                       Z_BEST_SPEED) != Z_OK) {
    // With a buffer of compressBound's size, want of memory is what remains to fail.
    throw std::bad_alloc();
  }
  // Cuts off the unused end of the buffer, which was sized for the worst case.
  packed.resize(packedSize);

  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(picture.width));
  AppendBigEndian(header, static_cast<std::uint32_t>(picture.height));
  header +=
      std::string_view("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, deflate, no filter, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", packed);
  AppendChunk(png, "IEND", {});
  return png;
}

}  // namespace tandrel
