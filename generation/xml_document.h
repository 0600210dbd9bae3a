// The XML data file read by an XML parser (expat): whether it is well formed, and its
// <variable name="…"> elements in any well-formed spelling.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tandrel {

// Where and why a data file is not well-formed XML.
struct XmlFault {
  std::size_t line = 0;
  std::size_t column = 0;  // characters from the start of the line, from 1
  std::u16string reason;   // in Norwegian where we know the fault, else the parser's words
};

struct XmlDocument {
  std::optional<XmlFault> fault;
  // The text with every start tag of an element "variable" that has an attribute "name"
  // written as <variable name="…"> (the name escaped as XML), so that a search for that form
  // finds the elements written with other quotes, spacing or further attributes. Empty when
  // the text is not well formed.
  std::u16string canonical;
};

// Reads the text as XML. A "&" that begins no reference XML knows (an entity without a
// declaration, a bare "&") stays as written, as the data's values keep it, and is no fault.
XmlDocument ReadXmlDocument(std::u16string_view text);

// "linje 3, kolonne 7: sluttmerket </ordre> passer ikke" for the fault.
std::u16string XmlFaultText(const XmlFault& fault);

}  // namespace tandrel
