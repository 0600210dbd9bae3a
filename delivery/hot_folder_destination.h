// Where the printer files of a watched folder go, a group of data files at a time.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "delivery/destination.h"
#include "generation/printer_sink.h"

namespace tandrel {

// A sink is opened for each data file whose run is sound; Finish makes what the sinks
// committed since the last Finish durable (or sees it taken by the printer) and gives one
// outcome per committed sink, in order: no exception when it is safe to let the data file
// go.
class HotFolderDestination {
 public:
  virtual ~HotFolderDestination() = default;
  // How many data files run before Finish and before they are let go.
  virtual std::size_t GroupSize() const = 0;
  virtual std::unique_ptr<PrinterSink> Open(const std::u16string& dataPath) = 0;
  virtual std::vector<std::exception_ptr> Finish() = 0;
  // Where a data file's printer file goes, as messages name it; empty when none is written.
  virtual std::u16string Name(const std::u16string& dataPath) const = 0;
  // What the log says of a data file whose printer file went where it goes.
  virtual std::u16string SuccessMessage() const = 0;
};

// The destination as the settings make it now, so that a changed setting counts for the
// next data file.
using CurrentDestination = std::function<Destination()>;

// Printer files alone are made durable a group at a time. With a printer, each data file's
// printer file is put in place on its own (when there is one), then sent to the printer as
// a job of its own, and the data file let go before the next one runs: a kill can make the
// printer print only the job in hand once more.
std::unique_ptr<HotFolderDestination> OpenHotFolderDestination(CurrentDestination current);

}  // namespace tandrel
