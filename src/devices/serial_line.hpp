// One open serial line on a Linux tty device. Only a device path that names a
// tty is opened (checked before and after the open, which is non-blocking and
// never creates anything), so a port text can never reach a plain file or
// another kind of device. Every wait is bounded: reads and writes poll with a
// deadline, and the line is closed when the object goes away.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "devices/serial_line_settings.hpp"

namespace cvl {

class SerialLine {
 public:
  // Opens `device_path` (a path under /dev/ that resolves to a tty) with the
  // settings. The error is the cause only ("not a serial device", the
  // system's text, ...); callers put their own prefix before it.
  static Result<std::unique_ptr<SerialLine>> open(const std::string& device_path, const SerialLineSettings& settings);

  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  const SerialLineSettings& settings() const { return settings_; }

  // Writes every byte, waiting at most the line's time-out for room each time
  // the driver's buffer is full.
  Status write_all(std::string_view bytes);

  // Waits until the driver has sent everything written, for at most the
  // line's time-out plus the time the queued bytes take at the baud rate.
  Status flush();

  enum class ReadStatus { byte, timed_out, failed };
  struct ByteRead {
    ReadStatus status = ReadStatus::timed_out;
    unsigned char byte = 0;
    std::string error;  // the cause, for `failed`
  };
  // Reads one byte, waiting at most `wait`.
  ByteRead read_byte(std::chrono::milliseconds wait);

  // Reads one answer of at most `max` bytes: waits up to `first_wait` for the
  // first bytes, then keeps what follows until the line is quiet for
  // `quiet_gap` or `max` bytes are in. Empty when nothing came.
  Result<std::string> read_burst(std::size_t max, std::chrono::milliseconds first_wait,
                                 std::chrono::milliseconds quiet_gap);

 private:
  SerialLine(int fd, SerialLineSettings settings) : fd_(fd), settings_(settings) {}

  // True when readable before the deadline; an error text on hang-up or failure.
  Result<bool> wait_readable(std::chrono::milliseconds wait);

  int fd_;
  SerialLineSettings settings_;
};

// The canonical path of a tty device under /dev/, or the reason it is not one.
Result<std::string> tty_device_path(const std::string& path);

}  // namespace cvl
