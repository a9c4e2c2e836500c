// Printers on Linux through CUPS: queues read through the CUPS reader; jobs
// sent with lp and queues set up with lpadmin, from argument vectors in the C
// locale (their texts are read). CUPS_SERVER in the environment picks the
// server. A queue is named after its printer with the characters CUPS
// refuses replaced.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/log.hpp"
#include "common/process.hpp"
#include "common/text.hpp"
#include "platform/cups_queries.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_platform.hpp"
#include "platform/printer_port_device.hpp"

namespace cvl {

namespace {

struct Queue {
  std::string name;
  std::string device_uri;
  std::string port;  // the Windows-style port name when the device maps to one, else the URI
  CupsQueue::State state = CupsQueue::State::unknown;
};

Result<ProcessOutput> run_cups(const std::vector<std::string>& argv, std::optional<std::string> input = {},
                               std::chrono::seconds timeout = std::chrono::seconds(30)) {
  ProcessOptions options;
  options.set_env["LC_ALL"] = "C";
  options.set_env["LANG"] = "C";
  options.timeout = timeout;
  options.input = std::move(input);
  return run_process(argv, options);
}

// "parallel:/dev/usb/lp0", "serial:/dev/ttyS2?baud=9600", "file:/dev/lp0"
// name the device file; the port map turns it back into a port name.
std::string port_of_device_uri(const std::string& uri) {
  for (std::string_view scheme : {"parallel:", "serial:", "file:"}) {
    if (!starts_with(uri, scheme)) continue;
    std::string path = uri.substr(scheme.size());
    if (starts_with(path, "//")) path.erase(0, 2);
    path = path.substr(0, path.find('?'));
    if (auto port = port_for_linux_device(path)) return *port;
  }
  return uri;
}

// No queue at all is an empty list, not a failure.
Result<std::vector<Queue>> list_queues(bool states = false) {
  auto list = cups_queue_list(states);
  if (list.failure && !list.failure->no_destinations()) return error(list.failure->reason);
  std::vector<Queue> queues;
  for (const auto& q : list.queues) queues.push_back({q.name, q.device_uri, port_of_device_uri(q.device_uri), q.state});
  return queues;
}

std::string make_and_model(const std::string& queue) { return cups_queue_options(queue)["printer-make-and-model"]; }

std::optional<Queue> find_queue(const std::vector<Queue>& queues, const std::string& name) {
  for (const auto& q : queues)
    if (q.name == name) return q;
  return std::nullopt;
}

bool device_exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The CUPS device URI for a port name: parallel for printer-class and
// parallel devices, serial for serial lines.
std::optional<std::string> device_uri_for_port(const std::string& port) {
  auto parsed = parse_port_name(port);
  auto device = linux_device_for_port(port);
  if (!parsed || !device || !device_exists(*device)) return std::nullopt;
  if (parsed->kind == PortKind::com) return "serial:" + *device + "?baud=9600";
  return "parallel:" + *device;
}

ProvisioningOutcome outcome(ProvisioningOutcome::Kind kind, std::string output = {}) {
  return ProvisioningOutcome{kind, 0, std::move(output), ""};
}

// lpadmin adding a queue; `added` when it succeeded, `failed` otherwise.
ProvisioningOutcome lpadmin(std::vector<std::string> argv, std::chrono::seconds timeout) {
  auto r = run_cups(argv, std::nullopt, timeout);
  if (!r) return ProvisioningOutcome{ProvisioningOutcome::Kind::failed, 1, "", r.error()};
  int code = r->exit_code < 0 ? 1 : r->exit_code;
  auto kind = code == 0 ? ProvisioningOutcome::Kind::added : ProvisioningOutcome::Kind::failed;
  return ProvisioningOutcome{kind, code, utf8_lossy(r->out), utf8_lossy(r->err)};
}

class LinuxPrinterPlatform final : public PrinterPlatform {
 public:
  PrinterListing list_printers(PrinterListForm form) override {
    PrinterListing listing;
    auto queues = list_queues(form == PrinterListForm::all_details);
    if (!queues) {
      listing.state = PrinterListing::State::failed;
      listing.problem = queues.error();
      return listing;
    }
    bool with_driver = form == PrinterListForm::physical_with_driver || form == PrinterListForm::all_details;
    for (const auto& q : *queues) {
      InstalledPrinter p;
      p.name = q.name;
      p.port = q.port;
      if (with_driver) p.driver = make_and_model(q.name);
      if (form == PrinterListForm::all_details) p.status = cups_state_name(q.state);
      listing.printers.push_back(std::move(p));
    }
    return listing;
  }

  RawJobOutcome send_raw(const std::string& printer, const std::string& bytes, RawJobForm form,
                         const VirtualPrinterRule& rule) override {
    bool receipt = form == RawJobForm::receipt;
    if (receipt && rule.name != nullptr && rule.name(printer))
      return {RawJobOutcome::Kind::failed,
              "Virtual printer detected: " + printer + ". Please select a physical printer."};
    auto queues = list_queues();
    if (!queues) return {RawJobOutcome::Kind::failed, queues.error()};
    auto queue = find_queue(*queues, printer);
    if (!queue) return {RawJobOutcome::Kind::printer_not_found, "Printer not found: " + printer};
    if (receipt && rule.port != nullptr && rule.port(queue->port))
      return {RawJobOutcome::Kind::failed,
              "Virtual printer port detected: " + queue->port + ". Please select a physical printer."};
    const char* title = receipt ? "Corvella Receipt" : "Corvella Test Print";
    auto r = run_cups({"lp", "-d", printer, "-o", "raw", "-t", title}, bytes);
    if (!r) return {RawJobOutcome::Kind::failed, r.error()};
    if (r->exit_code != 0) {
      auto err = std::string(trim_ascii(utf8_lossy(r->err)));
      if (err.find("does not exist") != std::string::npos)
        return {RawJobOutcome::Kind::printer_not_found, "Printer not found: " + printer};
      return {RawJobOutcome::Kind::failed, err};
    }
    return {RawJobOutcome::Kind::printed, ""};
  }

  // Bluetooth serial links appear as /dev/rfcomm0 and up once bound.
  RawJobOutcome send_bluetooth(const std::string& bytes) override {
    for (int n = 0; n < 10; ++n) {
      std::string device = "/dev/rfcomm" + std::to_string(n);
      if (!device_exists(device)) continue;
      auto written = write_to_device_file(device, bytes);
      if (!written.ok()) return {RawJobOutcome::Kind::failed, written.reason};
      return {RawJobOutcome::Kind::printed, ""};
    }
    return {RawJobOutcome::Kind::no_device, ""};
  }

  // Ports carry no description of their own here. A queue's own name serves
  // as a port too (receipts print to the queue named as their port), and
  // such a port is described by that name, so that the test page takes the
  // queue itself as the port's printer.
  std::optional<std::string> port_description(const std::string& port) override {
    if (auto queues = list_queues(); queues && find_queue(*queues, port)) return port;
    return std::nullopt;
  }

  // The device URI of the attached USB printer whose make and model match
  // the name, else of the first one.
  std::string find_usb_port(const std::string& name) override {
    auto uris = cups_usb_device_uris();
    for (const auto& uri : uris) {
      std::string description = cups_usb_uri_description(uri);
      if (!description.empty() && (ascii_icontains(name, description) || ascii_icontains(description, name))) {
        log_err("[DEBUG] Found port by description: " + uri);
        return uri;
      }
    }
    if (uris.empty()) return {};
    log_err("[DEBUG] Found USB port: " + uris.front());
    return uris.front();
  }

  // A port exists when its device does; there is nothing to create.
  ProvisioningOutcome add_port(const std::string& port) override {
    return outcome(device_uri_for_port(port) ? ProvisioningOutcome::Kind::exists : ProvisioningOutcome::Kind::failed);
  }

  // The test page's port is a port name whose device becomes the queue's;
  // the installer's is the device URI itself, and its queue is described by
  // the printer's name. A failed raw queue of the installer's leaves the
  // text-only fallback to try.
  ProvisioningOutcome add_printer(const std::string& printer, const std::string& port, PrinterDriverChoice driver,
                                  PrinterSetup setup) override {
    std::string queue = cups_queue_name(printer);
    bool raw = driver == PrinterDriverChoice::raw;
    if (setup == PrinterSetup::test_page) {
      auto queues = list_queues();
      const bool has_queue = queues && find_queue(*queues, queue);
      // The port is itself a queue, and the printer asked for is that queue.
      if (has_queue && queue == port) return outcome(ProvisioningOutcome::Kind::exists, queue);
      auto uri = device_uri_for_port(port);
      if (!uri) return outcome(raw ? ProvisioningOutcome::Kind::no_port : ProvisioningOutcome::Kind::failed);
      if (has_queue) return outcome(ProvisioningOutcome::Kind::exists);
      return lpadmin({"lpadmin", "-p", queue, "-E", "-v", *uri, "-m", "raw"}, std::chrono::seconds(30));
    }
    if (cups_queue_uri(queue)) return outcome(ProvisioningOutcome::Kind::exists);
    std::string model = raw ? "raw" : "drv:///cupsfilters.drv/textonly.ppd";
    auto added =
        lpadmin({"lpadmin", "-p", queue, "-E", "-v", port, "-D", printer, "-m", model}, std::chrono::seconds(60));
    if (raw && added.kind == ProvisioningOutcome::Kind::failed) added.kind = ProvisioningOutcome::Kind::no_driver;
    return added;
  }

  ProvisioningOutcome verify_printer(const std::string& printer, PrinterSetup) override {
    std::string queue = cups_queue_name(printer);
    auto uri = cups_queue_uri(queue);
    if (!uri) return outcome(ProvisioningOutcome::Kind::not_found);
    return outcome(ProvisioningOutcome::Kind::exists, queue + " on port " + *uri);
  }

  // The queues whose device is the port, then the queue named as the port.
  std::vector<std::string> printers_on_port(const std::string& port) override {
    std::vector<std::string> names;
    auto queues = list_queues();
    if (!queues) return names;
    for (const auto& q : *queues)
      if (q.port == port) names.push_back(q.name);
    if (find_queue(*queues, port) && std::find(names.begin(), names.end(), port) == names.end()) names.push_back(port);
    return names;
  }

  std::optional<std::string> printer_named(const std::string& printer) override {
    auto queues = list_queues();
    if (!queues) return std::nullopt;
    for (const auto& name : {printer, cups_queue_name(printer)})
      if (find_queue(*queues, name)) return name;
    return std::nullopt;
  }

  std::vector<std::string> list_drivers() override { return cups_models().value_or(std::vector<std::string>{}); }

  std::vector<std::string> list_ports() override {
    std::vector<std::string> ports;
    for (auto kind : {std::string("USB"), std::string("LPT"), std::string("COM")}) {
      for (unsigned n = 1; n <= 10; ++n) {
        std::string digits = std::to_string(n);
        if (kind == "USB") digits.insert(0, 3 - digits.size(), '0');
        std::string name = kind + digits;
        auto device = linux_device_for_port(name);
        if (device && device_exists(*device)) ports.push_back(name + " (" + *device + ")");
      }
    }
    return ports;
  }

  std::string printer_status_line(const std::string& printer, const std::string& port) override {
    auto queues = list_queues(true);
    if (!queues) return "ERROR: " + queues.error();
    auto queue = find_queue(*queues, printer);
    if (!queue)
      for (const auto& q : *queues)
        if (q.port == port) {
          queue = q;
          break;
        }
    if (!queue) return "NOT_FOUND";
    bool driver_ok = !make_and_model(queue->name).empty();
    return "STATUS: " + cups_state_name(queue->state) + ", DRIVER_OK: " + (driver_ok ? "True" : "False");
  }
};

}  // namespace

std::unique_ptr<PrinterPlatform> make_linux_printer_platform() { return std::make_unique<LinuxPrinterPlatform>(); }

}  // namespace cvl
