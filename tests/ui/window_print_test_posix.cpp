// The window's run with "Skriver" naming a network printer: a listener on 127.0.0.1 stands
// in for the printer and keeps what it receives.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/unicode.h"
#include "support/temp_dir.h"
#include "ui/window_run.h"

namespace tandrel {
namespace {

class Listener {
 public:
  Listener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
    listen(socket_, 1);
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int connection = accept(socket_, nullptr, nullptr);
      char buffer[4096];
      for (ssize_t got; (got = read(connection, buffer, sizeof buffer)) > 0;) {
        received_.append(buffer, static_cast<std::size_t>(got));
      }
      close(connection);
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
  // What the printer received, once it closed the connection.
  const std::string& Received() {
    thread_.join();
    return received_;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
  std::string received_;
  std::thread thread_;
};

class Feedback : public RunFeedback {
 public:
  void SetCursor(TCursor) override {}
  void ShowMessage(const std::u16string& text) override { message = text; }
  std::u16string message;
};

TEST(WindowPrintTest, WritesThePrinterFileSendsItsBytesAndSaysWhereItWent) {
  test::TempDir dir;
  Listener printer;
  const std::string target = "tcp://127.0.0.1:" + std::to_string(printer.Port());
  test::WriteBytes(dir.File(u"Tandrel.ini"), "[Program]\r\nSkriver=" + target + "\r\n");
  test::WriteBytes(dir.File(u"etikett.zpl"), "^XA^FD[Kunde]^FS^XZ\r\n");
  test::WriteBytes(dir.File(u"ordre.xml"), "<variable name=\"Kunde\">R\xC3\xB8r AS</variable>");
  TIniFile ini(dir.File(u"Tandrel.ini"));
  Feedback feedback;
  GenerationRun({dir.File(u"etikett.zpl"), dir.File(u"ordre.xml"), dir.File(u"ut.prn")}, ini,
                feedback);
  EXPECT_EQ(feedback.message,
            u"Printerfil generert og sendt til \u00ab" + Utf8ToUtf16(target) + u"\u00bb!");
  EXPECT_EQ(test::ReadBytes(dir.File(u"ut.prn")), "^XA^FDR\xC3\xB8r AS^FS^XZ\r\n");
  EXPECT_EQ(printer.Received(), test::ReadBytes(dir.File(u"ut.prn")));
}

}  // namespace
}  // namespace tandrel
