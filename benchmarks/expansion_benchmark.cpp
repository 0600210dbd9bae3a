// The expansion against the pass-by-pass loop, on label jobs of 1 to 50 MB with 10^2 to 10^5
// distinct placeholders, filled from an XML data file as a run fills them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "generation/expansion.h"
#include "generation/expansion_reference.h"
#include "generation/placeholder_lookup.h"
#include "settings/ini_file.h"

namespace {

std::u16string Number(std::int64_t n) {
  const std::string digits = std::to_string(n);
  return {digits.begin(), digits.end()};
}

// Label lines "^FO50,50^A0N,30,30^FDFeltN: [FeltN]^FS", N going round the names, up to
// `bytes` characters.
std::u16string Template(std::int64_t bytes, std::int64_t names) {
  std::u16string text = u"^XA\r\n";
  for (std::int64_t line = 0; static_cast<std::int64_t>(text.size()) < bytes; ++line) {
    const std::u16string name = u"Felt" + Number(line % names);
    text += u"^FO50,50^A0N,30,30^FD" + name + u": [" + name + u"]^FS\r\n";
  }
  return text + u"^XZ\r\n";
}

// A value for every name. With `nested`, each value brings in two more levels of
// placeholders: FeltN gives "Verdi N ([DelN])", DelN gives "del [KodeN]", KodeN gives "kN".
std::u16string Xml(std::int64_t names, bool nested) {
  std::u16string xml = u"<?xml version=\"1.0\"?>\r\n<ordre>\r\n";
  const auto element = [&](const std::u16string& name, const std::u16string& value) {
    xml += u"  <variable name=\"" + name + u"\">" + value + u"</variable>\r\n";
  };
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
void BM_Expansion(benchmark::State& state) {
  const std::u16string mal = Template(state.range(0), state.range(1));
  const std::u16string xml = Xml(state.range(1), state.range(2) != 0);
  std::size_t length = 0;
  for (auto _ : state) {
    const tandrel::PlaceholderValues values(xml, NoSettings(), u"15.12.2026");
    auto result = tandrel::ExpandPlaceholders(
        mal, [&](const std::u16string& name) { return values.Find(name).Verdi; });
    length = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["output_MB"] = static_cast<double>(length) / 1e6;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mal.size()));
}

// The loop with the lookup of every pass searching the XML data and asking the settings file.
void BM_Reference(benchmark::State& state) {
  const std::u16string mal = Template(state.range(0), state.range(1));
  const std::u16string xml = Xml(state.range(1), state.range(2) != 0);
  for (auto _ : state) {
    auto result = tandrel::ExpandPlaceholdersReference(mal, [&](const std::u16string& name) {
      std::u16string value = SearchXml(xml, name);
      return value.empty() ? NoSettings().ReadString(u"Variabler", name, u"") : value;
    });
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(mal.size()));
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
