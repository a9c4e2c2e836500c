// The hardware probe on Linux: USB devices from sysfs, printers from CUPS.
// Windows-only listings (plug-and-play and WMI printers) are empty here;
// CUPS queues already cover every printer the system has.
#include <algorithm>
#include <fstream>

#include "common/text.hpp"
#include "platform/cups_queries.hpp"
#include "platform/hardware_probe.hpp"

namespace cvl {

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be read gives an empty string, not an error.
std::string read_attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string value;
  std::getline(in, value);
  return std::string(trim_ascii(value));
}

bool is_network_scheme(std::string_view uri) {
  // Each entry includes its colon, so "ipp:" does not cover "ipps:" and both must be listed.
  for (std::string_view scheme : {"socket:", "ipp:", "ipps:", "lpd:", "http:", "https:", "dnssd:", "smb:"})
    if (starts_with(uri, scheme)) return true;
  return false;
}

// The port forms the scan's connection rule reads: usb URIs begin with
// "usb", serial ones are given a "COM" prefix, network ones an "IP_" prefix.
std::string scan_port_name(const std::string& uri) {
  // Cuts the 7 characters of "serial:", so "serial:/dev/ttyS0" becomes "COM:/dev/ttyS0".
  if (starts_with(uri, "serial:")) return "COM:" + uri.substr(7);
  if (is_network_scheme(uri)) return "IP_" + uri;
  return uri;
}

// The length test excludes the plain "tty" folder, which is a container and not a port.
bool is_tty_name(const std::string& name) { return starts_with(name, "tty") && name.size() > 3; }

// Keeps nothing but the sysfs root: every call reads the folders or asks CUPS again, so answers
// follow devices as they come and go. USB questions go through device_folders(), printer questions
// through the CUPS queries.
class LinuxHardwareProbe : public HardwareProbe {
 public:
  explicit LinuxHardwareProbe(fs::path root) : root_(std::move(root)) {}

  std::vector<UsbIdPair> usb_devices() override {
    std::vector<UsbIdPair> ids;
    for (const auto& device : device_folders()) {
      ids.push_back({read_attribute(device / "idVendor"), read_attribute(device / "idProduct")});
    }
    return ids;
  }

  std::optional<std::vector<PrinterRow>> printers() override {
    auto queues = cups_queues();
    // A failed query is passed on as nullopt and not as an empty list, because callers treat the
    // two differently.
    if (!queues) return std::nullopt;
    std::vector<PrinterRow> rows;
    // The description serves as the printer's name when there is one, else the queue name does.
    // The driver is left absent.
    for (const auto& q : *queues)
      rows.push_back({q.description.empty() ? q.name : q.description, std::nullopt, scan_port_name(q.device_uri)});
    return rows;
  }

  std::vector<PrinterPortRow> printer_ports() override {
    std::vector<PrinterPortRow> rows;
    // The whole device URI is the port name, and the make and model read from it are the
    // description.
    for (const auto& uri : cups_usb_device_uris()) {
      auto description = cups_usb_uri_description(uri);
      rows.push_back({uri, description.empty() ? std::nullopt : std::optional<std::string>(description)});
    }
    return rows;
  }

  std::vector<PnpPrinterRow> pnp_printers() override { return {}; }
  std::vector<PrinterRow> system_printers() override { return {}; }

  bool printer_installed(const std::string& product_name) override {
    auto queues = cups_queues();
    if (!queues) return false;
    // Queue names cannot hold every character, so they are searched for the converted name ("Model
    // X/2" as "Model_X_2"), while descriptions are searched for the name as given.
    std::string wanted = cups_queue_name(product_name);
    for (const auto& q : *queues)
      if (ascii_icontains(q.name, wanted) || ascii_icontains(q.description, product_name)) return true;
    return false;
  }

  std::vector<std::string> serial_ports_of_usb_device(const std::string& vendor_id,
                                                      const std::string& product_id) override {
    std::vector<std::string> ports;
    for (const auto& device : device_folders()) {
      // Compared without regard to case, since sysfs writes hexadecimal ids in lower case and the
      // caller's may be in upper case.
      if (!ascii_iequals(read_attribute(device / "idVendor"), vendor_id) ||
          !ascii_iequals(read_attribute(device / "idProduct"), product_id))
        continue;
      // With an error code, a folder that cannot be opened gives an empty loop and not an
      // exception, so a device unplugged before this point adds no ports.
      std::error_code ec;
      // Interfaces are the sub-folders "<device>:<config>.<interface>"; a
      // USB-serial driver puts ttyUSBn there, a modem-class one tty/ttyACMn.
      for (const auto& sub : fs::directory_iterator(device, ec)) {
        std::string name = sub.path().filename().string();
        // Skips the device's other sub-folders, which are not interfaces.
        if (name.find(':') == std::string::npos) continue;
        std::error_code inner;
        for (const auto& entry : fs::directory_iterator(sub.path(), inner)) {
          std::string child = entry.path().filename().string();
          // Handles the first layout: "1-2:1.0/ttyUSB0" gives "/dev/ttyUSB0". The folder named
          // just "tty" fails this test and is opened below, where "1-2:1.0/tty/ttyACM0" gives
          // "/dev/ttyACM0".
          if (is_tty_name(child)) ports.push_back("/dev/" + child);
          if (child == "tty") {
            std::error_code deeper;
            for (const auto& tty : fs::directory_iterator(entry.path(), deeper)) {
              std::string t = tty.path().filename().string();
              if (is_tty_name(t)) ports.push_back("/dev/" + t);
            }
          }
        }
      }
    }
    return ports;
  }

 private:
  // Device folders (those with ids; interface folders have none), by name.
  std::vector<fs::path> device_folders() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_, ec)) {
      // Both id files are required, so usb_devices() does not list folders that lack one of them.
      if (fs::exists(entry.path() / "idVendor") && fs::exists(entry.path() / "idProduct")) out.push_back(entry.path());
    }
    // Directory iteration has no defined order; sorting makes repeated scans list the same devices
    // in the same order.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Set once at construction, so a probe can be pointed at another folder tree with the same
  // layout.
  fs::path root_;
};

}  // namespace

std::unique_ptr<HardwareProbe> make_linux_hardware_probe(std::filesystem::path sysfs_usb_root) {
  return std::make_unique<LinuxHardwareProbe>(std::move(sysfs_usb_root));
}

}  // namespace cvl
