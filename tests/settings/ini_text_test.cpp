// The sections and keys of a settings file as they stand, for files that name their own
// sections (the service's [Mappe NAVN]).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode.h"
#include "settings/ini_text.h"

namespace tandrel {
namespace {

using Names = std::vector<std::u16string>;

constexpr char kFile[] =
    "; [Mappe Kommentar]\r\n"
    "Foran=ingen seksjon\r\n"
    "  [ Mappe Lager ]  \r\n"
    "Mappe = C:\\Ordrer\r\n"
    "\r\n"
    "; Skriver=Zebra\r\n"
    "Mal=etikett.zpl\r\n"
    "UtenLik\r\n"
    "[Mappe Butikk]\r\n"
    "Mappe=butikk\r\n"
    "[mappe lager]\r\n"
    "Ferdig=ferdig\r\n";

TEST(IniDocumentNames, SectionsAsOftenAsTheyStandAndTheKeysOfTheFirst) {
  const IniDocument document{std::string_view(kFile)};
  EXPECT_EQ(document.SectionNames(), (Names{u"Mappe Lager", u"Mappe Butikk", u"mappe lager"}));
  // Letter case aside, the first section of the name; comments and blank lines are no keys.
  EXPECT_EQ(document.KeyNames(u"MAPPE LAGER"), (Names{u"Mappe", u"Mal", u"UtenLik"}));
  EXPECT_EQ(document.KeyNames(u"Mappe Butikk"), (Names{u"Mappe"}));
  EXPECT_EQ(document.KeyNames(u"Mappe Borte"), Names{});
}

TEST(IniDocumentNames, ReadsTheNamesOfAUtf16File) {
  const IniDocument document{"\xFF\xFE" +
                             EncodeUtf16(u"[Mappe R\u00f8ros]\r\nMal=m.zpl\r\n", false)};
  EXPECT_EQ(document.SectionNames(), (Names{u"Mappe R\u00f8ros"}));
  EXPECT_EQ(document.KeyNames(u"Mappe R\u00d8ROS"), (Names{u"Mal"}));
}

}  // namespace
}  // namespace tandrel
