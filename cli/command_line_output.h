// Where the command line's texts go, as it goes along.
#pragma once

#include <string>

namespace tandrel {

// A batch reports each data file when it is done.
class CommandLineOutput {
 public:
  virtual ~CommandLineOutput() = default;
  virtual void Out(const std::u16string& text) = 0;
  virtual void Err(const std::u16string& text) = 0;
  // The printer file's bytes for standard output (--printer -); fails as the write fails.
  virtual void PrinterOutput(const std::string& bytes) = 0;
};

}  // namespace tandrel
