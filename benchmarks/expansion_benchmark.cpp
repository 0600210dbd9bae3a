// The expansion against the pass-by-pass loop, on label jobs of 1 to 50 MB with 10^2 to 10^5
// distinct placeholders, filled from an XML data file as a run fills them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "generation/expansion.h"
#include "generation/expansion_reference.h"
#include "generation/placeholder_lookup.h"
#include "generation/template_text.h"
#include "platform/unicode.h"
#include "settings/ini_file.h"

namespace {

std::u16string Number(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return {digits.begin(), digits.end()};
}

// What a job holds besides its label lines: a stray "[" in the template or in a value.
enum Stray : std::int64_t {
  kClean = 0,
  kTemplateLine = 1,  // one line "^FD[ merknad ^FS" halfway through the template
  kShelf = 2,         // a line "^FD[Hylle]^FS" in every label of 10 lines, value "Hylle B-3"
  kShelfStray = 3,    // the same, value "Hylle [3 B": its "[" runs into the label's next field
  kShelfJoined = 4,   // the line "^FD[Hylle]Nr]^FS", value "Hylle [Rad": together "[RadNr]"
};

// Label lines "^FO50,50^A0N,30,30^FDFeltN: [FeltN]^FS", N going round the names, up to
// `bytes` characters, with the stray brackets of `stray`.
std::u16string Template(std::int64_t bytes, std::int64_t names, std::int64_t stray = kClean) {
  std::u16string text = u"^XA\r\n";
  for (std::int64_t line = 0; static_cast<std::int64_t>(text.size()) < bytes; ++line) {
    const std::u16string name = u"Felt" + Number(line % names);
    text += u"^FO50,50^A0N,30,30^FD" + name + u": [" + name + u"]^FS\r\n";
    if (stray == kTemplateLine && static_cast<std::int64_t>(text.size()) / (bytes / 2) == 1) {
      text += u"^FD[ merknad ^FS\r\n";
      stray = kClean;
    }
    if (line % 10 == 0 && (stray == kShelf || stray == kShelfStray)) {
      text += u"^FO50,100^A0N,30,30^FD[Hylle]^FS\r\n";
    }
    if (line % 10 == 0 && stray == kShelfJoined) {
      text += u"^FO50,100^A0N,30,30^FD[Hylle]Nr]^FS\r\n";
    }
  }
  return text + u"^XZ\r\n";
}

// A value for every name. With `nested`, each value brings in two more levels of
// placeholders: FeltN gives "Verdi N ([DelN])", DelN gives "del [KodeN]", KodeN gives "kN".
std::u16string Xml(std::int64_t names, bool nested, std::int64_t stray = kClean) {
  std::u16string xml = u"<?xml version=\"1.0\"?>\r\n<ordre>\r\n";
  const auto element = [&](const std::u16string& name, const std::u16string& value) {
    xml += u"  <variable name=\"" + name + u"\">" + value + u"</variable>\r\n";
  };
  if (stray >= kShelf) {
    element(u"Hylle", stray == kShelf        ? u"Hylle B-3"
                      : stray == kShelfStray ? u"Hylle [3 B"
                                             : u"Hylle [Rad");
    element(u"RadNr", u"R7");
  }
  for (std::int64_t n = 0; n < names; ++n) {
    const std::u16string number = Number(n);
    if (nested) {
      element(u"Felt" + number, u"Verdi " + number + u" ([Del" + number + u"])");
      element(u"Del" + number, u"del [Kode" + number + u"]");
      element(u"Kode" + number, u"k" + number);
    } else {
      element(u"Felt" + number, u"Verdi " + number);
    }
  }
  return xml + u"</ordre>\r\n";
}

const tandrel::TIniFile& NoSettings() {
  static const tandrel::TIniFile ini(u"/nonexistent/tandrel-benchmark.ini");
  return ini;
}

// The value as a plain search finds it, searching the whole XML data on every call.
std::u16string SearchXml(const std::u16string& xml, const std::u16string& name) {
  const std::u16string key = u"<variable name=\"" + name + u"\">";
  const std::size_t p = xml.find(key);
  const std::size_t q = p == std::u16string::npos ? p : xml.find(u"</", p + key.size());
  return q == std::u16string::npos ? std::u16string()
                                   : xml.substr(p + key.size(), q - p - key.size());
}

// Arguments: template size in bytes, distinct names, values with nested placeholders.
void Expansion(benchmark::State& state, std::int64_t stray) {
  const std::u16string mal = Template(state.range(0), state.range(1), stray);
  const std::u16string xml = Xml(state.range(1), state.range(2) != 0, stray);
  std::size_t length = 0;
  for (auto _ : state) {
    const tandrel::PlaceholderValues values(xml, NoSettings(), u"15.12.2026");
    auto result = tandrel::ExpandPlaceholders(
        mal, [&](const std::u16string& name) { return values.Find(name).value; });
    length = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["output_MB"] = static_cast<double>(length) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mal.size()));
}

// As a run makes the printer file: the template and the data kept as the bytes of their
// files (UTF-8 here) and the filled text handed on in pieces, here only counted, without the
// UTF-16 text of the template, the data or the whole result in memory.
void BM_FillFromBytes(benchmark::State& state) {
  tandrel::TemplateText text;
  text.encoding = tandrel::TextEncoding::kUtf8WithoutMark;
  text.bytes = tandrel::Utf16ToUtf8(Template(state.range(0), state.range(1)));
  const tandrel::TemplateText data = tandrel::TemplateFromFileBytes(
      "\xEF\xBB\xBF" + tandrel::Utf16ToUtf8(Xml(state.range(1), state.range(2) != 0)));
  std::size_t length = 0;
  for (auto _ : state) {
    const tandrel::PlaceholderValues values(data, NoSettings(), u"15.12.2026");
    const tandrel::Filling filling(
        text, [&](const std::u16string& name) { return values.Find(name).value; },
        std::uint64_t{1} << 30);
    length = 0;
    filling.Write(tandrel::FilledEncoding::kUtf8,
                  [&length](std::string_view piece) { length += piece.size(); });
  }
  state.counters["output_MB"] = static_cast<double>(length) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.bytes.size()));
}

// The loop with the lookup of every pass searching the XML data and asking the settings file.
void Reference(benchmark::State& state, std::int64_t stray) {
  const std::u16string mal = Template(state.range(0), state.range(1), stray);
  const std::u16string xml = Xml(state.range(1), state.range(2) != 0, stray);
  for (auto _ : state) {
    auto result = tandrel::ExpandPlaceholdersReference(mal, [&](const std::u16string& name) {
      std::u16string value = SearchXml(xml, name);
      return value.empty() ? NoSettings().ReadString(u"Variabler", name, u"") : value;
    });
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mal.size()));
}

void BM_Expansion(benchmark::State& state) {
  Expansion(state, kClean);
}
void BM_Reference(benchmark::State& state) {
  Reference(state, kClean);
}
// The same with a fourth argument: the job's stray brackets.
void BM_ExpansionStray(benchmark::State& state) {
  Expansion(state, state.range(3));
}
void BM_ReferenceStray(benchmark::State& state) {
  Reference(state, state.range(3));
}

constexpr std::int64_t kMB = 1000 * 1000;

BENCHMARK(BM_Expansion)
    ->ArgNames({"bytes", "names", "nested"})
    ->Args({kMB, 100, 0})
    ->Args({kMB, 1000, 0})
    ->Args({kMB, 10000, 0})
    ->Args({10 * kMB, 100, 0})
    ->Args({10 * kMB, 10000, 0})
    ->Args({10 * kMB, 100000, 0})
    ->Args({50 * kMB, 100, 0})
    ->Args({50 * kMB, 100000, 0})
    ->Args({kMB, 100, 1})
    ->Args({kMB, 1000, 1})
    ->Args({10 * kMB, 10000, 1})
    ->Args({50 * kMB, 100000, 1})
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_FillFromBytes)
    ->ArgNames({"bytes", "names", "nested"})
    ->Args({kMB, 100, 0})
    ->Args({10 * kMB, 100000, 0})
    ->Args({50 * kMB, 100, 0})
    ->Args({50 * kMB, 100000, 0})
    ->Args({50 * kMB, 100000, 1})
    ->Unit(benchmark::kMillisecond);

// Stray brackets side by side with the same job without them, and how their cost grows with
// the template's size.
BENCHMARK(BM_ExpansionStray)
    ->ArgNames({"bytes", "names", "nested", "stray"})
    ->ArgsProduct(
        {{1800 * 1000}, {2000}, {0, 1}, {kClean, kTemplateLine, kShelf, kShelfStray, kShelfJoined}})
    ->ArgsProduct({{450 * 1000, 7200 * 1000, 28800 * 1000},
                   {2000},
                   {0},
                   {kClean, kTemplateLine, kShelfStray}})
    ->ArgsProduct({{7200 * 1000}, {100000}, {1}, {kClean, kTemplateLine, kShelfStray}})
    ->Unit(benchmark::kMillisecond);

// The loop on the stray jobs: what the expansion did with them before, after its attempt on
// the well-formed shape.
BENCHMARK(BM_ReferenceStray)
    ->ArgNames({"bytes", "names", "nested", "stray"})
    ->ArgsProduct({{1800 * 1000}, {2000}, {0}, {kTemplateLine, kShelfStray}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Only where the loop ends within seconds.
BENCHMARK(BM_Reference)
    ->ArgNames({"bytes", "names", "nested"})
    ->Args({kMB, 100, 0})
    ->Args({kMB, 1000, 0})
    ->Args({kMB, 100, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
