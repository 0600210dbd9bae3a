// The window's run with "Skriver" naming a network printer: a listener on 127.0.0.1 stands
// in for the printer and keeps what it receives.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/unicode.h"
#include "support/temp_dir.h"
#include "ui/window_run.h"

namespace tandrel {
namespace {

// A ZPL printer's raw port that keeps the job it receives. A connection that carries only
// "~HS" is a question: answered with a ready printer's three status strings when the printer
// answers at all.
class Listener {
 public:
  explicit Listener(bool answers) : answers_(answers) {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
    listen(socket_, 4);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        const int connection = accept(socket_, nullptr, nullptr);
        if (connection < 0) {
          return;
        }
        Serve(connection);
        close(connection);
      }
    });
  }
  ~Listener() {
    shutdown(socket_, SHUT_RDWR);
    if (thread_.joinable()) {
      thread_.join();
    }
    close(socket_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  // The job the printer received: the run has waited for the printer to take it whole.
  std::string Received() {
    const std::lock_guard lock(mutex_);
    return received_;
  }
  // How many times the printer was asked for its status.
  int Questions() const { return questions_; }

 private:
  void Serve(int connection) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
      while (bytes.starts_with("~HS")) {
        bytes.erase(0, 3);
        ++questions_;
        if (answers_) {
          const std::string ready =
              "\x02"
              "030,0,0,1218,000,0,0,0,000,0,0,0\x03\r\n"
              "\x02"
              "001,0,0,0,1,2,6,0,00000000,1,000\x03\r\n"
              "\x02"
              "1234,0\x03\r\n";
          write(connection, ready.data(), ready.size());
        }
      }
    }
    if (!bytes.empty()) {
      const std::lock_guard lock(mutex_);
      received_ = bytes;
    }
  }

  bool answers_;
  int socket_ = -1;
  int port_ = 0;
  std::atomic<int> questions_ = 0;
  std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

class Feedback : public RunFeedback {
 public:
  void SetBusy(bool) override {}
  void ShowMessage(const std::u16string& text) override { message = text; }
  std::u16string message;
};

struct WindowPrintCase {
  const char* what;
  bool answers;
  const char* settings;  // more of section [Program]
  const char16_t* outcome;
  bool asked;
};

TEST(WindowPrintTest, WritesThePrinterFileSendsItsBytesAndSaysWhatBecameOfIt) {
  const WindowPrintCase cases[] = {
      {"a printer that answers ~HS", true, "", u"skrevet ut p\u00e5", true},
      {"a printer that does not", false, "", u"sendt til", true},
      {"the question turned off", true, "SkriverStatus=0\r\n", u"sendt til", false},
  };
  for (const WindowPrintCase& c : cases) {
    test::TempDir dir;
    Listener printer(c.answers);
    const std::string target = "tcp://127.0.0.1:" + std::to_string(printer.Port());
    test::WriteBytes(dir.File(u"Tandrel.ini"),
                     "[Program]\r\nSkriver=" + target + "\r\n" + c.settings);
    test::WriteBytes(dir.File(u"etikett.zpl"), "^XA^FD[Kunde]^FS^XZ\r\n");
    test::WriteBytes(dir.File(u"ordre.xml"), "<variable name=\"Kunde\">R\xC3\xB8r AS</variable>");
    TIniFile ini(dir.File(u"Tandrel.ini"));
    Feedback feedback;
    GenerationRun({dir.File(u"etikett.zpl"), dir.File(u"ordre.xml"), dir.File(u"ut.prn")}, ini,
                  feedback);
    EXPECT_EQ(feedback.message, u"Printerfil generert og " + std::u16string(c.outcome) +
                                    u" \u00ab" + Utf8ToUtf16(target) + u"\u00bb!")
        << c.what;
    EXPECT_EQ(test::ReadBytes(dir.File(u"ut.prn")), "^XA^FDR\xC3\xB8r AS^FS^XZ\r\n") << c.what;
    EXPECT_EQ(printer.Received(), test::ReadBytes(dir.File(u"ut.prn"))) << c.what;
    EXPECT_EQ(printer.Questions() > 0, c.asked) << c.what;
  }
}

}  // namespace
}  // namespace tandrel
