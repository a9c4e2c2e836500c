/*
 * Opens a TCP connection with a time-out and moves raw bytes over it. Connecting is done in
 * non-blocking mode and the socket is then switched back, so writing blocks while reading waits in
 * poll first. Reads and writes take separate locks, so a reader that is waiting does not hold up a
 * writer. Closing only shuts the connection down; the descriptor lives until the object is
 * destroyed, so its number cannot be reused under a thread still reading.
 */
#include "telephony/ami_socket.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace cvl {

namespace {

std::string system_text(int code) { return std::strerror(code); }

// Connects one address without blocking past `deadline`; answers the socket or -1 with `code` set.
int connect_one(const addrinfo* a, int timeout_ms, int& code) {
  const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
  if (fd < 0) {
    code = errno;
    return -1;
  }
  if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
    if (errno != EINPROGRESS) {
      code = errno;
      ::close(fd);
      return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeout_ms);
    int err = 0;
    socklen_t len = sizeof err;
    if (ready <= 0) {
      code = ready == 0 ? ETIMEDOUT : errno;
      ::close(fd);
      return -1;
    }
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
    // Being writable only means the attempt has ended; SO_ERROR tells whether it succeeded.
    if (err != 0) {
      code = err;
      ::close(fd);
      return -1;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The socket is blocking again here, so a send waits for room instead of failing with EAGAIN.
  return fd;
}

}  // namespace

bool ami_text_is_clean(std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    // A CR passes only with an LF right behind it, and the pair is skipped together. "A\r\nB"
    // passes, "A\nB" does not, and bytes from 0x80 up are let through.
    if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

Result<std::unique_ptr<AmiSocket>> AmiSocket::connect(const std::string& host, std::uint16_t port,
                                                      std::chrono::milliseconds timeout) {
  const std::string where = "AMI connect to " + host + ":" + std::to_string(port) + " failed: ";
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0)
    return error(where + "getaddrinfo: " + ::gai_strerror(rc));
  int code = 0;
  int fd = -1;
  // Addresses are tried in the resolver's order until one connects, each with the full time-out;
  // `code` keeps the last failure.
  for (const addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next)
    fd = connect_one(a, static_cast<int>(timeout.count()), code);
  ::freeaddrinfo(found);
  if (fd < 0) return error(where + system_text(code));
  return std::unique_ptr<AmiSocket>(new AmiSocket(fd));
}

AmiSocket::~AmiSocket() {
  close();
  ::close(fd_);
}

Status AmiSocket::write(std::string_view data) {
  // Held for the whole loop, so two callers' data cannot mix when a send takes only part: of 100
  // bytes with 60 taken, the next round sends the other 40.
  std::lock_guard lock(write_mutex_);
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE; otherwise SIGPIPE could end
    // the process.
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      return error(errno == EPIPE || errno == EBADF ? "AMI socket closed" : "AMI socket error: " + system_text(errno));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return ok_status();
}

Result<std::string> AmiSocket::read(std::chrono::milliseconds timeout) {
  std::lock_guard lock(read_mutex_);
  pollfd p{fd_, POLLIN, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) return error("AMI socket error: " + system_text(errno));
  // An empty string means the time ran out. An orderly close by the other side is kept apart from
  // it: poll reports ready and recv then gives 0.
  if (ready == 0) return std::string();
  char buffer[8192];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
  if (n == 0) return error("AMI socket closed");
  if (n < 0) return error(errno == EBADF ? "AMI socket closed" : "AMI socket error: " + system_text(errno));
  return std::string(buffer, static_cast<std::size_t>(n));
}

void AmiSocket::close() {
  // shutdown wakes a read waiting in poll; the descriptor is closed with the object.
  std::lock_guard lock(close_mutex_);
  if (closed_) return;
  closed_ = true;
  ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace cvl
