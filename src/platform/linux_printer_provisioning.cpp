// Printer provisioning through CUPS: the USB printer's device URI from
// lpinfo, a raw queue (or a text-only one as the fallback) added with
// lpadmin, and the queue checked with lpstat. The queue is named after the
// printer with the characters CUPS refuses replaced; the printer's own name
// is its description.
#include "common/log.hpp"
#include "common/process.hpp"
#include "common/text.hpp"
#include "platform/cups_queries.hpp"
#include "platform/printer_provisioning.hpp"

namespace cvl {

namespace {

ProvisioningRun lpadmin(const std::string& queue, const std::string& uri, const std::string& description,
                        const std::string& model) {
  ProcessOptions options;
  options.set_env["LC_ALL"] = "C";
  options.timeout = std::chrono::seconds(60);
  auto out = run_process({"lpadmin", "-p", queue, "-E", "-v", uri, "-D", description, "-m", model}, options);
  if (!out) return {1, "", out.error()};
  return {static_cast<std::uint32_t>(out->exit_code < 0 ? 1 : out->exit_code), utf8_lossy(out->out),
          utf8_lossy(out->err)};
}

class LinuxPrinterProvisioning : public PrinterProvisioning {
 public:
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

  ProvisioningRun add_printer(const std::string& port, const std::string& name) override {
    std::string queue = cups_queue_name(name);
    if (cups_queue_uri(queue)) return {0, "Printer already exists\n", ""};
    auto run = lpadmin(queue, port, name, "raw");
    run.out += run.exit_code == 0 ? "Printer added successfully\n" : "No suitable driver found\n";
    return run;
  }

  ProvisioningRun add_printer_with_fallback_driver(const std::string& port, const std::string& name) override {
    std::string queue = cups_queue_name(name);
    if (cups_queue_uri(queue)) return {0, "Printer already exists\n", ""};
    auto run = lpadmin(queue, port, name, "drv:///cupsfilters.drv/textonly.ppd");
    run.out += run.exit_code == 0 ? "Printer added with fallback driver\n" : "Failed to add printer\n";
    return run;
  }

  ProvisioningRun verify_printer(const std::string& name) override {
    std::string queue = cups_queue_name(name);
    auto uri = cups_queue_uri(queue);
    if (!uri) return {0, "NOT_FOUND\n", ""};
    return {0, "VERIFIED: " + queue + " on port " + *uri + "\n", ""};
  }
};

}  // namespace

std::unique_ptr<PrinterProvisioning> make_linux_printer_provisioning() {
  return std::make_unique<LinuxPrinterProvisioning>();
}

}  // namespace cvl
