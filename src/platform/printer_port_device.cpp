/*
 * Sends bytes to an existing character device through a non-blocking descriptor, waiting with poll
 * whenever the device is full. A port name is first resolved through the port map, then takes the
 * same path as a direct device path. The outcome kind separates failures before any byte was sent
 * from those after writing began.
 */
#include "platform/printer_port_device.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/port_map.hpp"

namespace cvl {

namespace {

std::string system_text(int code) { return std::strerror(code); }

}  // namespace

PortWriteOutcome write_to_device_file(const std::string& device, std::string_view bytes,
                                      std::chrono::milliseconds stall_timeout) {
  PortWriteOutcome outcome;
  outcome.device = device;
  // No O_CREAT and no O_TRUNC: only what exists is opened. O_NONBLOCK keeps a
  // serial line without carrier from hanging the open.
  int fd = ::open(device.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    outcome.reason = system_text(errno);
    return outcome;
  }
  struct stat info {};
  // Checked on the open descriptor, not the path, so the file tested is the very one written to.
  if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
    ::close(fd);
    outcome.reason = "not a device";
    return outcome;
  }
  // From here each early return means write_failed; part of the data may already have reached the
  // device, so a retry can print it twice.
  outcome.kind = PortWriteOutcome::write_failed;
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // The timeout covers one wait without progress, not the whole job, and starts anew at each
      // wait.
      int ready = ::poll(&p, 1, static_cast<int>(stall_timeout.count()));
      if (ready > 0 && (p.revents & (POLLERR | POLLHUP)) == 0) continue;
      outcome.reason = ready == 0 ? system_text(ETIMEDOUT) : system_text(EIO);
      ::close(fd);
      return outcome;
    }
    // A write returning 0 sets no errno, hence EIO. The text is taken before close can change
    // errno.
    outcome.reason = system_text(n < 0 ? errno : EIO);
    ::close(fd);
    return outcome;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    outcome.reason = system_text(errno);
    return outcome;
  }
  outcome.kind = PortWriteOutcome::written;
  return outcome;
}

PortWriteOutcome write_to_port_device(std::string_view port, std::string_view bytes,
                                      std::chrono::milliseconds stall_timeout) {
  auto device = linux_device_for_port(port);
  if (!device) {
    PortWriteOutcome outcome;
    outcome.reason = "not a printer port name";
    return outcome;
  }
  return write_to_device_file(*device, bytes, stall_timeout);
}

}  // namespace cvl
