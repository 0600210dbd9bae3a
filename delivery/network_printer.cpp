// The raw port of a printer on the network ("tcp://HOST[:PORT]"): connect with a timeout,
// send every byte, then close our half and wait for the printer to close its half, which
// it does once it has read the whole job.
#include <chrono>
#include <string>

#include "delivery/printer_queue.h"
#include "delivery/printer_queue_internal.h"
#include "platform/exceptions.h"
#include "platform/system_error.h"
#include "platform/unicode.h"
#include "platform/unique_resource.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tandrel {

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kDefaultPort[] = "9100";

#ifdef _WIN32
using NativeSocket = SOCKET;
constexpr auto kNoSocket = INVALID_SOCKET;
void CloseSocket(SOCKET socket) {
  closesocket(socket);
}
int LastSocketError() {
  return WSAGetLastError();
}
bool WouldBlock(int error) {
  return error == WSAEWOULDBLOCK;
}
int PollSockets(pollfd* fds, unsigned long count, int milliseconds) {
  return WSAPoll(fds, count, milliseconds);
}
int ConnectTo(SOCKET socket, const addrinfo& address) {
  return connect(socket, address.ai_addr, static_cast<int>(address.ai_addrlen));
}
int SendSome(SOCKET socket, std::string_view bytes) {
  return send(socket, bytes.data(), static_cast<int>(bytes.size()), 0);
}
constexpr int kShutdownSend = SD_SEND;

// Winsock is started for as long as a connection needs it; the calls are counted.
class WinsockSession {
 public:
  WinsockSession() {
    WSADATA data;
    // WSAStartup returns its error directly, as WSAGetLastError cannot be used before Winsock has
    // started. After a throw here the destructor does not run, so WSACleanup only answers a start
    // that succeeded.
    if (const int error = WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
      throw EPrintError(u"Nettverket kan ikke brukes: " +
                        SysErrorMessage(static_cast<unsigned long>(error)));
    }
  }
  ~WinsockSession() { WSACleanup(); }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
};
#else
using NativeSocket = int;
constexpr int kNoSocket = -1;
void CloseSocket(int socket) {
  close(socket);
}
int LastSocketError() {
  return errno;
}
bool WouldBlock(int error) {
  // A non-blocking connect still under way reports EINPROGRESS here, where Winsock reports
  // WSAEWOULDBLOCK. Without it Connect would give up an address that does not answer at once.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}
int PollSockets(pollfd* fds, nfds_t count, int milliseconds) {
  return poll(fds, count, milliseconds);
}
int ConnectTo(int socket, const addrinfo& address) {
  return connect(socket, address.ai_addr, address.ai_addrlen);
}
// A printer that closed early must fail the send, not end the program with SIGPIPE.
ssize_t SendSome(int socket, std::string_view bytes) {
  return send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}
constexpr int kShutdownSend = SHUT_WR;

// Empty, so that the shared code below can declare a session on every system.
struct WinsockSession {};
#endif

using Socket = UniqueResource<NativeSocket, CloseSocket, kNoSocket>;
using AddressList = UniqueResource<addrinfo*, freeaddrinfo>;

std::u16string ErrorText(int error) {
  return SysErrorMessage(static_cast<unsigned long>(error));
}

struct Endpoint {
  std::string host;
  std::string port;
};

// "tcp://HOST[:PORT]", HOST may be "[v6 address]"; a closing "/" is allowed.
Endpoint ParseEndpoint(const std::u16string& printer) {
  std::string rest = Utf16ToUtf8(printer.substr(6));
  if (!rest.empty() && rest.back() == '/') {
    rest.pop_back();
  }
  Endpoint endpoint;
  std::string::size_type portColon = std::string::npos;
  if (rest.starts_with('[')) {
    const auto close = rest.find(']');
    if (close != std::string::npos) {
      endpoint.host = rest.substr(1, close - 1);
      // Only a port or nothing may follow the bracket. "[::1]x" clears the host, and a missing "]"
      // never sets it; the check at the end rejects both.
      if (close + 1 < rest.size() && rest[close + 1] == ':') {
        portColon = close + 1;
      } else if (close + 1 != rest.size()) {
        endpoint.host.clear();
      }
    }
  } else {
    // Without a colon portColon is npos and the host is the whole text. An IPv6 address needs its
    // brackets: "fe80::1" would split into host "fe80" and port ":1", which is rejected.
    portColon = rest.find(':');
    endpoint.host = rest.substr(0, portColon);
  }
  endpoint.port = portColon == std::string::npos ? kDefaultPort : rest.substr(portColon + 1);
  // The order of the tests matters: stoul sees only one to five digits, so it can neither throw
  // nor overflow. "65536" passes the length test and fails the range.
  const bool portValid = !endpoint.port.empty() && endpoint.port.size() <= 5 &&
                         endpoint.port.find_first_not_of("0123456789") == std::string::npos &&
                         std::stoul(endpoint.port) >= 1 && std::stoul(endpoint.port) <= 65535;
  if (endpoint.host.empty() || endpoint.host.find('/') != std::string::npos || !portValid) {
    throw EPrintError(u"Skriveren " + Quoted(printer) +
                      u" er ikke en gyldig nettverksadresse (bruk tcp://VERT eller "
                      u"tcp://VERT:PORT)");
  }
  return endpoint;
}

// A deadline that has passed gives 0, not a negative number, which poll would take as a wait
// without end. Part of a millisecond is rounded down to 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

// Waits until the socket is ready for the events; false when the deadline passes first.
bool WaitFor(NativeSocket socket, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd entry{};
    entry.fd = socket;
    entry.events = events;
    const int ready = PollSockets(&entry, 1, MillisecondsLeft(deadline));
    // Errors and hang-ups also make a socket ready, even when not asked for, so true does not mean
    // success; the caller's next call on the socket tells.
    if (ready > 0) {
      return true;
    }
    if (ready == 0) {
      return false;
    }
#ifndef _WIN32
    // A signal cut the wait short. The next round works out the time left afresh, so interruptions
    // do not move the deadline.
    if (errno == EINTR) {
      continue;
    }
#endif
    return true;  // the call that follows reports the socket's error
  }
}

// On a blocking socket a connect, send or recv could run past the deadline; this way they return
// and WaitFor does the waiting.
void SetNonBlocking(NativeSocket socket) {
#ifdef _WIN32
  u_long on = 1;
  ioctlsocket(socket, static_cast<long>(FIONBIO), &on);
#else
  fcntl(socket, F_SETFL, fcntl(socket, F_GETFL) | O_NONBLOCK);
#endif
}

// A connection to the first of the host's addresses that takes one before the deadline.
Socket Connect(const std::u16string& printer, Clock::time_point deadline,
               std::chrono::seconds timeout) {
  const Endpoint endpoint = ParseEndpoint(printer);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  AddressList addresses;
  if (const int error =
          getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, addresses.put());
      error != 0) {
#ifdef _WIN32
    const std::u16string reason = ErrorText(error);
#else
    // The codes of getaddrinfo are not errno values on these systems, so their text comes from
    // gai_strerror.
    const std::u16string reason = Utf8ToUtf16(gai_strerror(error));
#endif
    throw EPrintError(u"Skriveren " + Quoted(printer) + u" finnes ikke: " + reason);
  }
  int lastError = 0;
  for (const addrinfo* address = addresses.get(); address != nullptr; address = address->ai_next) {
    // Owned by this round of the loop: the socket is closed when its address fails and lives on
    // only when returned.
    Socket socket(::socket(address->ai_family, address->ai_socktype, address->ai_protocol));
    if (!socket) {
      lastError = LastSocketError();
      continue;
    }
    SetNonBlocking(socket.get());
    if (ConnectTo(socket.get(), *address) == 0) {
      return socket;
    }
    // Read before the socket is closed, since closing may overwrite the error.
    lastError = LastSocketError();
    if (!WouldBlock(lastError)) {
      continue;
    }
    // All addresses share the deadline, so when it passes there is no time left for the next one
    // and the whole connect fails.
    if (!WaitFor(socket.get(), POLLOUT, deadline)) {
      throw EPrintError(u"Skriveren " + Quoted(printer) + u" svarte ikke innen " +
                        Seconds(timeout) + u"; ingenting er sendt");
    }
    // POLLOUT also comes when the connect has failed. SO_ERROR tells the two apart: 0 means
    // connected.
    int error = 0;
    socklen_t length = sizeof error;
    getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    if (error == 0) {
      return socket;
    }
    lastError = error;
  }
  throw EPrintError(u"Skriveren " + Quoted(printer) + u" tar ikke imot utskrift: " +
                    ErrorText(lastError) + u"; ingenting er sendt");
}

}  // namespace

void PrintToNetworkPrinter(const std::u16string& printer, std::string_view bytes,
                           std::chrono::seconds timeout) {
  // Declared before the socket and so destroyed after it: Winsock must still be running when the
  // socket is closed.
  [[maybe_unused]] const WinsockSession winsock;
  // One deadline covers connecting, sending and waiting for the close, so a slow connect leaves
  // less time for the rest.
  const Clock::time_point deadline = Clock::now() + timeout;
  const Socket socket = Connect(printer, deadline, timeout);
  const auto timedOut = [&](const std::u16string& what) {
    return EPrintError(u"Skriveren " + Quoted(printer) + u" " + what + u" innen " +
                       Seconds(timeout) + u"; forbindelsen er brutt");
  };
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (!WaitFor(socket.get(), POLLOUT, deadline)) {
      throw timedOut(u"tok ikke imot hele utskriften (" + DecimalText(sent) + u" av " +
                     DecimalText(bytes.size()) + u" byte sendt)");
    }
    // A send may take less than it is offered, so the next chunk starts after the bytes really
    // taken. When each chunk is taken whole, 100000 bytes go as 65536 and then 34464.
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, 1 << 16);
    const auto written = SendSome(socket.get(), bytes.substr(sent, chunk));
    if (written < 0) {
      const int error = LastSocketError();
      if (WouldBlock(error)) {
        continue;
      }
      throw EPrintError(u"Skriveren " + Quoted(printer) +
                        u" lukket forbindelsen f\u00f8r hele utskriften var sendt (" +
                        DecimalText(sent) + u" av " + DecimalText(bytes.size()) + u" byte): " +
                        ErrorText(error));
    }
    sent += static_cast<std::size_t>(written);
  }
  // Our half is closed: the printer reads to the end of the job and closes its half.
  shutdown(socket.get(), kShutdownSend);
  for (;;) {
    if (!WaitFor(socket.get(), POLLIN, deadline)) {
      throw timedOut(u"lukket ikke forbindelsen etter utskriften");
    }
    char reply[4096];
    // What the printer sends back is read and dropped. Only a read of 0, the end of its stream,
    // counts as the job being taken.
    const auto read = recv(socket.get(), reply, sizeof reply, 0);
    if (read == 0) {
      return;
    }
    if (read < 0) {
      const int error = LastSocketError();
      if (WouldBlock(error)) {
        continue;
      }
      throw EPrintError(u"Skriveren " + Quoted(printer) +
                        u" brot forbindelsen f\u00f8r den hadde tatt imot hele "
                        u"utskriften: " +
                        ErrorText(error));
    }
  }
}

PrinterQueueState ProbeNetworkPrinter(const std::u16string& printer, std::chrono::seconds timeout) {
  [[maybe_unused]] const WinsockSession winsock;
  // The returned socket is a temporary, closed at the end of this statement while Winsock still
  // runs. A failed connect throws, so the state below is reached only after a connection was made.
  Connect(printer, Clock::now() + timeout, timeout);
  return {printer, u"tar imot forbindelser", true};
}

}  // namespace tandrel
