// Where a printer file's bytes go as they are made: a file replaced in one step, standard
// output, or a printer.
#pragma once

#include <string_view>

namespace tandrel {

class PrinterSink {
 public:
  virtual ~PrinterSink() = default;
  // The next bytes of the printer file, in order.
  virtual void Write(std::string_view bytes) = 0;
  // Every byte has been given: the printer file is made whole where it goes. A sink that
  // goes without Commit leaves the destination as it was before the run.
  virtual void Commit() = 0;
};

}  // namespace tandrel
