#include <gtest/gtest.h>

#include <string>

#include "platform/text_case.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tandrel {
namespace {

struct CaseRow {
  char16_t letter;
  char16_t upper;
};

// Letters and the upper case that Windows gives them. Under Windows AnsiUpperCase is
// CharUpperBuffW itself, so the same table checks this expectation against the system.
const CaseRow kUpperCase[] = {
    // Letters that a newer Unicode mapping takes to upper case but Windows leaves alone.
    {0x00B5, 0x00B5},  // micro sign
    {0x0131, 0x0131},  // dotless i
    {0x017F, 0x017F},  // long s
    {0x01C5, 0x01C5},  // Dz with caron, title case
    {0x01C8, 0x01C8},  // Lj, title case
    {0x01CB, 0x01CB},  // Nj, title case
    {0x01F2, 0x01F2},  // Dz, title case
    {0x0345, 0x0345},  // combining ypogegrammeni
    {0x03C2, 0x03C2},  // final sigma
    {0x03D0, 0x03D0},  // beta symbol
    {0x03D1, 0x03D1},  // theta symbol
    {0x03D5, 0x03D5},  // phi symbol
    {0x03D6, 0x03D6},  // pi symbol
    {0x03F0, 0x03F0},  // kappa symbol
    {0x03F1, 0x03F1},  // rho symbol
    {0x03F5, 0x03F5},  // lunate epsilon symbol
    {0x1C80, 0x1C80},  // Cyrillic rounded ve
    {0x1C81, 0x1C81},
    {0x1C82, 0x1C82},
    {0x1C83, 0x1C83},
    {0x1C84, 0x1C84},
    {0x1C85, 0x1C85},
    {0x1C86, 0x1C86},
    {0x1C87, 0x1C87},
    {0x1C88, 0x1C88},  // Cyrillic unblended uk
    {0x1E9B, 0x1E9B},  // long s with dot above
    {0x1FBE, 0x1FBE},  // Greek prosgegrammeni
    // Letters that both map alike.
    {u'a', u'A'},
    {u'z', u'Z'},
    {0x00E6, 0x00C6},  // ae
    {0x00F8, 0x00D8},  // o with stroke
    {0x00E5, 0x00C5},  // a with ring
    {0x00DF, 0x00DF},  // sharp s stays one letter
    {0x00FF, 0x0178},  // y with diaeresis
    {0x0138, 0x0138},  // kra has no upper case
    {0x03C3, 0x03A3},  // sigma
    {0x03C9, 0x03A9},  // omega
    {0x03AC, 0x0386},  // alpha with tonos
    {0x0436, 0x0416},  // zhe
    {0x0451, 0x0401},  // io
    {0x0452, 0x0402},  // dje
    {0x045F, 0x040F},  // dzhe
    {0x0561, 0x0531},  // Armenian ayb
    {0x00C6, 0x00C6},  // already upper case
    {u'1', u'1'},
};

TEST(AnsiUpperCase, GivesTheUpperCaseWindowsGives) {
  for (const CaseRow& row : kUpperCase) {
    EXPECT_EQ(AnsiUpperCase(std::u16string(1, row.letter)), std::u16string(1, row.upper))
        << "U+" << std::hex << static_cast<unsigned>(row.letter);
  }
}

// ASCII text is put in upper case without asking the system: only a to z change, as the
// system's own table has it (checked against CharUpperBuffW under Windows).
TEST(AnsiUpperCase, ChangesOnlyAToZInAsciiAsWindowsDoes) {
  std::u16string ascii;
  std::u16string expected;
  for (char16_t unit = 0; unit < 0x80; ++unit) {
    ascii.push_back(unit);
    expected.push_back(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit);
  }
  EXPECT_EQ(AnsiUpperCase(ascii), expected);
#ifdef _WIN32
  std::u16string system = ascii;
  CharUpperBuffW(reinterpret_cast<wchar_t*>(system.data()), static_cast<DWORD>(system.size()));
  EXPECT_EQ(system, expected);
#endif
}

TEST(FindAllIgnoringCase, FinalSigmaIsAnotherPlaceholderThanSigma) {
  EXPECT_EQ(FindAllIgnoringCase(u"[\u03C2] [\u03A3] [\u03C3]", u"[\u03C3]"),
            (std::vector<std::size_t>{4, 8}));
  EXPECT_FALSE(SameTextIgnoringCase(u"\u03C2", u"\u03A3"));
  EXPECT_TRUE(SameTextIgnoringCase(u"\u00FF\u0436", u"\u0178\u0416"));
}

TEST(AnsiUpperCase, MapsEachUnitOneForOne) {
  EXPECT_EQ(AnsiUpperCase(u"kunde \u00e6\u00f8\u00e5 \u0436"), u"KUNDE \u00c6\u00d8\u00c5 \u0416");
  // No letter grows: sharp s stays one character.
  EXPECT_EQ(AnsiUpperCase(u"stra\u00dfe"), u"STRA\u00dfE");
  const std::u16string withSurrogates{u'a', static_cast<char16_t>(0xD801),
                                      static_cast<char16_t>(0xDC28)};
  const std::u16string upper = AnsiUpperCase(withSurrogates);
  EXPECT_EQ(upper,
            (std::u16string{u'A', static_cast<char16_t>(0xD801), static_cast<char16_t>(0xDC28)}));
}

TEST(FindAllIgnoringCase, FindsNonOverlappingOccurrencesFromTheLeft) {
  EXPECT_EQ(FindAllIgnoringCase(u"[Kunde] og [KUNDE] og [kunde]", u"[kUNDE]"),
            (std::vector<std::size_t>{0, 11, 22}));
  EXPECT_EQ(FindAllIgnoringCase(u"aaaa", u"aa"), (std::vector<std::size_t>{0, 2}));
  EXPECT_TRUE(FindAllIgnoringCase(u"[R\u00f8r]", u"[RoR]").empty());
  EXPECT_EQ(FindAllIgnoringCase(u"[R\u00f8r]", u"[R\u00d8R]"), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace tandrel
