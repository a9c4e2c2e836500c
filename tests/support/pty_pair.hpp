// Test fixture: a pseudo-terminal pair standing in for a serial port. The
// port end is a real tty under /dev/pts/ that the code under test opens by
// path; the test plays the device on the other (master) end. The port end
// starts raw. The test keeps the port end open itself, so that the device
// side reads what was written even after the code under test closed it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace cvl::testing_support {

class PtyPair {
 public:
  PtyPair() {
    char name[128];
    if (::openpty(&master_, &port_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(port_, F_SETFD, FD_CLOEXEC);
    path_ = name;
    termios t{};
    ::tcgetattr(port_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(port_, TCSANOW, &t);
  }
  ~PtyPair() {
    close_device();
    if (port_ >= 0) ::close(port_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ready() const { return master_ >= 0 && port_ >= 0; }
  // The pseudo-terminal the code under test opens ("/dev/pts/N").
  const std::string& port_device() const { return path_; }
  // The test's own descriptor of the port end (to read its line settings).
  int port_fd() const { return port_; }

  // The device answers.
  void write_device(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) throw std::runtime_error("pty write failed");
      done += static_cast<std::size_t>(n);
    }
  }

  // What the code under test sent, collected until `quiet` passes without more.
  std::string read_device(std::chrono::milliseconds quiet = std::chrono::milliseconds(100)) const {
    std::string out;
    while (read_some(static_cast<int>(quiet.count()), out) == Read::data) {
    }
    return out;
  }

  // What the code under test sent, waiting up to 5 s for `want` bytes.
  std::string read_device(std::size_t want) const {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < want && std::chrono::steady_clock::now() < deadline)
      if (read_some(50, out) == Read::closed) break;
    return out;
  }

  // The device goes away.
  void close_device() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

 private:
  enum class Read { data, nothing, closed };

  // Appends what arrives within `timeout_ms`.
  Read read_some(int timeout_ms, std::string& out) const {
    if (master_ < 0) return Read::closed;
    pollfd p{master_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready == 0) return Read::nothing;
    if (ready < 0 || !(p.revents & POLLIN)) return Read::closed;
    char buffer[4096];
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return Read::closed;
    out.append(buffer, static_cast<std::size_t>(n));
    return Read::data;
  }

  int master_ = -1;
  int port_ = -1;
  std::string path_;
};

}  // namespace cvl::testing_support
