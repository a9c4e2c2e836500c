// Printers on Linux through CUPS: queues read through the CUPS reader, jobs
// and queues set up with lp and lpadmin from argument vectors in the C locale
// (their texts are read). CUPS_SERVER in the environment picks the server.
// Answers use the vocabulary documented in printer_system.hpp.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/process.hpp"
#include "common/text.hpp"
#include "platform/cups_queries.hpp"
#include "platform/port_map.hpp"
#include "platform/printer_port_device.hpp"
#include "platform/printer_system.hpp"

namespace cvl {

namespace {

// One CUPS queue as list_queues read it. The methods below look queues up by name or port in a
// list fetched afresh for that call, so nothing is cached between calls.
struct Queue {
  std::string name;
  std::string device_uri;
  std::string port;  // the Windows-style port name when the device maps to one, else the URI
  CupsQueue::State state = CupsQueue::State::unknown;
};

// Input, when given, goes to the command's standard input. The result is an error when the command
// could not be run to an end; a command that ran and failed still yields a value, so callers test
// the result first and exit_code second.
Result<ProcessOutput> run_cups(const std::vector<std::string>& argv, std::optional<std::string> input = {}) {
  ProcessOptions options;
  options.set_env["LC_ALL"] = "C";
  options.set_env["LANG"] = "C";
  options.timeout = std::chrono::seconds(30);
  options.input = std::move(input);
  return run_process(argv, options);
}

// failed() gives exit code 1 with the text in err, answer() gives exit code 0 with the text in
// out. Several methods below report a problem through answer(), so exit code 0 alone does not mean
// success; the marker text has to be read.
PrinterCommandOutput failed(std::string err) { return PrinterCommandOutput{1, "", std::move(err)}; }
PrinterCommandOutput answer(std::string out) { return PrinterCommandOutput{0, std::move(out), ""}; }

// Case is ignored and a word counts anywhere in the name: "Office-PDF" is lowered to "office-pdf",
// which contains "pdf", so it is virtual.
bool is_virtual_name(std::string_view name) {
  auto lower = ascii_lower(name);
  for (auto word : {"onenote", "pdf", "fax", "xps", "virtual"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

// "parallel:/dev/usb/lp0", "serial:/dev/ttyS2?baud=9600", "file:/dev/lp0"
// name the device file; the port map turns it back into a port name.
std::string port_of_device_uri(const std::string& uri) {
  for (std::string_view scheme : {"parallel:", "serial:", "file:"}) {
    if (!starts_with(uri, scheme)) continue;
    std::string path = uri.substr(scheme.size());
    if (starts_with(path, "//")) path.erase(0, 2);
    // "/dev/ttyS2?baud=9600" is cut to "/dev/ttyS2". Without a '?', find gives npos and substr
    // keeps the whole path.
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

// Options are queried per queue on each call, so list_printers asks for them only in the forms
// that show a driver.
std::string queue_option(const std::string& queue, const std::string& key) { return cups_queue_options(queue)[key]; }

// The match is exact, including case. The queue is returned as a copy, so it does not depend on
// the list staying alive.
std::optional<Queue> find_queue(const std::vector<Queue>& queues, const std::string& name) {
  for (const auto& q : queues)
    if (q.name == name) return q;
  return std::nullopt;
}

bool device_exists(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links, so a link to a device counts. Regular files, directories and
  // paths that cannot be examined do not.
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The CUPS device URI for a port name: parallel for printer-class and
// parallel devices, serial for serial lines.
std::optional<std::string> device_uri_for_port(const std::string& port) {
  auto parsed = parse_port_name(port);
  auto device = linux_device_for_port(port);
  // The name must parse, map to a device, and that device must be present now; otherwise there is
  // no URI. A serial port on /dev/ttyS2 gives "serial:/dev/ttyS2?baud=9600", which
  // port_of_device_uri can take apart again.
  if (!parsed || !device || !device_exists(*device)) return std::nullopt;
  if (parsed->kind == PortKind::com) return "serial:" + *device + "?baud=9600";
  return "parallel:" + *device;
}

class LinuxPrinterSystem final : public PrinterSystem {
 public:
  PrinterCommandOutput list_printers(PrinterListForm form) override {
    auto queues = list_queues(form == PrinterListForm::all_details);
    if (!queues) return failed(queues.error());
    json list = json::array();
    for (const auto& q : *queues) {
      json entry = json::object();
      if (form != PrinterListForm::ports_only) entry["Name"] = q.name;
      // Skipping here, before the driver lookup, saves an options query for a queue that will not
      // be listed.
      if (form == PrinterListForm::physical_with_driver && is_virtual_name(q.name)) continue;
      entry["PortName"] = q.port;
      if (form == PrinterListForm::all_details) entry["PrinterStatus"] = cups_state_name(q.state);
      if (form == PrinterListForm::physical_with_driver || form == PrinterListForm::all_details)
        entry["DriverName"] = queue_option(q.name, "printer-make-and-model");
      list.push_back(std::move(entry));
    }
    // With no queue left to show, the answer is empty text rather than "[]".
    if (list.empty()) return answer("");
    bool compact = form == PrinterListForm::name_and_port_compressed || form == PrinterListForm::physical_with_driver;
    // An indent of -1 puts the JSON on a single line; 2 spreads it over indented lines.
    return answer(list.dump(compact ? -1 : 2) + "\n");
  }

  PrinterCommandOutput send_raw(const std::string& printer, const std::string& bytes, RawJobForm form) override {
    // Receipts are refused by name before CUPS is asked for anything; test prints may go to
    // virtual queues.
    if (form == RawJobForm::receipt && is_virtual_name(printer))
      return PrinterCommandOutput{
          1, "ERROR: Virtual printer detected: " + printer + ". Please select a physical printer.\n", ""};
    auto queues = list_queues();
    if (!queues) return answer("ERROR: " + queues.error() + "\n");
    auto queue = find_queue(*queues, printer);
    if (!queue) return PrinterCommandOutput{1, "ERROR: Printer not found: " + printer + "\n", ""};
    if (form == RawJobForm::receipt) {
      // The port is the full device URI when no port name maps to it, so a queue on "cups-pdf:/"
      // is caught here by "pdf" even if its name gives nothing away.
      auto lower = ascii_lower(queue->port);
      if (lower == "nul:" || lower.find("onenote") != std::string::npos || lower.find("pdf") != std::string::npos ||
          lower.find("fax") != std::string::npos)
        return PrinterCommandOutput{
            1, "ERROR: Virtual printer port detected: " + queue->port + ". Please select a physical printer.\n", ""};
    }
    const char* title = form == RawJobForm::receipt ? "Corvella Receipt" : "Corvella Test Print";
    // No file is named, so lp reads the job from standard input. The raw option keeps CUPS filters
    // from altering the printer's control bytes.
    auto r = run_cups({"lp", "-d", printer, "-o", "raw", "-t", title}, bytes);
    if (!r) return answer("ERROR: " + r.error() + "\n");
    if (r->exit_code != 0) {
      auto err = std::string(trim_ascii(utf8_lossy(r->err)));
      // The queue can vanish between the listing and lp. This text match depends on the C locale
      // set in run_cups.
      if (err.find("does not exist") != std::string::npos) return answer("ERROR: Printer not found: " + printer + "\n");
      return answer("ERROR: " + err + "\n");
    }
    if (form == RawJobForm::test) return answer("SUCCESS\n");
    // The count is the size of the data handed to lp, which queues the job; it does not confirm
    // that paper was printed.
    return answer("SUCCESS: Written " + std::to_string(bytes.size()) + " bytes\n");
  }

  // Ports carry no description of their own here.
  PrinterCommandOutput port_description(const std::string&) override { return failed(""); }

  PrinterCommandOutput add_printer(const std::string& printer, const std::string& port) override {
    auto uri = device_uri_for_port(port);
    if (!uri) return answer("NO_PORT\n");
    return add_queue(printer, *uri, "SUCCESS_ADDED");
  }

  PrinterCommandOutput add_printer_with_fallback_driver(const std::string& printer, const std::string& port) override {
    auto uri = device_uri_for_port(port);
    if (!uri) return answer("FAILED_FALLBACK\n");
    auto out = add_queue(printer, *uri, "SUCCESS_ADDED_FALLBACK");
    // SUCCESS_EXISTS and SUCCESS_ADDED_FALLBACK pass unchanged. ADD_FAILED, or the empty text left
    // when lpadmin could not be run, becomes FAILED_FALLBACK, while the exit code and err stay as
    // they were.
    if (out.out.find("SUCCESS") == std::string::npos) out.out = "FAILED_FALLBACK\n";
    return out;
  }

  PrinterCommandOutput verify_printer(const std::string& printer) override {
    auto queues = list_queues();
    // Looks for the converted name, since that is what add_queue creates. A failed listing also
    // answers NOT_YET_VISIBLE.
    bool found = queues && find_queue(*queues, cups_queue_name(printer));
    return answer(found ? "VERIFIED\n" : "NOT_YET_VISIBLE\n");
  }

  PrinterCommandOutput list_drivers() override {
    auto models = cups_models();
    if (!models) return failed("lpinfo failed");
    json list = json::array();
    for (const auto& model : *models) list.push_back(json{{"Name", model}});
    return answer(list.dump(2) + "\n");
  }

  PrinterCommandOutput list_ports() override {
    json list = json::array();
    for (auto kind : {std::string("USB"), std::string("LPT"), std::string("COM")}) {
      for (unsigned n = 1; n <= 10; ++n) {
        std::string digits = std::to_string(n);
        // USB numbers are padded to three digits: 1 becomes "001" and 10 becomes "010". LPT and
        // COM numbers stay as they are. With n at most 10 the subtraction cannot go below zero.
        if (kind == "USB") digits.insert(0, 3 - digits.size(), '0');
        std::string name = kind + digits;
        auto device = linux_device_for_port(name);
        if (device && device_exists(*device)) list.push_back(json{{"Name", name}, {"Description", *device}});
      }
    }
    return answer(list.dump(2) + "\n");
  }

  // A port exists when its device does; there is nothing to create.
  PrinterCommandOutput add_port(const std::string& port) override {
    return answer(device_uri_for_port(port) ? "PORT_EXISTS\n" : "PORT_ADD_FAILED\n");
  }

  PrinterCommandOutput physical_printer_on_port(const std::string& port) override {
    auto queues = list_queues();
    if (!queues) return failed(queues.error());
    // The first match in list order wins, and a virtual queue on the same port is passed over.
    for (const auto& q : *queues)
      if (q.port == port && !is_virtual_name(q.name)) return answer(q.name + "\n");
    return answer("");
  }

  PrinterCommandOutput printer_named(const std::string& printer) override {
    auto queues = list_queues();
    if (!queues) return failed(queues.error());
    // The name as given takes precedence over its converted form, and the answer is whichever one
    // exists as a queue.
    for (const auto& name : {printer, cups_queue_name(printer)})
      if (find_queue(*queues, name)) return answer(name + "\n");
    return answer("");
  }

  PrinterCommandOutput printer_status(const std::string& printer, const std::string& port) override {
    auto queues = list_queues(true);
    if (!queues) return answer("ERROR: " + queues.error() + "\n");
    auto queue = find_queue(*queues, printer);
    // The port is a fallback for when no queue has the given name; the first queue on it then
    // stands in.
    if (!queue)
      for (const auto& q : *queues)
        if (q.port == port) {
          queue = q;
          break;
        }
    if (!queue) return answer("NOT_FOUND\n");
    // The driver counts as present when the queue reports a non-empty make and model.
    bool driver_ok = !queue_option(queue->name, "printer-make-and-model").empty();
    return answer("STATUS: " + cups_state_name(queue->state) + ", DRIVER_OK: " + (driver_ok ? "True" : "False") + "\n");
  }

  // Bluetooth serial links appear as /dev/rfcomm0 and up once bound.
  PrinterCommandOutput send_bluetooth(const std::string& bytes) override {
    for (int n = 0; n < 10; ++n) {
      std::string device = "/dev/rfcomm" + std::to_string(n);
      if (!device_exists(device)) continue;
      auto outcome = write_to_device_file(device, bytes);
      // The first device present decides the outcome: if writing to it fails, later rfcomm numbers
      // are not tried.
      if (!outcome.ok()) return failed(outcome.reason);
      return answer("Bluetooth print successful\n");
    }
    return answer("No Bluetooth COM port found\n");
  }

 private:
  PrinterCommandOutput add_queue(const std::string& printer, const std::string& uri, const char* added_marker) {
    std::string queue = cups_queue_name(printer);
    auto queues = list_queues();
    // This check comes first because lpadmin -p on an existing name would modify that queue
    // instead of adding one. If the listing fails, lpadmin runs anyway.
    if (queues && find_queue(*queues, queue)) return answer("SUCCESS_EXISTS\n");
    // -E has to follow -p, where it enables the queue and lets it accept jobs; ahead of -p,
    // lpadmin reads it as a request for encryption.
    auto r = run_cups({"lpadmin", "-p", queue, "-E", "-v", uri, "-m", "raw"});
    if (!r) return failed(r.error());
    // A refusal by lpadmin keeps exit code 0 and is told by the marker, with lpadmin's own message
    // in err.
    if (r->exit_code != 0) return PrinterCommandOutput{0, "ADD_FAILED\n", utf8_lossy(r->err)};
    return PrinterCommandOutput{0, std::string(added_marker) + "\n", utf8_lossy(r->err)};
  }
};

}  // namespace

std::unique_ptr<PrinterSystem> make_linux_printer_system() { return std::make_unique<LinuxPrinterSystem>(); }

}  // namespace cvl
