/*
 * Opens a tty as a non-blocking descriptor, configures it and moves bytes over it. tty_device_path
 * resolves and checks the path, SerialLine::open applies the settings through configure_termios,
 * and the object then owns the descriptor until it is destroyed. Waits for data or for room are
 * turned into steady-clock deadlines, so a signal that interrupts a poll does not lengthen them.
 * Both read methods go through wait_readable, while flush samples the driver's output queue.
 */
#include "devices/serial_line.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace cvl {

namespace {

using Clock = std::chrono::steady_clock;

std::string errno_text(int e) { return std::strerror(e); }

// Whole milliseconds left until the deadline. A passed deadline gives 0, because poll() takes a
// negative value as "wait forever"; the cap of one hour keeps the value within an int, and callers
// with longer waits poll again.
int poll_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, 60 * 60 * 1000));
}

// A tty by the kernel's own account: its sysfs class is "tty", or it is a
// pseudo-terminal (devpts entries have no sysfs node).
bool is_tty_device(const std::string& canonical, const struct stat& st) {
  if (canonical.rfind("/dev/pts/", 0) == 0) return true;
  std::error_code ec;
  // A device with numbers 4:64 is looked up at /sys/dev/char/4:64/subsystem, a link to its class
  // directory whose last name is compared.
  auto link =
      "/sys/dev/char/" + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev)) + "/subsystem";
  auto subsystem = std::filesystem::canonical(link, ec);
  return !ec && subsystem.filename() == "tty";
}

}  // namespace

// The prefix is checked on the given text and again once links and ".." are resolved, so a path
// that starts under /dev/ but leads elsewhere is refused. A link to a tty comes back as the tty's
// own path.
Result<std::string> tty_device_path(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0) return error("not a serial device");
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  if (ec) return error(ec.message());
  std::string text = canonical.string();
  if (text.rfind("/dev/", 0) != 0) return error("not a serial device");
  struct stat st {};
  if (::stat(text.c_str(), &st) != 0) return error(errno_text(errno));
  if (!S_ISCHR(st.st_mode) || !is_tty_device(text, st)) return error("not a serial device");
  return text;
}

Result<std::unique_ptr<SerialLine>> SerialLine::open(const std::string& device_path,
                                                     const SerialLineSettings& settings) {
  CVL_TRY(path, tty_device_path(device_path));
  // O_NOCTTY keeps the line from becoming the process's controlling terminal, O_NONBLOCK keeps the
  // open from waiting for a carrier, and O_CLOEXEC keeps the descriptor out of programs started
  // later.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return error(errno_text(errno));
  // Takes ownership at once, so each error return below closes the descriptor.
  std::unique_ptr<SerialLine> line(new SerialLine(fd, settings));
  if (!::isatty(fd)) return error("not a serial device");
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return error(errno_text(errno));
  // Works on a copy of the current attributes; an unsupported rate returns before tcsetattr and
  // leaves the tty's settings as they were.
  auto configured = configure_termios(settings, t);
  if (!configured) return configured.take_error();
  if (::tcsetattr(fd, TCSANOW, &t) != 0) return error(errno_text(errno));
  return line;
}

SerialLine::~SerialLine() {
  if (fd_ >= 0) ::close(fd_);
}

Status SerialLine::write_all(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means the driver's buffer is full and leads to the wait below. Any other error ends
    // the call, though earlier bytes may already be on the line.
    if (n < 0 && errno != EAGAIN) return error(errno_text(errno));
    pollfd p{fd_, POLLOUT, 0};
    // The deadline is new for each full buffer, so a long write may take more than one time-out in
    // total as long as room keeps appearing.
    auto deadline = Clock::now() + settings_.timeout;
    int r;
    do {
      r = ::poll(&p, 1, poll_ms(deadline));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return error(errno_text(errno));
    if (r == 0) return error("Operation timed out");
    if (p.revents & (POLLERR | POLLHUP)) return error("the device hung up");
  }
  return ok_status();
}

Status SerialLine::flush() {
  // tcdrain() has no time-out and would wait forever on a line held by flow
  // control; watch the output queue instead.
  int queued = 0;
  if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return error(errno_text(errno));
  // At least 1, so the division below cannot be by zero.
  auto baud = std::max<std::uint32_t>(settings_.baud_rate, 1);
  // Counts ten bits per byte (start, eight data, stop): 960 queued bytes at 9600 baud add 1000 ms.
  auto send_time = std::chrono::milliseconds(static_cast<long long>(queued) * 10 * 1000 / baud);
  auto deadline = Clock::now() + settings_.timeout + send_time;
  while (queued > 0) {
    if (Clock::now() >= deadline) return error("Operation timed out");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (::ioctl(fd_, TIOCOUTQ, &queued) != 0) return error(errno_text(errno));
  }
  return ok_status();
}

Result<bool> SerialLine::wait_readable(std::chrono::milliseconds wait) {
  pollfd p{fd_, POLLIN, 0};
  auto deadline = Clock::now() + wait;
  for (;;) {
    int r = ::poll(&p, 1, poll_ms(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return error(errno_text(errno));
    if (r == 0) {
      if (Clock::now() < deadline) continue;  // a wait longer than one poll
      return false;
    }
    // Tested before the hang-up flags, so bytes that arrived before the other end went away can
    // still be read.
    if (p.revents & POLLIN) return true;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return error("the device hung up");
  }
}

// The result starts as timed_out, so the returns that leave `status` alone report a time-out.
SerialLine::ByteRead SerialLine::read_byte(std::chrono::milliseconds wait) {
  ByteRead out;
  auto ready = wait_readable(wait);
  if (!ready) {
    out.status = ReadStatus::failed;
    out.error = ready.error();
    return out;
  }
  if (!*ready) return out;
  for (;;) {
    ssize_t n = ::read(fd_, &out.byte, 1);
    if (n == 1) {
      out.status = ReadStatus::byte;
      return out;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return out;
    out.status = ReadStatus::failed;
    // After poll has announced input, a read of zero bytes is taken as a hang-up; errno means
    // nothing in that case.
    out.error = n == 0 ? "the device hung up" : errno_text(errno);
    return out;
  }
}

Result<std::string> SerialLine::read_burst(std::size_t max, std::chrono::milliseconds first_wait,
                                           std::chrono::milliseconds quiet_gap) {
  std::string out;
  auto wait = first_wait;
  while (out.size() < max) {
    CVL_TRY(ready, wait_readable(wait));
    if (!ready) break;
    char buffer[256];
    // Takes no more than the room left below `max`; with 64 allowed and 60 already in, it asks for
    // 4 and leaves the rest in the driver's queue.
    ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, max - out.size()));
    // Retries with the wait unchanged, so the first-byte wait still applies if nothing has
    // arrived.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return error(errno_text(errno));
    if (n == 0) {
      // A zero-length read is an error only before the first byte; afterwards it ends the answer
      // and keeps what came.
      if (out.empty()) return error("the device hung up");
      break;
    }
    out.append(buffer, static_cast<std::size_t>(n));
    // From the first bytes on, each piece restarts the short gap. With waits of 2000 and 100 ms, a
    // second piece 40 ms after the first is joined to it, and the answer ends 100 ms after the
    // last one.
    wait = quiet_gap;
  }
  return out;
}

}  // namespace cvl
