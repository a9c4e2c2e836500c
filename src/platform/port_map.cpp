/*
 * Translates port names to Linux device files and back, and decides which device paths may be
 * opened at all. Both directions start from one merged override table, environment pairs first and
 * run-time entries on top, and fall back to fixed numbering rules when nothing there matches.
 * Names pass through parse_port_name and override targets through is_accepted_device_path before
 * they are stored, so look-ups need not check them again. The run-time table is the only shared
 * mutable state, guarded by one mutex; look-ups work on a private copy.
 */
#include "platform/port_map.hpp"

#include <cstdlib>
#include <map>
#include <mutex>

#include "common/text.hpp"

namespace cvl {

namespace {

std::mutex overrides_mutex;
// Hold overrides_mutex for as long as the returned reference is in use. The map is built on first
// call, so it is ready even for callers that run during static initialisation.
std::map<std::string, std::string>& overrides() {
  static std::map<std::string, std::string> map;
  return map;
}

std::string format_port(PortName port) {
  switch (port.kind) {
    case PortKind::usb: {
      // Padded to three digits, so 1 gives USB001; COM and LPT numbers stay unpadded.
      std::string digits = std::to_string(port.number);
      while (digits.size() < 3) digits.insert(digits.begin(), '0');
      return "USB" + digits;
    }
    case PortKind::com:
      return "COM" + std::to_string(port.number);
    case PortKind::lpt:
      return "LPT" + std::to_string(port.number);
  }
  return {};
}

std::optional<unsigned> trailing_number(std::string_view text, std::string_view prefix) {
  if (!starts_with(text, prefix)) return std::nullopt;
  auto digits = text.substr(prefix.size());
  // Four digits at most keeps the sum within 9999, so it cannot overflow. The caller applies the
  // tighter limit of 999 after adding its offset.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

// CVL_PORT_MAP, read on each look-up so that a changed environment applies.
std::map<std::string, std::string> environment_overrides() {
  std::map<std::string, std::string> out;
  const char* value = std::getenv("CVL_PORT_MAP");
  if (value == nullptr) return out;
  std::string_view rest(value);
  while (!rest.empty()) {
    auto end = rest.find_first_of(";,");
    auto pair = trim_ascii(rest.substr(0, end));
    // Advance before any check below, so that skipping a bad pair with `continue` still moves on
    // and the loop ends.
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    auto name = trim_ascii(pair.substr(0, eq));
    auto device = trim_ascii(pair.substr(eq + 1));
    // A pair that fails either check is dropped without affecting the others; a repeated name
    // keeps its last valid device.
    if (parse_port_name(name) && is_accepted_device_path(device)) out[std::string(name)] = std::string(device);
  }
  return out;
}

std::map<std::string, std::string> all_overrides() {
  auto merged = environment_overrides();
  std::lock_guard lock(overrides_mutex);
  // Run-time entries are written last and so replace environment entries of the same name.
  for (const auto& [name, device] : overrides()) merged[name] = device;
  return merged;
}

}  // namespace

std::optional<PortName> parse_port_name(std::string_view name) {
  static constexpr std::pair<std::string_view, PortKind> prefixes[] = {
      {"USB", PortKind::usb}, {"COM", PortKind::com}, {"LPT", PortKind::lpt}};
  for (const auto& [prefix, kind] : prefixes) {
    if (!starts_with(name, prefix)) continue;
    auto digits = name.substr(prefix.size());
    // Leading zeros count towards the three digits: USB001 and USB1 both parse to 1, while USB0001
    // is refused.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n == 0) return std::nullopt;
    return PortName{kind, n};
  }
  return std::nullopt;
}

std::optional<std::string> linux_device_for_port(std::string_view name) {
  auto port = parse_port_name(name);
  if (!port) return std::nullopt;
  auto map = all_overrides();
  // Overrides are keyed by the exact spelling, so one stored for USB001 is not found when asked
  // for USB1.
  if (auto it = map.find(std::string(name)); it != map.end()) return it->second;
  switch (port->kind) {
    case PortKind::usb:
      // The parser refuses 0, so subtracting 1 from the unsigned number cannot wrap.
      return "/dev/usb/lp" + std::to_string(port->number - 1);
    case PortKind::lpt:
      return "/dev/lp" + std::to_string(port->number - 1);
    case PortKind::com:
      // COM4 gives /dev/ttyS3 and COM5 starts the adapters at /dev/ttyUSB0.
      if (port->number <= 4) return "/dev/ttyS" + std::to_string(port->number - 1);
      return "/dev/ttyUSB" + std::to_string(port->number - 5);
  }
  return std::nullopt;
}

std::optional<std::string> port_for_linux_device(std::string_view device) {
  // When several names share a device, the first in the map's string order wins.
  for (const auto& [name, mapped] : all_overrides())
    if (mapped == device) return name;
  auto named = [](PortKind kind, std::optional<unsigned> n, unsigned offset) -> std::optional<std::string> {
    // Keeps the result parseable as a port name: /dev/usb/lp998 becomes USB999, and lp999 has no
    // name.
    if (!n || *n + offset > 999) return std::nullopt;
    return format_port(PortName{kind, *n + offset});
  };
  if (auto n = trailing_number(device, "/dev/usb/lp")) return named(PortKind::usb, n, 1);
  if (auto n = trailing_number(device, "/dev/lp")) return named(PortKind::lpt, n, 1);
  // Only ttyS0 to ttyS3 have names, since COM5 and up belong to ttyUSB.
  if (auto n = trailing_number(device, "/dev/ttyS"); n && *n < 4) return named(PortKind::com, n, 1);
  if (auto n = trailing_number(device, "/dev/ttyUSB")) return named(PortKind::com, n, 5);
  return std::nullopt;
}

std::string windows_device_path(std::string_view name) {
  if (starts_with(name, "USB")) return "\\\\.\\" + std::string(name);
  return std::string(name);
}

bool is_accepted_device_path(std::string_view path) {
  if (!starts_with(path, "/dev/")) return false;
  // Normalised: no empty, "." or ".." segments, so the prefix test is sound.
  std::string_view rest = path.substr(1);
  while (!rest.empty()) {
    auto end = rest.find('/');
    auto segment = rest.substr(0, end);
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) break;
    rest = rest.substr(end + 1);
  }
  // The loop ends on an empty rest, so a trailing slash never shows up there as an empty segment.
  if (path.back() == '/') return false;
  static constexpr std::string_view accepted[] = {"/dev/tty", "/dev/serial/by-id/", "/dev/usb/lp",
                                                  "/dev/lp",  "/dev/rfcomm",        "/dev/pts/"};
  for (auto prefix : accepted)
    if (starts_with(path, prefix) && path.size() > prefix.size()) return true;
  // A bare prefix such as /dev/usb/lp is refused too, because something must follow it.
  return false;
}

std::optional<std::string> serial_device_path(std::string_view text) {
  if (auto device = linux_device_for_port(text)) return device;
  if (is_accepted_device_path(text)) return std::string(text);
  return std::nullopt;
}

void set_port_device_override(std::string_view name, std::string_view device) {
  // Invalid input is ignored silently and leaves an earlier override for the name in place.
  if (!parse_port_name(name) || !is_accepted_device_path(device)) return;
  std::lock_guard lock(overrides_mutex);
  overrides()[std::string(name)] = std::string(device);
}

void clear_port_device_overrides() {
  std::lock_guard lock(overrides_mutex);
  overrides().clear();
}

}  // namespace cvl
