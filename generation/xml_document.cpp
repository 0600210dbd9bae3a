#include "generation/xml_document.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "generation/expat_library.h"
#include "generation/placeholder_lookup.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"

namespace tandrel {

namespace {

void FreeParser(XML_Parser parser) noexcept {
  Expat().XML_ParserFree(parser);
}
using UniqueParser = UniqueResource<XML_Parser, FreeParser>;

constexpr std::u16string_view kCdataStart = u"<![CDATA[";
constexpr std::u16string_view kCdataEnd = u"]]>";
constexpr std::u16string_view kCommentStart = u"<!--";
constexpr std::u16string_view kCommentEnd = u"-->";

// What the parser is given beyond the text: where it stands in the parser's bytes, and how
// many bytes it is.
struct Insertion {
  std::size_t at = 0;
  std::size_t length = 0;
};

// Data files often hold their elements side by side, with no one element around them; the
// parser reads them inside a root of ours, put in after the prolog.
constexpr std::string_view kRootStart = "<tandrel-data>";
constexpr std::string_view kRootEnd = "</tandrel-data>";
constexpr std::string_view kRootName = "tandrel-data";

// Where the prolog ends: the XML declaration, processing instructions, comments, the
// document type and blanks.
std::size_t PrologEnd(std::string_view bytes) {
  std::size_t at = 0;
  for (;;) {
    at = std::min(bytes.find_first_not_of(" \t\r\n", at), bytes.size());
    const std::string_view rest = bytes.substr(at);
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<?")) {
      end = bytes.find("?>", at);
      end = end == std::string_view::npos ? end : end + 2;
    } else if (rest.starts_with("<!--")) {
      end = bytes.find("-->", at);
      end = end == std::string_view::npos ? end : end + 3;
    } else if (rest.starts_with("<!DOCTYPE")) {
      end = bytes.find_first_of("[>", at);
      if (end != std::string_view::npos && bytes[end] == '[') {
        end = bytes.find(']', end);
        end = end == std::string_view::npos ? end : bytes.find('>', end);
      }
      end = end == std::string_view::npos ? end : end + 1;
    } else {
      return at;
    }
    if (end == std::string_view::npos) {
      return at;
    }
    at = end;
  }
}

// The text as UTF-8 for the parser, inside a root of ours, each "&" that begins no reference
// XML knows written as "&amp;" (outside comments and CDATA sections, whose text is taken as
// it stands), so that it stays as written. inserted gets what was put in.
std::string ParserInput(std::u16string_view text, std::vector<Insertion>& inserted) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8);
  std::size_t from = 0;
  std::size_t at = 0;
  while ((at = text.find_first_of(u"&<", at)) != std::u16string_view::npos) {
    const std::u16string_view rest = text.substr(at);
    std::u16string_view skipTo;
    if (rest.starts_with(kCdataStart)) {
      skipTo = kCdataEnd;
    } else if (rest.starts_with(kCommentStart)) {
      skipTo = kCommentEnd;
    }
    if (!skipTo.empty()) {
      const std::size_t end = text.find(skipTo, at + 4);
      at = end == std::u16string_view::npos ? text.size() : end + skipTo.size();
      continue;
    }
    if (text[at] == u'&') {
      const std::size_t semicolon = text.find_first_of(u";&<", at + 1);
      const bool known = semicolon != std::u16string_view::npos && text[semicolon] == u';' &&
                         DecodeXmlReferences(text.substr(at, semicolon - at + 1)) !=
                             text.substr(at, semicolon - at + 1);
      if (!known) {
        AppendUtf8(bytes, text.substr(from, at + 1 - from));
        inserted.push_back({bytes.size(), 4});
        bytes += "amp;";
        from = at + 1;
      }
    }
    ++at;
  }
  AppendUtf8(bytes, text.substr(from));
  const std::size_t root = PrologEnd(bytes);
  bytes.insert(root, kRootStart);
  for (auto& insertion : inserted) {
    insertion.at += insertion.at >= root ? kRootStart.size() : 0;
  }
  inserted.push_back({root, kRootStart.size()});
  bytes += kRootEnd;
  return bytes;
}

std::u16string NameText(const char* utf8) {
  return Utf8ToUtf16(utf8);
}

// A name as it stands in a tag, with the characters escaped that would end or change it.
std::string EscapedAttribute(std::string_view value) {
  std::string escaped;
  for (const char c : value) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

struct Reading {
  XML_Parser parser = nullptr;
  std::vector<std::string> open;  // the names of the elements open now
  // The start tags of "variable" elements with a name: where they stand and their form.
  struct Tag {
    std::size_t start = 0;
    std::size_t length = 0;
    std::string canonical;
  };
  std::vector<Tag> variables;
};

void XMLCALL StartElement(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& reading = *static_cast<Reading*>(data);
  reading.open.emplace_back(name);
  if (std::strcmp(name, "variable") != 0) {
    return;
  }
  for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
    if (std::strcmp(attribute[0], "name") != 0) {
      continue;
    }
    Reading::Tag tag;
    tag.start = static_cast<std::size_t>(Expat().XML_GetCurrentByteIndex(reading.parser));
    tag.length = static_cast<std::size_t>(Expat().XML_GetCurrentByteCount(reading.parser));
    tag.canonical = "<variable name=\"" + EscapedAttribute(attribute[1]) + "\">";
    reading.variables.push_back(std::move(tag));
    return;
  }
}

void XMLCALL EndElement(void* data, const XML_Char*) {
  static_cast<Reading*>(data)->open.pop_back();
}

// The element name that stands at a place of the bytes.
std::u16string NameAt(std::string_view bytes, std::size_t at) {
  const std::size_t end = std::min(bytes.find_first_of(" \t\r\n>/", at), bytes.size());
  return at < end ? Utf8ToUtf16(bytes.substr(at, std::min<std::size_t>(end - at, 40))) : u"";
}

std::u16string Reason(XML_Error error, const Reading& reading, std::string_view bytes,
                      std::size_t at) {
  const std::u16string open =
      reading.open.empty() ? u"" : u"<" + NameText(reading.open.back().c_str()) + u">";
  switch (error) {
    case XML_ERROR_TAG_MISMATCH:
      if (NameAt(bytes, at) == NameText(kRootName.data())) {
        return open + u" lukkes aldri";
      }
      if (reading.open.size() == 1) {
        return u"sluttmerket </" + NameAt(bytes, at) + u"> har ikke noe startmerke";
      }
      return u"sluttmerket </" + NameAt(bytes, at) + u"> passer ikke til " + open;
    case XML_ERROR_NO_ELEMENTS:
      return open.empty() ? u"ingen elementer" : open + u" lukkes aldri";
    case XML_ERROR_SYNTAX:
      return u"syntaksfeil";
    case XML_ERROR_INVALID_TOKEN:
      return u"ugyldig tegn eller merke";
    case XML_ERROR_UNCLOSED_TOKEN:
      return u"merket er ikke avsluttet";
    case XML_ERROR_PARTIAL_CHAR:
      return u"ufullstendig tegn";
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
      return u"et attributt st\u00e5r to ganger";
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
      return u"tekst etter rotelementet";
    case XML_ERROR_UNCLOSED_CDATA_SECTION:
      return u"CDATA-delen er ikke avsluttet";
    case XML_ERROR_BAD_CHAR_REF:
      return u"ugyldig tegnreferanse";
    case XML_ERROR_MISPLACED_XML_PI:
      return u"XML-deklarasjonen st\u00e5r ikke f\u00f8rst";
    default:
      return NameText(Expat().XML_ErrorString(error));
  }
}

// The line and column of a position in the parser's bytes, as the user's file has them.
void Locate(std::string_view bytes, std::size_t position, const std::vector<Insertion>& inserted,
            XmlFault& fault) {
  position = std::min(position, bytes.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < position; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  std::size_t column = 1;
  for (std::size_t i = lineStart; i < position; ++i) {
    // A character counts at its first byte.
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  // What was put in counts as characters of the line; it was ASCII.
  for (const auto& insertion : inserted) {
    if (insertion.at >= lineStart && insertion.at < position) {
      column -= std::min(column - 1, std::min(insertion.length, position - insertion.at));
    }
  }
  fault.line = line;
  fault.column = column;
}

}  // namespace

XmlDocument ReadXmlDocument(std::u16string_view text) {
  std::vector<Insertion> inserted;
  const std::string bytes = ParserInput(text, inserted);
  // The text is decoded already; its declaration's encoding no longer applies.
  const UniqueParser parser(Expat().XML_ParserCreate("UTF-8"));
  Reading reading;
  reading.parser = parser.get();
  Expat().XML_SetUserData(parser.get(), &reading);
  Expat().XML_SetElementHandler(parser.get(), StartElement, EndElement);
  XmlDocument document;
  constexpr std::size_t kPiece = 1 << 20;
  std::size_t at = 0;
  for (;;) {
    const std::size_t length = std::min(kPiece, bytes.size() - at);
    const bool last = at + length == bytes.size();
    if (Expat().XML_Parse(parser.get(), bytes.data() + at, static_cast<int>(length), last) !=
        XML_STATUS_OK) {
      XmlFault& fault = document.fault.emplace();
      const auto errorAt = static_cast<std::size_t>(Expat().XML_GetCurrentByteIndex(parser.get()));
      fault.reason = Reason(Expat().XML_GetErrorCode(parser.get()), reading, bytes, errorAt);
      // A wrong end tag is placed at its "</", not at its name.
      const bool endTag = errorAt >= 2 && bytes.substr(errorAt - 2, 2) == "</";
      Locate(bytes, endTag ? errorAt - 2 : errorAt, inserted, fault);
      return document;
    }
    if (last) {
      break;
    }
    at += length;
  }
  // The text again, without our root, each start tag of a "variable" in the one form.
  const Insertion root = inserted.back();
  std::string canonical(bytes, 0, root.at);
  canonical.reserve(bytes.size());
  std::size_t from = root.at + root.length;
  for (const auto& tag : reading.variables) {
    canonical.append(bytes, from, tag.start - from);
    canonical += tag.canonical;
    // An empty element has no value.
    const std::string_view written(bytes.data() + tag.start, tag.length);
    if (written.ends_with("/>")) {
      canonical += "</variable>";
    }
    from = tag.start + tag.length;
  }
  canonical.append(bytes, from, bytes.size() - kRootEnd.size() - from);
  document.canonical = Utf8ToUtf16(canonical);
  return document;
}

std::u16string XmlFaultText(const XmlFault& fault) {
  return u"linje " + DecimalText(fault.line) + u", kolonne " + DecimalText(fault.column) + u": " +
         fault.reason;
}

}  // namespace tandrel
