// The failures of the platform layer. Every failure is an exception that carries the
// message shown to the user; the class tells what kind of failure it is.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace tandrel {

class Exception : public std::exception {
 public:
  explicit Exception(std::u16string message, std::shared_ptr<const Exception> inner = nullptr);

  const std::u16string& Message() const noexcept { return message_; }
  // The exception this one wraps, if any.
  const Exception* InnerException() const noexcept { return inner_.get(); }
  // The message in UTF-8.
  const char* what() const noexcept override { return utf8_.c_str(); }

 private:
  std::u16string message_;
  std::shared_ptr<const Exception> inner_;
  std::string utf8_;
};

#define TANDREL_EXCEPTION_CLASS(Name, Base) \
  class Name : public Base {                \
   public:                                  \
    using Base::Base;                       \
  }

// A silent failure: it ends the handler and shows nothing.
TANDREL_EXCEPTION_CLASS(EAbort, Exception);
// The settings file refused a write.
TANDREL_EXCEPTION_CLASS(EIniFileException, Exception);
// Path checks and file operations.
TANDREL_EXCEPTION_CLASS(EPathTooLongException, Exception);
TANDREL_EXCEPTION_CLASS(ENotSupportedException, Exception);
TANDREL_EXCEPTION_CLASS(EArgumentException, Exception);
TANDREL_EXCEPTION_CLASS(EInOutError, Exception);
TANDREL_EXCEPTION_CLASS(EDirectoryNotFoundException, EInOutError);
TANDREL_EXCEPTION_CLASS(EFileNotFoundException, EInOutError);
// What is not a regular file (a link, a pipe, a device, a socket) where only one is read.
TANDREL_EXCEPTION_CLASS(ENotRegularFile, EInOutError);
TANDREL_EXCEPTION_CLASS(EEncodingError, Exception);
TANDREL_EXCEPTION_CLASS(EWriteError, Exception);
// A placeholder whose value leads back to the placeholder itself.
TANDREL_EXCEPTION_CLASS(EPlaceholderLoop, Exception);
// Filling the placeholders would make a printer file larger than the program writes.
TANDREL_EXCEPTION_CLASS(EPrinterFileTooLarge, Exception);
// Placeholders that no source knew, or a "[" with no "]", in a run that must refuse them.
TANDREL_EXCEPTION_CLASS(EPlaceholdersWithoutValue, Exception);
// A job for a printer that did not print: the printer is missing, paused or offline, the job
// stopped, or it was not done in time.
TANDREL_EXCEPTION_CLASS(EPrintError, Exception);
// A printer that cannot take a job now (unreachable, paused, out of labels, head open); nothing was
// sent.
TANDREL_EXCEPTION_CLASS(EPrinterNotReady, EPrintError);
// A text that cannot be converted, such as a date picture that is not one.
TANDREL_EXCEPTION_CLASS(EConvertError, Exception);

#undef TANDREL_EXCEPTION_CLASS

// The text an error box shows for a failure: the message (the innermost non-empty one of a
// chain, else the whole chain joined by CR LF), with a "." appended when it ends in a
// character above ".". Exceptions of the standard library are shown by their own text;
// running out of memory as "Out of memory".
std::u16string ErrorDisplayText(const std::exception& failure);

}  // namespace tandrel
