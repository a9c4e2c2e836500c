/*
 * Makes a device usable in one of two ways and reports the result as a status or as display lines.
 * With a printer platform at hand, a USB printer is added as a system printer: first with the raw
 * driver, then with the fallback driver if no raw one exists, and a printer reported as added must
 * pass a check. Everything else goes to the catalogue path, which runs the script the catalogue
 * names for the device ids, or succeeds when there is none. Provisioning can itself end in the
 * catalogue path for certain ports. All work runs on the calling thread, including the pause and
 * the script.
 */
#include "drivers/driver_installer.hpp"

#include <thread>

#include "common/app_paths.hpp"
#include "common/log.hpp"
#include "common/process.hpp"
#include "common/text.hpp"
#include "drivers/driver_catalogue.hpp"

namespace cvl::drivers {

namespace {

// Trimming comes first, so that leading line breaks do not yield an empty line: "\nAccess
// denied\r\nmore" gives "Access denied". Without a line break, find_first_of returns npos and the
// whole text is kept.
std::string first_line(std::string_view text) {
  auto trimmed = trim_ascii(text);
  return std::string(trimmed.substr(0, trimmed.find_first_of("\r\n")));
}

// A printer that the provisioning reported as added must now exist.
Status check_printer(const std::string& name, const InstallEnvironment& env) {
  // Blocks the caller for `settle` (two seconds by default), giving the new printer time to show
  // up before it is looked for.
  std::this_thread::sleep_for(env.settle);
  auto check = env.printers->verify_printer(name, PrinterSetup::driver_install);
  log_err("[DEBUG] install_driver verification: " + std::string(trim_ascii(check.output)));
  if (check.kind != ProvisioningOutcome::Kind::exists)
    return error("Printer " + name + " was not found after provisioning");
  return ok_status();
}

// The catalogue's script for this device; the caller's own driver record may
// only repeat it.
Result<std::optional<std::string>> catalogue_script(const DeviceInfo& device, const DriverCatalogue& catalogue) {
  // The caller must have checked that device.driver_info is set, since it is dereferenced below
  // without a test.
  const DeviceInfo* known = find_catalogue_device(catalogue, device.vendor_id, device.product_id);
  std::optional<std::string> script;
  if (known != nullptr && known->driver_info) script = known->driver_info->installation_script;
  const auto& asked = device.driver_info->installation_script;
  // Compares optionals: if the catalogue has no script, whatever script the caller names is
  // refused. A caller that names none passes, and the catalogue's script is still the one
  // returned.
  if (asked && asked != script) return error("Installation script is not in the driver catalogue: " + *asked);
  return script;
}

Status run_catalogue_driver(const DeviceInfo& device, const DriverCatalogue& catalogue, const InstallEnvironment& env) {
  if (!device.driver_info) {
    // A USB printer without a driver record counts as usable. This is reached when there is no
    // printer platform, or from provision_usb_printer.
    if (device.device_type == "printer" && device.connection_type == "usb") return ok_status();
    return error("No driver information available");
  }
  CVL_TRY(script, catalogue_script(device, catalogue));
  // Nothing to install for hidapi, serial or bluetooth devices.
  if (!script) return ok_status();
  auto path = env.scripts_folder / *script;
  auto out = run_process({"sh", path.string()});
  // A process that could not be run and a script that ended with a non-zero code are reported
  // apart; only the second has error output to quote.
  if (!out) return error("Failed to run installation script: " + out.error());
  if (out->exit_code != 0) return error("Installation failed: " + utf8_lossy(out->err));
  return ok_status();
}

// Tries the steps in a fixed order and returns at the first that settles the matter. Requires
// env.printers to be set, which install_driver checks. The product name doubles as the name of the
// system printer.
Status provision_usb_printer(const DeviceInfo& device, const DriverCatalogue& catalogue,
                             const InstallEnvironment& env) {
  const std::string& name = device.product_name;
  std::string port = env.printers->find_usb_port(name);
  if (port.empty()) return error("No USB printer port found for " + name);
  auto run = env.printers->add_printer(name, port, PrinterDriverChoice::raw, PrinterSetup::driver_install);
  log_err("[DEBUG] install_driver stdout: " + run.output);
  log_err("[DEBUG] install_driver stderr: " + run.errors);
  log_err("[DEBUG] install_driver exit code: " + std::to_string(run.exit_code));
  if (run.done()) return check_printer(name, env);
  // Only a missing raw driver leads to the second attempt; other failures would not be helped by
  // another driver. If the fallback fails too, the script is not tried.
  if (run.kind == ProvisioningOutcome::Kind::no_driver) {
    log_err("[DEBUG] No Generic/Text/Raw driver found, trying Microsoft Software Printer Driver...");
    auto fallback = env.printers->add_printer(name, port, PrinterDriverChoice::fallback, PrinterSetup::driver_install);
    log_err("[DEBUG] Fallback driver attempt: " + std::string(trim_ascii(fallback.output)));
    if (fallback.done()) return check_printer(name, env);
    return error("Failed to add printer " + name);
  }
  // The script is a last resort for a failed run on a port whose name does not start with
  // upper-case "USB". The test is case-sensitive: a failure on "USB001" is reported as an error,
  // while a port starting with "usb" goes on to the script.
  if (run.exit_code != 0 && !starts_with(port, "USB")) return run_catalogue_driver(device, catalogue, env);
  std::string cause = first_line(run.errors);
  return error("Printer provisioning failed for " + name + (cause.empty() ? "" : ": " + cause));
}

}  // namespace

std::filesystem::path installation_scripts_folder() {
  auto exe = executable_path();
  // With no known program path the folder is relative, and so depends on the current working
  // directory.
  if (exe.empty()) return "resources";
  return exe.parent_path() / "resources";
}

Status install_driver(const DeviceInfo& device, const DriverCatalogue& catalogue, const InstallEnvironment& env) {
  if (device.device_type == "printer" && device.connection_type == "usb" && env.printers != nullptr)
    return provision_usb_printer(device, catalogue, env);
  return run_catalogue_driver(device, catalogue, env);
}

// Adds exactly one line per device, in input order. A failed installation becomes a line of text
// and the loop goes on, so one bad device does not stop the others.
std::vector<std::string> install_all_drivers(const std::vector<DeviceInfo>& devices, const DriverCatalogue& catalogue,
                                             const InstallEnvironment& env) {
  std::vector<std::string> lines;
  for (const auto& d : devices) {
    std::string name = d.vendor_name + " " + d.product_name;
    switch (d.driver_status.kind) {
      case DriverStatus::Kind::installed:
        lines.push_back("✅ Driver already installed for " + name);
        break;
      case DriverStatus::Kind::available:
      // An update is the same operation as a first installation.
      case DriverStatus::Kind::needs_update: {
        auto installed = install_driver(d, catalogue, env);
        lines.push_back(installed ? "✅ Driver installed for " + name
                                  : "❌ Failed to install driver for " + name + ": " + installed.error());
        break;
      }
      case DriverStatus::Kind::error:
        lines.push_back("❌ Driver error for " + name + ": " + d.driver_status.error_text);
        break;
      case DriverStatus::Kind::not_available:
      case DriverStatus::Kind::installing:
        lines.push_back("⚠️  No driver available for " + name);
        break;
    }
  }
  return lines;
}

}  // namespace cvl::drivers
