// What the hardware scan asks of the operating system, as plain rows: the
// USB devices attached, the installed printers and printer ports, and whether
// a printer of a given name exists. The scan's rules (catalogue matching,
// virtual printers, connection types, defaults) live with the scan; a probe
// only lists. Every listing answers an empty list when its query fails.
//
// Two implementations, chosen by current_platform(): the Windows one runs
// WMI/PnP/printer cmdlets through the hidden PowerShell runner; the Linux one
// reads sysfs and asks CUPS.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvl {

// Ids as the system reports them (case as found).
struct UsbIdPair {
  std::string vendor_id;
  std::string product_id;
};

// An installed printer queue. Absent fields were missing or not text.
struct PrinterRow {
  std::optional<std::string> name;
  std::optional<std::string> driver_name;
  // A port name in the forms the scan reads: "USB001", "COM3", "IP_10.0.0.5",
  // or a CUPS device URI ("usb://...", network URIs given as "IP_" + URI).
  std::optional<std::string> port_name;
};

// A USB or COM printer port.
struct PrinterPortRow {
  std::string name;
  std::optional<std::string> description;
};

// A plug-and-play printer device.
struct PnpPrinterRow {
  std::optional<std::string> friendly_name;
  std::optional<std::string> instance_id;
};

class HardwareProbe {
 public:
  virtual ~HardwareProbe() = default;

  // Attached USB devices by id.
  virtual std::vector<UsbIdPair> usb_devices() = 0;
  // Queries the scan makes whose answers add no devices (kept for parity
  // with what the scan has always asked).
  virtual void list_serial_ports() {}
  virtual void list_bluetooth_devices() {}
  // Installed printer queues; nullopt when the query failed, so the port
  // listing that depends on it is skipped too.
  virtual std::optional<std::vector<PrinterRow>> printers() = 0;
  // USB and COM printer ports.
  virtual std::vector<PrinterPortRow> printer_ports() = 0;
  // Plug-and-play printers.
  virtual std::vector<PnpPrinterRow> pnp_printers() = 0;
  // The system's own printer list (Win32_Printer on Windows).
  virtual std::vector<PrinterRow> system_printers() = 0;
  // True when a printer whose name contains `product_name` exists.
  virtual bool printer_installed(const std::string& product_name) = 0;
  // The serial ports that belong to the USB device with these ids (a
  // USB-serial terminal), never the other ports of the machine.
  virtual std::vector<std::string> serial_ports_of_usb_device(const std::string& vendor_id,
                                                              const std::string& product_id) = 0;
};

// Parses one line of the USB hub listing: the vendor id after the first
// "VID_" up to the next "&", five characters skipped, the product id up to
// the next backslash. nullopt when the line lacks any of those.
std::optional<UsbIdPair> parse_usb_hub_line(const std::string& line);

std::unique_ptr<HardwareProbe> make_windows_hardware_probe();
// `sysfs_usb_root` is /sys/bus/usb/devices on a real system.
std::unique_ptr<HardwareProbe> make_linux_hardware_probe(std::filesystem::path sysfs_usb_root = "/sys/bus/usb/devices");
// The implementation for current_platform().
std::unique_ptr<HardwareProbe> make_hardware_probe();

}  // namespace cvl
