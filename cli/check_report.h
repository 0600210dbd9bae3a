// The report of --check: how each input was read and what each placeholder gets.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "generation/placeholder_report.h"
#include "platform/text_file.h"

namespace tandrel {

struct ReportedInput {
  std::u16string path;  // full path, or "-" for standard input
  std::optional<TextEncoding> encoding;
};

// One data file's part of the report: its input and the filled template, or the failure
// that stopped it being read.
struct CheckedData {
  ReportedInput xml;
  std::optional<FilledTemplate> filled;
  std::u16string failure;
  // What the printer will make of the printer file (RunOutcome::printerNotes).
  std::vector<std::u16string> printerNotes;
  // What the data holds that is not read as its writer may have meant (RunOutcome::dataNotes).
  std::vector<std::u16string> dataNotes;
};

// The printer of --print-to: its state when it could be reached, else why not.
struct CheckedPrinter {
  std::u16string name;
  std::u16string state;
  bool ready = false;
  std::u16string failure;
};

struct CheckReport {
  ReportedInput mal;
  // The encoding the printer file would be written in when it is the template's own
  // ("Tegnsett=Mal"): a value it cannot hold would refuse the run. Nothing for UTF-8.
  std::optional<TextEncoding> printerEncoding;
  std::u16string settingsPath;
  bool settingsExist = false;
  std::optional<CheckedPrinter> printer;
  std::vector<CheckedData> data;

  // Every data file was read, every placeholder of each got a value the printer file's
  // encoding can hold, and the printer, when there is one, would take a job.
  bool Complete() const;
};

// The report as text for people: the inputs, then a table of the placeholders of each data
// file in the order they were taken.
std::u16string CheckReportText(const CheckReport& report);

// The same report as JSON for programs.
std::u16string CheckReportJson(const CheckReport& report);

}  // namespace tandrel
