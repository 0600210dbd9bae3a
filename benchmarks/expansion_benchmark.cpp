// How the expansion of a template grows with its size and its number of placeholder names.
#include <benchmark/benchmark.h>

#include <string>

#include "generation/expansion.h"
#include "generation/placeholder_lookup.h"
#include "settings/ini_file.h"

namespace {

// A label job of `labels` labels, each with `names` distinct placeholders.
std::u16string Template(int labels, int names) {
  std::u16string text;
  for (int label = 0; label < labels; ++label) {
    text += u"^XA\r\n^FO50,50^A0N,40,40^FDKunde: [Kunde]^FS\r\n";
    for (int n = 0; n < names; ++n) {
      const auto number = std::to_string(n);
      text += u"^FO50,100^FD[Felt" + std::u16string(number.begin(), number.end()) + u"]^FS\r\n";
    }
    text += u"^XZ\r\n";
  }
  return text;
}

std::u16string Xml(int names) {
  std::u16string xml = u"<?xml version=\"1.0\"?>\r\n<ordre>\r\n";
  xml += u"<variable name=\"Kunde\">Fjellvann Bl\u00e5b\u00e6r AS</variable>\r\n";
  for (int n = 0; n < names; ++n) {
    const auto number = std::to_string(n);
    const std::u16string name(number.begin(), number.end());
    xml += u"<variable name=\"Felt" + name + u"\">Verdi " + name + u"</variable>\r\n";
  }
  return xml + u"</ordre>\r\n";
}

void BM_Expansion(benchmark::State& state) {
  const int labels = static_cast<int>(state.range(0));
  const int names = static_cast<int>(state.range(1));
  const std::u16string mal = Template(labels, names);
  const std::u16string xml = Xml(names);
  const tandrel::TIniFile ini(u"/nonexistent/tandrel-benchmark.ini");
  for (auto _ : state) {
    auto result = tandrel::ExpandPlaceholders(
        mal, [&](const std::u16string& name) { return tandrel::XmlVar(xml, name, ini); });
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(mal.size() * sizeof(char16_t)));
}

BENCHMARK(BM_Expansion)->Args({1, 10})->Args({100, 10})->Args({1000, 10})->Args({100, 100});

}  // namespace

BENCHMARK_MAIN();
