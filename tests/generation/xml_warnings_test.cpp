#include "generation/xml_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generation/template_text.h"
#include "platform/ansi_code_page.h"
#include "platform/unicode.h"

namespace tandrel {
namespace {

// The tags that nearly match, found in the data's bytes as its file holds them (UTF-8 with
// and without its mark, ANSI) and in its decoded text: the same tags, lines and names.
TEST(FindNearMissTags, FindsTheSameTagsInTheFileBytesAsInTheDecodedText) {
  // A tag of 190 characters that is 380 bytes in UTF-8, and one of 210 characters.
  const std::u16string longName(170, u'\u00f8');
  const std::u16string tooLongName(190, u'\u00e6');
  const std::u16string texts[] = {
      u"<ordre>\r\n  <variable name=\"Kunde\">Firma AS</variable>\r\n"
      u"  <variable name='Adresse'>Vei 1</variable>\n"
      u"  <Variable name=\"Sted\">Oslo</Variable>\r"
      u"  <variable  name=\"Postnr\">0150</variable>\n"
      u"  <variable Name=\"R\u00f8rtype\">PEX</variable>\n"
      u"  <variable id=\"1\" name=\"\u00c6rend\">Hent</variable>\n</ordre>",
      u"<variable name=\"" + longName + u"\" >a</variable>\n<variable name=\"" + tooLongName +
          u"\" >b</variable>\n<variable name=\"x\">c</variable>",
      u"<variable\tname=\"bl\u00e5\u00e6r\"/>\r\n\r\n<VARIABLE NAME=\"Kunde\">x</VARIABLE>",
      u"<variable name=\"\u00e5pen <variable name=\"\u00c5\u00c6\">",
      u"ingen merker her, bare tekst med \u00e6\u00f8\u00e5 < og >",
  };
  for (const std::u16string& text : texts) {
    const std::string files[] = {"\xEF\xBB\xBF" + Utf16ToUtf8(text), Utf16ToUtf8(text),
                                 EncodeAnsi(text).value()};
    for (const bool decodeXml : {false, true}) {
      const std::vector<NearMissTag> inText = FindNearMissTags(text, decodeXml);
      std::vector<std::u16string> expected;
      for (const NearMissTag& tag : inText) {
        expected.push_back(DecimalText(tag.line) + u" " + tag.written + u" " + tag.name +
                           (tag.readAsXml ? u" XML" : u""));
      }
      for (const std::string& file : files) {
        const TemplateText data = TemplateFromFileBytes(file);
        std::vector<std::u16string> found;
        for (const NearMissTag& tag : FindNearMissTags(data, decodeXml)) {
          found.push_back(DecimalText(tag.line) + u" " + tag.written + u" " + tag.name +
                          (tag.readAsXml ? u" XML" : u""));
        }
        EXPECT_EQ(found, expected) << Utf16ToUtf8(text) << (decodeXml ? " as XML" : "")
                                   << (data.inUnits ? " in units" : " in bytes");
      }
    }
  }
  // The table finds tags of each kind: some read only as XML, some not at all.
  const auto tags = FindNearMissTags(texts[0], false);
  ASSERT_EQ(tags.size(), 5u);
  EXPECT_EQ(tags[0].line, 3u);
  EXPECT_EQ(tags[0].written, u"<variable name='Adresse'>");
  EXPECT_TRUE(tags[0].readAsXml);
  EXPECT_EQ(tags[4].name, u"\u00c6rend");
  EXPECT_EQ(FindNearMissTags(texts[1], false).size(), 1u);
}

}  // namespace
}  // namespace tandrel
