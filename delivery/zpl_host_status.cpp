/*
 * Turns a ZPL printer's raw answer into a ZplHostStatus. ParseHostStatus first cuts the answer
 * into framed strings and their fields, then converts the fields it needs; one that does not
 * convert discards the whole status. An answer that is still arriving gives nothing, so a caller
 * can add bytes and parse again from the start.
 */
#include "delivery/zpl_host_status.h"

#include <vector>

namespace tandrel {

namespace {

constexpr char kStart = '\x02';
constexpr char kEnd = '\x03';

// The comma-separated fields of each framed string, in order.
std::vector<std::vector<std::string_view>> FramedStrings(std::string_view answer) {
  // The fields are views into the answer, so its bytes must outlive them.
  std::vector<std::vector<std::string_view>> strings;
  for (;;) {
    const std::size_t start = answer.find(kStart);
    if (start == std::string_view::npos) {
      return strings;
    }
    // Bytes outside a frame, such as the CR LF between strings, are skipped. A frame that is not
    // closed yet is left out, and the ones before it are returned.
    const std::size_t end = answer.find(kEnd, start);
    if (end == std::string_view::npos) {
      return strings;
    }
    std::string_view body = answer.substr(start + 1, end - start - 1);
    std::vector<std::string_view> fields;
    for (;;) {
      const std::size_t comma = body.find(',');
      // Without a comma this takes the rest. "a,,b" gives "a", "" and "b", and an empty body gives
      // one empty field, so positions never shift.
      fields.push_back(body.substr(0, comma));
      if (comma == std::string_view::npos) {
        break;
      }
      body.remove_prefix(comma + 1);
    }
    strings.push_back(std::move(fields));
    answer.remove_prefix(end + 1);
  }
}

// A field of decimal digits, at most nine of them.
std::optional<long> Number(std::string_view field) {
  // Nine digits reach 999999999 at most, which fits a long of 32 bits, so the sum below cannot
  // overflow.
  if (field.empty() || field.size() > 9) {
    return std::nullopt;
  }
  long value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Takes exactly one character; "01" or an empty field is no flag.
std::optional<bool> Flag(std::string_view field) {
  if (field == "0") {
    return false;
  }
  if (field == "1") {
    return true;
  }
  return std::nullopt;
}

}  // namespace

std::u16string ZplHostStatus::Conditions() const {
  std::u16string text;
  const auto add = [&text](bool set, const char16_t* condition) {
    if (set) {
      text += (text.empty() ? u"" : u", ") + std::u16string(condition);
    }
  };
  add(paperOut, u"tomt for etiketter");
  add(headOpen, u"skrivehodet er \u00e5pent");
  add(ribbonOut, u"tomt for fargeb\u00e5nd");
  add(paused, u"satt p\u00e5 pause");
  return text;
}

std::optional<ZplHostStatus> ParseHostStatus(std::string_view answer) {
  const auto strings = FramedStrings(answer);
  // The sizes follow from the highest indexes read below, 4 and 8. The third string just has to be
  // there, as the sign that the answer is complete.
  if (strings.size() < 3 || strings[0].size() < 5 || strings[1].size() < 9) {
    return std::nullopt;
  }
  const auto paperOut = Flag(strings[0][1]);
  const auto paused = Flag(strings[0][2]);
  const auto formats = Number(strings[0][4]);
  const auto headOpen = Flag(strings[1][2]);
  const auto ribbonOut = Flag(strings[1][3]);
  const auto labels = Number(strings[1][8]);
  if (!paperOut || !paused || !formats || !headOpen || !ribbonOut || !labels) {
    return std::nullopt;
  }
  // The values go in by position, in the order the struct declares its fields; swapped flags would
  // still compile. A first string starting "030,1,0,1245,002" gives paperOut true, paused false
  // and 2 formats.
  return ZplHostStatus{*paperOut, *paused, *headOpen, *ribbonOut, *formats, *labels};
}

bool IsZplJob(std::string_view printerFile) {
  return printerFile.find("^XA") != std::string_view::npos;
}

}  // namespace tandrel
