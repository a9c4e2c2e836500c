// The cash drawer hangs on the receipt printer's RJ11 socket and opens when
// the printer gets an ESC/POS drawer-kick. `open_cash_drawer` sends the kick
// to the port the page names, else to a port it finds: a USB serial adapter,
// a COM port, or the USB printer ports USB001 to USB008. One port is tried
// directly (its device file, then as a serial line) and then through the
// printer installed on it. Only real port devices are ever opened: port
// names through the port map, device paths the port map accepts, and then
// only character devices (ttys for a serial line); never a plain file.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

// Tried in this order, each as its own five-byte write: pin 2 and pin 5,
// with a 25 and then a 50 pulse.
inline const std::array<std::string, 4> kDrawerKickSequences = {
    std::string("\x1B\x70\x00\x19\xFA", 5), std::string("\x1B\x70\x01\x19\xFA", 5),
    std::string("\x1B\x70\x00\x32\xFA", 5), std::string("\x1B\x70\x01\x32\xFA", 5)};

struct SerialPortListing {
  std::string name;  // a port name ("COM5") where the port map knows the device, else its path
  bool usb = false;  // a USB serial adapter
};

// Where the drawer finds its ports; tests replace the parts.
struct CashDrawerPorts {
  // The device file of a port name ("COM3", "USB001"), or nothing.
  std::function<std::optional<std::string>(const std::string& port_name)> device_for_port;
  // The machine's serial ports, in the system's order.
  std::function<Result<std::vector<SerialPortListing>>()> serial_ports;

  // The port map and the system's serial port list.
  static CashDrawerPorts system();
};

// Kicks one port: its device, its serial line, then the printer installed on
// it. The error is the cause recorded for the last sequence.
Status kick_cash_drawer_on_port(const std::string& port, const CashDrawerPorts& ports);

// The command: the preferred port (`printerPort`, unless blank or
// "default"), else the automatic search.
Status open_cash_drawer(const std::optional<std::string>& printer_port, const CashDrawerPorts& ports);

}  // namespace cvl
