/*
 * Derives line settings and translates them into a termios record. serial_line_settings replaces
 * values it does not know with defaults instead of failing, but passes the baud rate on unchecked;
 * configure_termios is where an unsupported rate is refused. Nothing here touches a device:
 * SerialLine::open reads the record beforehand and writes it back afterwards.
 */
#include "devices/serial_line_settings.hpp"

#include <array>
#include <utility>

namespace cvl {

// Sets only the rate and the time-out; the 8N1 part comes from the defaults of SerialLineSettings.
SerialLineSettings serial_8n1(std::uint32_t baud_rate, std::chrono::milliseconds timeout) {
  SerialLineSettings s;
  s.baud_rate = baud_rate;
  s.timeout = timeout;
  return s;
}

SerialLineSettings serial_line_settings(const hardware::SerialConfig& config) {
  SerialLineSettings s;
  s.baud_rate = config.baud_rate;
  int data_bits = config.data_bits ? *config.data_bits : 8;
  s.data_bits = (data_bits >= 5 && data_bits <= 7) ? data_bits : 8;
  s.stop_bits = (config.stop_bits && *config.stop_bits == 2) ? 2 : 1;
  // An empty optional equals no text, so a missing parity, like an unknown one, keeps the default
  // of none.
  if (config.parity == "even")
    s.parity = SerialParity::even;
  else if (config.parity == "odd")
    s.parity = SerialParity::odd;
  if (config.flow_control == "software")
    s.flow_control = SerialFlowControl::software;
  else if (config.flow_control == "hardware")
    s.flow_control = SerialFlowControl::hardware;
  // Clamp to what a wait can express; a day is longer than any device answer.
  constexpr std::uint64_t kMaxTimeoutMs = 24ull * 60 * 60 * 1000;
  std::uint64_t ms = config.timeout_ms ? *config.timeout_ms : 1000;
  // The clamp comes before the conversion, so a huge unsigned value cannot overflow the signed
  // duration: 172800000 ms becomes 86400000. An explicit 0 stays 0, and a write then gives up as
  // soon as the driver's buffer is full.
  s.timeout = std::chrono::milliseconds(ms > kMaxTimeoutMs ? kMaxTimeoutMs : ms);
  return s;
}

namespace {

// termios takes its B constants rather than plain numbers, so only the listed rates can be set.
// For any other rate `out` is left unwritten, and the caller must not use it.
bool speed_constant(std::uint32_t baud, speed_t* out) {
  static constexpr std::array<std::pair<std::uint32_t, speed_t>, 30> kSpeeds{{
      {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
      {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
      {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
      {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
      {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
  }};
  for (const auto& [rate, constant] : kSpeeds) {
    if (rate == baud) {
      *out = constant;
      return true;
    }
  }
  return false;
}

}  // namespace

Status configure_termios(const SerialLineSettings& settings, termios& t) {
  speed_t speed;
  // Checked before anything is changed, so a refused rate leaves `t` as it was.
  if (!speed_constant(settings.baud_rate, &speed))
    return error("unsupported baud rate " + std::to_string(settings.baud_rate));
  // Has to come first: cfmakeraw itself selects 8 data bits and turns parity off, which would undo
  // the choices made below.
  cfmakeraw(&t);
  // CLOCAL ignores the modem's carrier line, so a device that does not drive it still works; CREAD
  // turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // Clears what an earlier user of the tty left set. CSIZE is a multi-bit field, so its old value
  // must go before a new size is or-ed in.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  switch (settings.data_bits) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
  if (settings.parity != SerialParity::none) t.c_cflag |= PARENB;
  // PARODD only chooses the kind of parity; PARENB above is what turns it on.
  if (settings.parity == SerialParity::odd) t.c_cflag |= PARODD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
  // Input parity is checked only when the line carries a parity bit.
  if (settings.parity != SerialParity::none) t.c_iflag |= INPCK;
  if (settings.flow_control == SerialFlowControl::software) t.c_iflag |= IXON | IXOFF;
  if (settings.flow_control == SerialFlowControl::hardware) t.c_cflag |= CRTSCTS;
  // Reads never block inside the driver: every wait is a poll with a deadline.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return ok_status();
}

}  // namespace cvl
