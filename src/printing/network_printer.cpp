/*
 * Sends a finished byte stream to a printer over TCP, and can also test whether a port accepts
 * connections. Both start with a strict parse of the address and a connect on a non-blocking
 * socket, which lets the wait be limited by poll. Sending then switches the socket to blocking
 * mode with a send time-out and loops until all bytes are handed over. The socket is closed by its
 * owner object on every return path.
 */
#include "printing/network_printer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "printing/printer_address.hpp"

namespace cvl {

namespace {

// Accepts only an IPv4 address, a colon and a decimal port; host names are not looked up. A second
// colon ends up in the port text and fails the digit test. Five digits at most keep the sum below
// 100000, so it cannot overflow before the range check. Port "9100" passes, "09100" does not.
std::optional<sockaddr_in> parse_socket_address(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto host = parse_standard_ipv4(text.substr(0, colon));
  auto port_text = text.substr(colon + 1);
  if (!host || port_text.empty() || port_text.size() > 5) return std::nullopt;
  unsigned port = 0;
  for (char c : port_text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<unsigned>(c - '0');
  }
  if (port > 65535 || (port_text.size() > 1 && port_text.front() == '0')) return std::nullopt;
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_addr.s_addr = htonl(*host);
  out.sin_port = htons(static_cast<std::uint16_t>(port));
  return out;
}

// Owns the descriptor, so copying is disabled to prevent closing it twice. Creation can fail, and
// callers must check for a negative fd.
class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Connects a non-blocking socket within `timeout`; 0 or the errno.
int connect_within(int fd, const sockaddr_in& address, std::chrono::milliseconds timeout) {
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return 0;
  // EINPROGRESS is the normal answer of a non-blocking connect that is still under way; other
  // codes are final.
  if (errno != EINPROGRESS) return errno;
  pollfd p{fd, POLLOUT, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  // A writable socket only means that the attempt has ended. SO_ERROR tells whether it succeeded,
  // with 0 for a connection.
  int so_error = 0;
  socklen_t len = sizeof so_error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) return errno;
  return so_error;
}

}  // namespace

// Success means that the system accepted all bytes for sending, not that the printer has printed
// them. After an error part of the job may already have been sent.
Status send_to_network_printer(const std::string& address, std::string_view bytes,
                               const NetworkPrinterTimeouts& timeouts) {
  auto target = parse_socket_address(address);
  if (!target) return error("Invalid printer address " + address + ": invalid IPv4 socket address syntax");
  Socket socket;
  if (socket.fd() < 0) return error("Ethernet printer connect failed (" + address + "): " + std::strerror(errno));
  if (int code = connect_within(socket.fd(), *target, timeouts.connect); code != 0)
    return error("Ethernet printer connect failed (" + address + "): " + std::strerror(code));

  // Blocking sends from here on, bounded by the send time-out.
  int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags >= 0) ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK);
  timeval tv{};
  // Splits milliseconds into seconds and microseconds: 2500 becomes 2 and 500000.
  tv.tv_sec = static_cast<time_t>(timeouts.send.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeouts.send.count() % 1000) * 1000);
  (void)::setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  std::size_t done = 0;
  while (done < bytes.size()) {
    // send may take only part of the data, so each round continues at the first unsent byte.
    // MSG_NOSIGNAL turns a connection closed by the printer into an error code instead of a
    // SIGPIPE that would end the process.
    ssize_t n = ::send(socket.fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int code = n < 0 ? errno : EIO;
    // On a blocking socket these codes mean that the send time-out ran out, so they are reported
    // as a time-out.
    if (code == EAGAIN || code == EWOULDBLOCK) code = ETIMEDOUT;
    return error(std::string("Ethernet printer write failed: ") + std::strerror(code));
  }
  ::shutdown(socket.fd(), SHUT_WR);
  return ok_status();
}

// Connects and closes without sending data, so nothing is printed. False covers an unparsable host
// as well as a refused or timed-out connection.
bool probe_tcp_port(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  auto target = parse_socket_address(host + ":" + std::to_string(port));
  if (!target) return false;
  Socket socket;
  if (socket.fd() < 0) return false;
  if (connect_within(socket.fd(), *target, timeout) != 0) return false;
  ::shutdown(socket.fd(), SHUT_RDWR);
  return true;
}

}  // namespace cvl
