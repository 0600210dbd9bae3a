/*
 * Turns the data of a graphic command into a mask of dots. GraphicBytes picks the decoding from
 * the prefix and brings each form to plain bytes, and DecodeGraphic then lays those out in rows.
 * Damaged or short data raises no error in the decoding here; the dots it does not supply stay
 * unset.
 */
#include "preview/graphic_field.h"

#include <algorithm>
#include <string>

#include "preview/zlib_library.h"

namespace tandrel {

namespace {

// The -1 lets ExpandHex drop other characters, so the digits that reach GraphicBytes are all
// valid.
int HexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

// Characters outside the alphabet, such as padding and line breaks, are skipped, and leftover bits
// that do not fill a byte are dropped.
std::string DecodeBase64(std::string_view text) {
  std::string bytes;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else {
      continue;
    }
    // Old bits may shift out at the top, since only the lowest bits are still pending. "TW" gives
    // 19 and 22, twelve bits: the upper eight become 0x4D and four wait for the next character.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFFu));
    }
  }
  return bytes;
}

// The hex digits with the compression expanded: G to Y repeat the next digit 1 to 19 times,
// g to z 20 to 400 times; "," fills the row with zeros, "!" with ones, ":" repeats the row
// before.
std::string ExpandHex(std::string_view data, int bytesPerRow) {
  // Must not be zero, as it is used as a divisor; DecodeGraphic refuses a bytesPerRow below 1
  // first.
  const auto rowDigits = static_cast<std::size_t>(bytesPerRow) * 2;
  std::string digits;
  std::size_t repeat = 0;
  auto rowStart = [&] { return digits.size() - digits.size() % rowDigits; };
  for (const char c : data) {
    if (c >= 'G' && c <= 'Y') {
      // Counts add up until a digit uses them: "hJ5" is 40 + 4, so 44 fives.
      repeat += static_cast<std::size_t>(c - 'G' + 1);
    } else if (c >= 'g' && c <= 'z') {
      repeat += static_cast<std::size_t>(c - 'g' + 1) * 20;
    } else if (c == ',' || c == '!') {
      // At the start of a row, the whole row.
      digits.append(rowDigits - digits.size() % rowDigits, c == ',' ? '0' : 'F');
      repeat = 0;
    } else if (c == ':') {
      const std::size_t start = rowStart();
      // Digits of an unfinished row are discarded before the copy. With no complete row before it,
      // the colon does nothing.
      if (start >= rowDigits) {
        digits.resize(start);
        digits.append(digits, start - rowDigits, rowDigits);
      }
      repeat = 0;
    } else if (HexValue(c) >= 0) {
      digits.append(std::max<std::size_t>(repeat, 1), c);
      repeat = 0;
    }
  }
  return digits;
}

std::string GraphicBytes(std::string_view data, int totalBytes, int bytesPerRow) {
  const bool zlibbed = data.starts_with(":Z64:");
  if (zlibbed || data.starts_with(":B64:")) {
    std::string_view encoded = data.substr(5);
    // Reads up to the next colon and ignores what follows; without one, everything is taken.
    encoded = encoded.substr(0, encoded.find(':'));
    std::string packed = DecodeBase64(encoded);
    if (!zlibbed) {
      return packed;
    }
    std::string bytes(static_cast<std::size_t>(std::max(totalBytes, 0)), '\0');
    auto size = static_cast<uLongf>(bytes.size());
    const int status = Zlib().uncompress(reinterpret_cast<Bytef*>(bytes.data()), &size,
                                         reinterpret_cast<const Bytef*>(packed.data()),
                                         static_cast<uLong>(packed.size()));
    // Z_BUF_ERROR is accepted because a picture larger than totalBytes still fills the buffer with
    // its first part. Other failures give no bytes, hence a blank picture.
    bytes.resize(status == Z_OK || status == Z_BUF_ERROR ? size : 0);
    return bytes;
  }
  const std::string digits = ExpandHex(data, bytesPerRow);
  std::string bytes;
  bytes.reserve(digits.size() / 2);
  // An odd last digit is dropped.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes.push_back(static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
  }
  return bytes;
}

}  // namespace

DotMask DecodeGraphic(std::string_view data, int totalBytes, int bytesPerRow) {
  if (bytesPerRow <= 0 || totalBytes <= 0) {
    return {};
  }
  const std::string bytes = GraphicBytes(data, totalBytes, bytesPerRow);
  // The row count rounds up: 10 bytes at 4 to a row make 3 rows.
  DotMask mask(bytesPerRow * 8, (totalBytes + bytesPerRow - 1) / bytesPerRow);
  // Bytes beyond the last row are ignored, which keeps Set within the mask.
  const std::size_t count = std::min(
      bytes.size(), static_cast<std::size_t>(mask.height) * static_cast<std::size_t>(bytesPerRow));
  for (std::size_t i = 0; i < count; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // At 4 bytes to a row, byte 9 starts at x 8, y 2.
    const int x = static_cast<int>(i % static_cast<std::size_t>(bytesPerRow)) * 8;
    const int y = static_cast<int>(i / static_cast<std::size_t>(bytesPerRow));
    for (int bit = 0; bit < 8; ++bit) {
      if ((byte & (0x80u >> bit)) != 0) {
        mask.Set(x + bit, y);
      }
    }
  }
  return mask;
}

}  // namespace tandrel
