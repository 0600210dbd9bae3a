/*
 * Checks the label preview from several sides: finished pictures against stored reference files,
 * field positions when the renderer only measures, the list of commands left undrawn, the refusal
 * of input without ^XA, the label size, and the widths of bars to the dot. Most tests hand ZPL to
 * RenderPreview and look at the labels it returns, some through EncodePng. The measuring test
 * drives ZplRenderer itself: it calls Run, compares Fields, and only then takes the labels with
 * TakePreview. The ZPL files and their pictures lie in the preview folder of the test data.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "preview/label_preview.h"
#include "preview/zpl_renderer.h"
#include "support/temp_dir.h"

namespace tandrel {
namespace {

using test::ReadBytes;
using test::TestDataFile;

// Widens the name char by char, which gives the right path only for ASCII names.
std::u16string Fixture(const std::string& name) {
  return TestDataFile(u"preview/" + std::u16string(name.begin(), name.end()));
}

// Each fixture shows one feature; its reference pictures were looked at once and are kept.
TEST(LabelPreviewTest, DrawsEachFixtureAsItsReferencePicture) {
  const struct {
    const char* name;
    std::size_t labels;
  } fixtures[] = {
      {"text_scalable", 1}, {"text_bitmap", 1},    {"rotations", 1}, {"origins", 1},
      {"field_block", 1},   {"shapes", 1},         {"reverse", 1},   {"graphic_hex", 1},
      {"graphic_z64", 1},   {"stored_graphic", 1}, {"code128", 1},   {"code39", 1},
      {"interleaved", 1},   {"pdf417", 1},         {"qr", 1},        {"datamatrix", 1},
      {"aztec", 1},         {"maxicode", 1},       {"defaults", 1},  {"two_labels", 2},
  };
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const Preview preview =
        RenderPreview(ReadBytes(Fixture(std::string(fixture.name) + ".zpl")), PreviewOptions{});
    // Stops this test on a wrong count, because the loop below compares only the labels that were
    // returned and would not notice one too few.
    ASSERT_EQ(preview.labels.size(), fixture.labels);
    EXPECT_TRUE(preview.notDrawn.empty());
    for (std::size_t i = 0; i < preview.labels.size(); ++i) {
      // The first label has the bare fixture name and later ones a number from 2: two_labels.png,
      // then two_labels-2.png.
      const std::string reference =
          std::string(fixture.name) + (i == 0 ? "" : "-" + std::to_string(i + 1)) + ".png";
      // Compared inside EXPECT_TRUE so that a failure prints the name of the picture and not the
      // bytes of two PNG files.
      EXPECT_TRUE(EncodePng(preview.labels[i]) == ReadBytes(Fixture(reference))) << reference;
    }
  }
}

// The fit check measures without drawing: every field (text in both faces, turned, in blocks,
// each kind of barcode with its interpretation line) must land where the drawn one does.
TEST(LabelPreviewTest, MeasuringPlacesEveryFieldWhereDrawingDoes) {
  // Each fixture named here must yield at least one field, since an empty list is a failure below.
  const char* const fixtures[] = {"text_scalable", "text_bitmap", "rotations", "origins",
                                  "field_block",   "reverse",     "code128",   "code39",
                                  "interleaved",   "pdf417",      "qr",        "datamatrix",
                                  "aztec",         "maxicode",    "defaults",  "two_labels"};
  const auto same = [](const FieldExtent& a, const FieldExtent& b) {
    return a.label == b.label && a.ordinal == b.ordinal && a.right == b.right &&
           a.bottom == b.bottom && a.blockLines == b.blockLines &&
           a.blockLinesNeeded == b.blockLinesNeeded;
  };
  for (const char* const name : fixtures) {
    SCOPED_TRACE(name);
    const std::string zpl = ReadBytes(Fixture(std::string(name) + ".zpl"));
    ZplRenderer drawn(PreviewOptions{});
    drawn.Run(zpl);
    // The second argument asks for measuring alone; the input and the options are the same as for
    // the drawn run.
    ZplRenderer measured(PreviewOptions{}, true);
    measured.Run(zpl);
    // With no fields the comparison loop would pass without having checked anything.
    ASSERT_FALSE(drawn.Fields().empty());
    ASSERT_EQ(measured.Fields().size(), drawn.Fields().size());
    for (std::size_t i = 0; i < drawn.Fields().size(); ++i) {
      const FieldExtent& d = drawn.Fields()[i];
      const FieldExtent& m = measured.Fields()[i];
      EXPECT_TRUE(same(m, d)) << "field " << i << ": measured " << m.right << "," << m.bottom
                              << " drawn " << d.right << "," << d.bottom;
    }
    // Only the sizes of the labels are compared, not their dots, as the measuring run does not
    // draw.
    const Preview drawnLabels = drawn.TakePreview();
    const Preview measuredLabels = measured.TakePreview();
    ASSERT_EQ(measuredLabels.labels.size(), drawnLabels.labels.size());
    for (std::size_t i = 0; i < drawnLabels.labels.size(); ++i) {
      EXPECT_EQ(measuredLabels.labels[i].width, drawnLabels.labels[i].width);
      EXPECT_EQ(measuredLabels.labels[i].height, drawnLabels.labels[i].height);
    }
  }
}

TEST(LabelPreviewTest, CountsTheCommandsItDoesNotDraw) {
  // ^MD stands first and last in the input and ^JU between them, yet ^JU is listed first: the list
  // has one entry per command with its count, and does not follow the order of first appearance.
  const Preview preview =
      RenderPreview("^XA^MD10^JUS^FO10,10^A0N,20^FDx^FS^MD5^XZ", PreviewOptions{});
  EXPECT_EQ(preview.notDrawn, (std::vector<std::u16string>{u"^JU (1)", u"^MD (2)"}));
}

TEST(LabelPreviewTest, RefusesAnotherPrinterLanguageWithANorwegianMessage) {
  try {
    RenderPreview("N\nA50,0,0,1,1,1,N,\"EPL\"\nP1\n", PreviewOptions{});
    FAIL() << "no failure";
  } catch (const EPreviewNotZpl& failure) {
    EXPECT_EQ(failure.Message(),
              u"Printerfilen er ikke ZPL (den har ingen ^XA); forh\u00e5ndsvisningen tegner bare "
              u"ZPL");
  }
}

// Without ^PW and ^LL the label has the size and density asked for; with them, theirs.
TEST(LabelPreviewTest, TakesTheLabelSizeFromTheOptionsUnlessTheFileGivesIt) {
  PreviewOptions options;
  // In millimetres: at 12 dots per mm, 50 × 30 becomes 600 × 360 dots.
  options.size = {50, 30};
  options.dotsPerMm = 12;
  const Preview asked = RenderPreview("^XA^FO0,0^GB10,10,10^FS^XZ", options);
  ASSERT_EQ(asked.labels.size(), 1u);
  EXPECT_EQ(asked.labels[0].width, 600);
  EXPECT_EQ(asked.labels[0].height, 360);
  const Preview given = RenderPreview("^XA^PW203^LL100^XZ", options);
  EXPECT_EQ(given.labels[0].width, 203);
  EXPECT_EQ(given.labels[0].height, 100);
  // A row is padded to whole bytes: 203 dots need (203 + 7) / 8 = 26 bytes, and there are 100
  // rows.
  EXPECT_EQ(given.labels[0].dots.size(), 26u * 100u);
}

// The widths of the bars and spaces along one row through the bars.
std::vector<int> Runs(const LabelPicture& label, int row) {
  const std::size_t rowBytes = static_cast<std::size_t>(label.width + 7) / 8;
  // The leftmost dot is the highest bit and a set bit is black: x = 10 is looked up in byte 1 of
  // the row with the mask 0x80 >> 2 = 0x20.
  auto black = [&](int x) {
    return (label.dots[static_cast<std::size_t>(row) * rowBytes + static_cast<std::size_t>(x) / 8] &
            (0x80 >> (x % 8))) != 0;
  };
  std::vector<int> runs;
  int x = 0;
  while (x < label.width && !black(x)) {
    ++x;
  }
  // Cuts off the white margin on the right. In a row with no black, x has already reached the
  // width, so lastBlack stays below it and the result is empty.
  int lastBlack = label.width - 1;
  while (lastBlack > x && !black(lastBlack)) {
    --lastBlack;
  }
  // Starts and ends on black, so the runs alternate and those at even indexes are bars.
  while (x <= lastBlack) {
    const bool colour = black(x);
    int run = 0;
    while (x <= lastBlack && black(x) == colour) {
      ++run;
      ++x;
    }
    runs.push_back(run);
  }
  return runs;
}

TEST(LabelPreviewTest, DrawsBarsExactlyAsWideAsTheModuleWidthAndRatioAsk) {
  // A Code 128 element is one to four modules wide, so 3 dots per module give 3, 6, 9 or 12. The
  // other two codes have one narrow and one wide element, the wide one being module times ratio: 2
  // × 2.5 = 5 and 4 × 2.0 = 8.
  const struct {
    const char* zpl;
    std::vector<int> widths;  // every bar and space is one of these
  } cases[] = {
      {"^XA^PW600^LL100^FO10,10^BY3^BCN,50,N^FDTandrel 128^FS^XZ", {3, 6, 9, 12}},
      {"^XA^PW600^LL100^FO10,10^BY2,2.5^B3N,N,50,N^FDABC^FS^XZ", {2, 5}},
      {"^XA^PW600^LL100^FO10,10^BY4,2.0^B2N,50,N^FD1234^FS^XZ", {4, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zpl);
    const Preview preview = RenderPreview(c.zpl, PreviewOptions{});
    // The bars start at y = 10 and are 50 dots high, so row 30 crosses them.
    const std::vector<int> runs = Runs(preview.labels.at(0), 30);
    // Guards against a blank row, whose empty list of runs would pass the loop below.
    ASSERT_GT(runs.size(), 10u);
    for (const int run : runs) {
      EXPECT_TRUE(std::find(c.widths.begin(), c.widths.end(), run) != c.widths.end()) << run;
    }
  }
}

TEST(LabelPreviewTest, WritesAOneBitGreyPng) {
  LabelPicture picture;
  picture.width = 10;
  picture.height = 2;
  // Ten dots take two bytes a row: the first row has black dots at x = 0 and x = 9, the second is
  // white.
  picture.dots = {0x80, 0x40, 0x00, 0x00};
  const std::string png = EncodePng(picture);
  // 33 bytes are the 8 of the signature and the 25 of the IHDR chunk, whose data starts at byte
  // 16, after its length and type.
  ASSERT_GT(png.size(), 33u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // IHDR: 10 × 2, 1 bit, grey.
  EXPECT_EQ(png.substr(16, 10), std::string("\0\0\0\x0a\0\0\0\x02\x01\x00", 10));
}

}  // namespace
}  // namespace tandrel
