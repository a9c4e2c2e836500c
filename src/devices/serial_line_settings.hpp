// The settings of one serial line and how they are derived: from the page's
// SerialConfig for an opened session, or fixed (9600 8N1) for the counter
// devices and the cash drawer. The termios mapping lives here as a pure
// function because a pseudo-terminal ignores data bits and parity, so only
// the mapping itself can show that they are applied.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>

#include "common/result.hpp"
#include "devices/hardware.hpp"

namespace cvl {

enum class SerialParity { none, even, odd };
enum class SerialFlowControl { none, software, hardware };

struct SerialLineSettings {
  std::uint32_t baud_rate = 9600;
  int data_bits = 8;  // 5 to 8
  int stop_bits = 1;  // 1 or 2
  SerialParity parity = SerialParity::none;
  SerialFlowControl flow_control = SerialFlowControl::none;
  // How long one read or write on the line may block.
  std::chrono::milliseconds timeout{1000};
};

// 9600 baud, 8 data bits, no parity, one stop bit, no flow control.
SerialLineSettings serial_8n1(std::uint32_t baud_rate, std::chrono::milliseconds timeout);

// Data bits 5, 6 or 7 are kept, anything else is 8; stop bits 2 is kept,
// anything else is 1; parity "even"/"odd" and flow control "software"/
// "hardware" are compared exactly (lower case), anything else is none; the
// time-out defaults to 1000 ms.
SerialLineSettings serial_line_settings(const hardware::SerialConfig& config);

// Puts the settings into a termios record as a raw line (no echo, no line
// editing, no translation). Fails with "unsupported baud rate N" for a rate
// the line discipline has no constant for.
Status configure_termios(const SerialLineSettings& settings, termios& t);

}  // namespace cvl
