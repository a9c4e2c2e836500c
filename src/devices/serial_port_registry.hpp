// The process-wide registry of open serial sessions, keyed by the port text
// the page opened them with (kept exactly, case included), and the four
// session operations the page's terminal adapters use. Each port has a lock
// of its own: close, write and read hold their port's lock for their whole
// run, blocking reads included, so commands on one port are strictly ordered,
// while a card terminal waiting for its customer on one port never holds the
// scale or the pole display on another. The map's own lock is held only to
// find, insert or remove a port, never across a device wait.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "devices/hardware.hpp"

namespace cvl {

class SerialLine;

class SerialPortRegistry {
 public:
  SerialPortRegistry();
  ~SerialPortRegistry();

  // "Serial port {port} opened successfully"; a session of the same name is
  // replaced and its line closed. A failed open leaves the registry as it was.
  Result<std::string> open(const hardware::SerialConfig& config);
  // "Serial port {name} closed", or "Serial port {name} not open".
  Result<std::string> close(const std::string& port_name);
  // Writes the text as it is (no line end added) and flushes:
  // "Command sent: {command}".
  Result<std::string> send(const std::string& port_name, const std::string& command);
  // One line, terminator included. The first byte may take until the
  // deadline (`timeout_ms`, default 5000); later bytes each wait at most the
  // line's own time-out. Line ends left over from the previous answer are
  // skipped, so a CR LF device does not answer every second line empty.
  Result<std::string> read_line(const std::string& port_name, std::optional<std::uint64_t> timeout_ms);

  bool is_open(const std::string& port_name);

  // The registry the commands use, made on first use.
  static SerialPortRegistry& instance();

 private:
  struct Port {
    std::mutex mutex;
    std::unique_ptr<SerialLine> line;  // empty once closed or replaced
  };
  // The entry of an open port, not yet locked; null when none.
  std::shared_ptr<Port> find(const std::string& port_name);

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Port>> ports_;
};

}  // namespace cvl
