/*
 * Keeps serial lines open between calls in one map and runs every write and read on a line under
 * that port's own lock. A new line is opened before the map is touched. Send and read_line copy
 * the entry's shared_ptr through find, let go of the map, lock the entry and then check that its
 * line still exists. That check is needed because close and a replacing open first detach the
 * entry from the map and reset its line afterwards, possibly while another call waits for the same
 * lock.
 */
#include "devices/serial_port_registry.hpp"

#include <algorithm>
#include <chrono>

#include "common/text.hpp"
#include "devices/serial_line.hpp"
#include "devices/serial_port_path.hpp"

namespace cvl {

namespace {

// Tested with > after a byte is added, so a reply without a line end is returned once it holds
// 1025 bytes.
constexpr std::size_t kLineLimit = 1024;
constexpr std::uint64_t kDefaultReadTimeoutMs = 5000;
// One day, 86,400,000 ms. The cap keeps a huge unsigned request from overflowing the signed
// duration when the deadline is computed.
constexpr std::uint64_t kMaxReadTimeoutMs = 24ull * 60 * 60 * 1000;

std::string not_open(const std::string& name) { return "Serial port " + name + " not open"; }

// How many leading bytes are valid UTF-8, for the decode error's index.
std::size_t utf8_valid_up_to(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is
    // 14, so 3; 0xF0 >> 3 is 30, so 4. A stray continuation byte such as 0x80 gives 0.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end is reported at its lead byte: for "A" followed by a lone 0xC3,
    // i is 1 and 1 + 2 exceeds 2, so the result is 1.
    if (len == 0 || i + len > bytes.size() || !is_valid_utf8(bytes.substr(i, len))) return i;
    i += len;
  }
  return i;
}

}  // namespace

SerialPortRegistry::SerialPortRegistry() = default;
SerialPortRegistry::~SerialPortRegistry() = default;

SerialPortRegistry& SerialPortRegistry::instance() {
  static auto* registry = new SerialPortRegistry();  // lives until the process ends
  return *registry;
}

Result<std::string> SerialPortRegistry::open(const hardware::SerialConfig& config) {
  auto fail = [&](const std::string& cause) {
    return error("Failed to open serial port " + config.port + ": " + cause);
  };
  auto device = serial_port_device(config.port);
  if (!device) return fail(device.error());
  auto line = SerialLine::open(*device, serial_line_settings(config));
  if (!line) return fail(line.error());
  // The entry gets its line before it enters the map, so no other thread can find a new entry that
  // is still empty.
  auto fresh = std::make_shared<Port>();
  fresh->line = std::move(line).value();
  // Declared outside the locked block so that the old entry, with its mutex, outlives the map's
  // lock and can be closed afterwards.
  std::shared_ptr<Port> replaced;
  {
    std::lock_guard lock(mutex_);
    // For a new name this creates a null slot, so `replaced` stays null. The slot is filled before
    // the lock is released, so find does not meet the null.
    auto& slot = ports_[config.port];
    replaced = std::move(slot);
    slot = std::move(fresh);
  }
  if (replaced) {
    // Closes the earlier line outside the map's lock, after any work on it.
    std::lock_guard port_lock(replaced->mutex);
    replaced->line.reset();
  }
  return "Serial port " + config.port + " opened successfully";
}

// The returned copy keeps the entry and its mutex alive even if close or open takes it out of the
// map meanwhile. Callers must lock it and test its line before use.
std::shared_ptr<SerialPortRegistry::Port> SerialPortRegistry::find(const std::string& port_name) {
  std::lock_guard lock(mutex_);
  auto it = ports_.find(port_name);
  return it == ports_.end() ? nullptr : it->second;
}

Result<std::string> SerialPortRegistry::close(const std::string& port_name) {
  std::shared_ptr<Port> port;
  {
    std::lock_guard lock(mutex_);
    auto it = ports_.find(port_name);
    if (it == ports_.end()) return error(not_open(port_name));
    // Once the entry is out of the map, new calls get "not open" at once, even while this one
    // still waits for a running read.
    port = std::move(it->second);
    ports_.erase(it);
  }
  std::lock_guard port_lock(port->mutex);
  port->line.reset();
  return "Serial port " + port_name + " closed";
}

Result<std::string> SerialPortRegistry::send(const std::string& port_name, const std::string& command) {
  auto port = find(port_name);
  if (!port) return error(not_open(port_name));
  std::lock_guard port_lock(port->mutex);
  // Closed or replaced while this call waited for the port.
  if (!port->line) return error(not_open(port_name));
  // A failed write or flush leaves the entry in the map; it goes only through close or a replacing
  // open.
  auto written = port->line->write_all(command);
  if (!written) return error("Failed to write to serial port: " + written.error());
  auto flushed = port->line->flush();
  if (!flushed) return error("Failed to flush serial port: " + flushed.error());
  return "Command sent: " + command;
}

Result<std::string> SerialPortRegistry::read_line(const std::string& port_name,
                                                  std::optional<std::uint64_t> timeout_ms) {
  using Clock = std::chrono::steady_clock;
  auto port = find(port_name);
  if (!port) return error(not_open(port_name));
  std::lock_guard port_lock(port->mutex);
  if (!port->line) return error(not_open(port_name));
  SerialLine& line = *port->line;

  // The clock starts after the port's lock is held, so waiting behind another command does not use
  // up the time-out. A time-out of 0 fails at the first check without reading.
  auto ms = std::min(timeout_ms.value_or(kDefaultReadTimeoutMs), kMaxReadTimeoutMs);
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::string buffer;
  for (;;) {
    auto now = Clock::now();
    if (now >= deadline) {
      if (buffer.empty()) return error("Read timeout - no data received", "timeout");
      return error("Read timeout", "timeout");
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    // Waiting for an answer may take the whole deadline (a card terminal
    // needs its customer); once it has begun, a pause of one line time-out
    // ends it.
    auto wait = buffer.empty() ? left : std::min(left, line.settings().timeout);
    auto got = line.read_byte(wait);
    if (got.status == SerialLine::ReadStatus::failed) return error("Failed to read from serial port: " + got.error);
    // With a line time-out of 100 ms and 2000 ms left, a silent 100 ms returns the bytes gathered
    // so far. With 50 ms left, the wait equals the time left, so silence is a time-out error and
    // the partial reply is dropped.
    if (got.status == SerialLine::ReadStatus::timed_out) {
      if (buffer.empty()) continue;                               // the deadline check answers
      if (wait == left) return error("Read timeout", "timeout");  // the deadline, not a pause, ended the wait
      break;
    }
    bool line_end = got.byte == '\n' || got.byte == '\r';
    if (line_end && buffer.empty()) continue;  // the rest of the previous answer's CR LF
    // The first terminator ends the reply and is kept: "OK\r\n" returns "OK\r", and the "\n" is
    // skipped by the next read.
    buffer.push_back(static_cast<char>(got.byte));
    if (line_end || buffer.size() > kLineLimit) break;
  }
  auto valid = utf8_valid_up_to(buffer);
  if (valid != buffer.size())
    return error("Failed to decode response: invalid utf-8 sequence from index " + std::to_string(valid));
  return buffer;
}

// Tells whether the name is registered. It does not take the port's lock, so it answers even
// during a long read.
bool SerialPortRegistry::is_open(const std::string& port_name) { return find(port_name) != nullptr; }

}  // namespace cvl
