// A window without a window: fields held as texts, dialogs answered from queues, and every
// pointer change and message recorded together with what the files held at that moment.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/unicode.h"
#include "ui/form_view.h"

namespace tandrel::test {

class FakeFormView : public FormView {
 public:
  // The design texts, which the creation handler must replace.
  std::map<PathField, std::u16string> fields{
      {PathField::Mal, u"Mal"}, {PathField::Xml, u"Xml"}, {PathField::Printer, u"Printer"}};

  // The answers the dialogs give, one per Execute: a path, or nothing for "cancelled".
  std::deque<std::optional<std::u16string>> openAnswers;
  std::deque<std::optional<std::u16string>> saveAnswers;
  // The initial folder of each Execute, in order.
  std::vector<std::u16string> openDialogFolders;
  std::vector<std::u16string> saveDialogFolders;

  // What the user saw, in order: "cursor hourglass", "cursor default", "message <text>",
  // each followed by " | " and the state given by observe when it is set.
  std::vector<std::string> seen;
  std::function<std::string()> observe;
  bool busy = false;

  std::u16string FieldText(PathField field) const override { return fields.at(field); }
  void SetFieldText(PathField field, const std::u16string& text) override { fields[field] = text; }

  std::optional<std::u16string> ExecuteOpenDialog(const std::u16string& initialDir) override {
    openDialogFolders.push_back(initialDir);
    return NextAnswer(openAnswers);
  }
  std::optional<std::u16string> ExecuteSaveDialog(const std::u16string& initialDir) override {
    saveDialogFolders.push_back(initialDir);
    return NextAnswer(saveAnswers);
  }

  void SetBusy(bool value) override {
    busy = value;
    Record(value ? "cursor hourglass" : "cursor default");
  }
  void ShowMessage(const std::u16string& text) override {
    Record("message " + Utf16ToUtf8(text) + (busy ? " (pointer busy)" : " (pointer normal)"));
  }

 private:
  static std::optional<std::u16string> NextAnswer(
      std::deque<std::optional<std::u16string>>& answers) {
    if (answers.empty()) {
      return std::nullopt;
    }
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }

  void Record(const std::string& what) {
    seen.push_back(observe ? what + " | " + observe() : what);
  }
};

}  // namespace tandrel::test
