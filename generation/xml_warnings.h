// What a run should say about the XML data beside the placeholders it filled: values that
// hold XML markup taken as written, and tags that nearly match the form that is read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generation/placeholder_report.h"
#include "generation/template_text.h"

namespace tandrel {

// A tag of an element named "variable" in some letter case, with a name, that the values
// are not read from.
struct NearMissTag {
  std::size_t line = 0;
  std::u16string written;  // the tag as it stands, cut to one line
  std::u16string name;     // the value of its name attribute
  bool readAsXml = false;  // "TolkXml=1" reads it: only its spelling is not the one read
};

// The tags that nearly match: read as written, any other spelling than <variable name="…">
// (other quotes, spacing, attributes, letter case); read as XML (decodeXml), an element or
// attribute name in other letters, as XML tells them apart.
std::vector<NearMissTag> FindNearMissTags(std::u16string_view dataText, bool decodeXml);
// The same in the data as its file holds it, without decoding more than the tags found.
std::vector<NearMissTag> FindNearMissTags(const TemplateText& data, bool decodeXml);

// The line for a tag that nearly matches: what was found and the form that is read.
std::u16string NearMissText(const NearMissTag& tag, bool decodeXml);

// One warning when values taken as written hold an entity, a character reference or CDATA
// (naming "TolkXml=1" / "--decode-xml"), and one for each tag that nearly matches (the first
// few, then how many more).
std::vector<std::u16string> XmlWarnings(const TemplateText& data, const FilledTemplate& filled,
                                        bool decodeXml);

}  // namespace tandrel
