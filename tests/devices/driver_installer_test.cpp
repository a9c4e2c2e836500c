// Driver installation: the provisioning decisions against scripted answers,
// the Windows scripts against a fake pwsh, and catalogue scripts run by a
// fake or missing sh.
#include <gtest/gtest.h>

#include "devices/command_call.hpp"
#include "devices/fake_tools.hpp"
#include "drivers/driver_catalogue.hpp"
#include "drivers/driver_installer.hpp"
#include "platform/windows_printer_answers.hpp"

namespace cvl::drivers {
namespace {

using test::FakeTools;
using test::ScopedEnv;

// The installer's decisions fed with what the Windows set-up scripts print.
struct ScriptedPrinters : PrinterPlatform {
  // The default answers script a complete success. A test overwrites the ones it needs before it
  // calls the installer.
  std::string port = "USB001";
  // An answer holds the exit code, the standard output and the error output, in that order.
  PowerShellOutput add{0, "Printer added successfully", ""};
  PowerShellOutput fallback{0, "Printer added with fallback driver", ""};
  PowerShellOutput verify{0, "VERIFIED: x on port USB001", ""};
  std::vector<std::string> calls;

  // The device name plays no part. An empty port stands for a system on which no port was found.
  std::string find_usb_port(const std::string&) override { return port; }
  // Runs no script. The scripted output goes through the same reader that interprets real script
  // output, so the tests cover how texts and exit codes are understood as well as what the
  // installer decides. The driver choice selects which of the two scripted answers is read.
  ProvisioningOutcome add_printer(const std::string&, const std::string&, PrinterDriverChoice driver,
                                  PrinterSetup setup) override {
    bool raw = driver == PrinterDriverChoice::raw;
    calls.push_back(raw ? "add" : "fallback");
    return read_provisioning_answer(setup, raw ? ProvisioningStep::add_printer : ProvisioningStep::add_fallback_printer,
                                    raw ? add : fallback);
  }
  // As with adding, the output alone is scripted, and its meaning is left to the answer reader.
  ProvisioningOutcome verify_printer(const std::string&, PrinterSetup setup) override {
    calls.push_back("verify");
    return read_provisioning_answer(setup, ProvisioningStep::verify_printer, verify);
  }

  // Nothing else is asked of the system by the installer.
  PrinterListing list_printers(PrinterListForm) override { return {}; }
  RawJobOutcome send_raw(const std::string&, const std::string&, RawJobForm, const VirtualPrinterRule&) override {
    return {};
  }
  RawJobOutcome send_bluetooth(const std::string&) override { return {}; }
  std::optional<std::string> port_description(const std::string&) override { return std::nullopt; }
  ProvisioningOutcome add_port(const std::string&) override { return {}; }
  std::vector<std::string> printers_on_port(const std::string&) override { return {}; }
  std::optional<std::string> printer_named(const std::string&) override { return std::nullopt; }
  std::vector<std::string> list_drivers() override { return {}; }
  std::vector<std::string> list_ports() override { return {}; }
  std::string printer_status_line(const std::string&, const std::string&) override { return {}; }
};

// Carries no driver information, so an install of this device rests on printer provisioning unless
// a test adds some.
DeviceInfo usb_printer(std::string name = "TM-T20 Thermal Printer") {
  return DeviceInfo{"04B8",      "0202", "Epson", std::move(name), "printer", "usb", DriverStatus::available(),
                    std::nullopt};
}

TEST(DriverInstaller, PrinterProvisioningOutcomes) {
  // Answers left as {} belong to steps that the expected result does not rest on. A printer that
  // already exists counts as added, but it must still be verified like a new one. A missing driver
  // leads to the fallback driver, whose result is verified in turn. Empty output with exit code 0
  // is a failure, not a success. Of the error output just the first line is reported, so "more"
  // does not appear in the message.
  struct Case {
    PowerShellOutput add;
    PowerShellOutput fallback;
    PowerShellOutput verify;
    std::string port;
    std::string error;  // empty: success
  } cases[] = {
      {{0, "Printer added successfully", ""}, {}, {0, "VERIFIED: P on port USB001", ""}, "USB001", ""},
      {{0, "Printer already exists", ""}, {}, {0, "VERIFIED: P on port USB001", ""}, "USB001", ""},
      {{0, "Printer added successfully", ""},
       {},
       {0, "NOT_FOUND", ""},
       "USB001",
       "Printer TM-T20 Thermal Printer was not found after provisioning"},
      {{0, "No suitable driver found", ""},
       {0, "Printer added with fallback driver", ""},
       {0, "VERIFIED: P", ""},
       "USB001",
       ""},
      {{0, "No suitable driver found", ""},
       {0, "Failed to add printer", ""},
       {},
       "USB001",
       "Failed to add printer TM-T20 Thermal Printer"},
      {{0, "", ""}, {}, {}, "USB001", "Printer provisioning failed for TM-T20 Thermal Printer"},
      {{1, "", "Access denied\nmore"},
       {},
       {},
       "USB003",
       "Printer provisioning failed for TM-T20 Thermal Printer: Access denied"},
      {{}, {}, {}, "", "No USB printer port found for TM-T20 Thermal Printer"},
  };
  for (const auto& c : cases) {
    ScriptedPrinters p;
    p.add = c.add;
    p.fallback = c.fallback;
    p.verify = c.verify;
    p.port = c.port;
    // The resource directory does not exist, so no script from it could make a case pass.
    InstallEnvironment env{&p, "/nonexistent", std::chrono::milliseconds(0)};
    auto r = install_driver(usb_printer(), build_driver_catalogue(), env);
    // Success is turned into an empty text, so one comparison covers both outcomes, and the two
    // outputs identify the row that failed.
    EXPECT_EQ(r.ok() ? std::string() : r.error(), c.error) << c.add.out << "|" << c.verify.out;
  }
}

TEST(DriverInstaller, ANonUsbPortThatFailedRunsTheCatalogueScript) {
  FakeTools tools({"sh"});
  tools.on("install_epson_driver.sh", "", 0);
  ScriptedPrinters p;
  // The name does not begin with USB, and that changes what a failed add means. In the table above
  // a failure on USB003 ends the install with its error; here the installer goes on to the script
  // from the catalogue.
  p.port = "IP_10.0.0.5";
  p.add = {1, "", "boom"};
  auto device = usb_printer();
  // The helper leaves the driver information empty, so it is taken from the catalogue's own entry.
  // Without it there would be no script to go on to.
  device.driver_info = build_driver_catalogue().devices.at("Epson TM-T20").driver_info;
  InstallEnvironment env{&p, "/opt/corvella/resources", std::chrono::milliseconds(0)};
  ASSERT_TRUE(install_driver(device, build_driver_catalogue(), env));
  auto runs = tools.runs();
  // Has to stop the test on a mismatch, because the next check reads the first run.
  ASSERT_EQ(runs.size(), 1u);
  // The argument is the full path, made of the resource directory and the script name.
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"/opt/corvella/resources/install_epson_driver.sh"}));
}

TEST(DriverInstaller, OnlyCatalogueScriptsRun) {
  auto catalogue = build_driver_catalogue();
  DeviceInfo scanner = catalogue.devices.at("Symbol LS2208");
  // No printer platform is given, because no device in this test is a USB printer.
  InstallEnvironment env{nullptr, "/opt/corvella/resources", std::chrono::milliseconds(0)};
  {
    // The block ends this fake before the one without sh is set up below, so the two do not
    // overlap.
    FakeTools tools({"sh"});
    // The script fails with exit code 3, and its error output becomes the reason in the message.
    tools.on("install_symbol_driver.sh", "", 3, "no permission");
    EXPECT_EQ(install_driver(scanner, catalogue, env).error(), "Installation failed: no permission");
    // The caller cannot name another script, nor give a catalogue device one.
    DeviceInfo forged = scanner;
    forged.driver_info->installation_script = "../../tmp/evil.sh";
    EXPECT_EQ(install_driver(forged, catalogue, env).error(),
              "Installation script is not in the driver catalogue: ../../tmp/evil.sh");
    // With another vendor id the device no longer matches the catalogue, so even a script name
    // that the catalogue contains is refused. The script is tied to its device, not just to a list
    // of names.
    forged.vendor_id = "1234";
    forged.driver_info->installation_script = "install_symbol_driver.sh";
    EXPECT_EQ(install_driver(forged, catalogue, env).error(),
              "Installation script is not in the driver catalogue: install_symbol_driver.sh");
    // The one run is the first install. Both refusals came before sh was started.
    EXPECT_EQ(tools.runs().size(), 1u);
  }
  FakeTools no_sh({});
  auto r = install_driver(scanner, catalogue, env);
  ASSERT_FALSE(r);
  // rfind with position 0 tests for a prefix. The rest of the message is the cause of the failed
  // start, which is not pinned here.
  EXPECT_EQ(r.error().rfind("Failed to run installation script: ", 0), 0u) << r.error();

  DeviceInfo network_printer{
      "Unknown",
      "Unknown",
      "Generic",
      "Kitchen",
      "printer",
      "network",
      DriverStatus::installed(),
      DriverPackage{"Windows Printer Driver", "unknown", std::nullopt, std::nullopt, {"usb"}, {"windows"}}};
  // There is driver information but no script, so nothing has to be run. The fake without sh is
  // still in place, which shows that the success did not depend on a script.
  EXPECT_TRUE(install_driver(network_printer, catalogue, env));
  network_printer.driver_info.reset();
  EXPECT_EQ(install_driver(network_printer, catalogue, env).error(), "No driver information available");
}

TEST(DriverInstaller, WindowsScriptsQuoteTheNameAndProvisionOnUsb001) {
  FakeTools tools({"pwsh"});
  // Has to be set before printer_platform() is called below, so that the Windows scripts are
  // chosen on other systems too.
  ScopedEnv platform("CVL_PLATFORM", "windows");
  // Answers are matched by a fragment of the script. This one ends in a Windows line break, which
  // the reader has to cope with.
  tools.on("Add-Printer -Name $printerName -DriverName $driver.Name", "Printer added successfully\r\n");
  tools.on("Write-Host ('VERIFIED: '", "VERIFIED: Bob's Till on port USB001\r\n");
  InstallEnvironment env{&printer_platform(), "/nonexistent", std::chrono::milliseconds(0)};
  // The apostrophe and the star in the name are there to test quoting: one would end a PowerShell
  // string, the other is a wildcard.
  ASSERT_TRUE(install_driver(usb_printer("Bob's Till*"), build_driver_catalogue(), env));
  auto scripts = tools.scripts();
  // Two searches for a port, ten checks from USB001 to USB010, one add and one verify make 14. The
  // indexes below rely on this order.
  ASSERT_EQ(scripts.size(), 14u);
  // Two rules meet in this pattern. The apostrophe is doubled because the text stands in single
  // quotes, and the star of the name gets a backtick so that it is matched as itself, while the
  // outer stars remain wildcards.
  EXPECT_EQ(scripts[0],
            "Get-PrinterPort | Where-Object { $_.Description -like '*Bob''s Till`**' } | Select-Object -First 1 "
            "-ExpandProperty Name");
  EXPECT_EQ(scripts[2], "Get-PrinterPort -Name 'USB001' -ErrorAction SilentlyContinue");
  EXPECT_EQ(scripts[11], "Get-PrinterPort -Name 'USB010' -ErrorAction SilentlyContinue");
  // None of the ten checks found a port, so USB001 is used and the script creates it if it is
  // absent. The description is plain text and not a pattern, so the star has no backtick here.
  EXPECT_EQ(scripts[12].rfind("$port = Get-PrinterPort -Name 'USB001' -ErrorAction SilentlyContinue; if (-not $port) "
                              "{ Add-PrinterPort -Name 'USB001' -Description 'Bob''s Till*' -ErrorAction "
                              "SilentlyContinue }",
                              0),
            0u)
      << scripts[12];
  EXPECT_NE(scripts[12].find("$printerName = 'Bob''s Till*';"), std::string::npos);
  EXPECT_EQ(scripts[13].rfind("$printer = Get-Printer -Name 'Bob''s Till*' -ErrorAction SilentlyContinue;", 0), 0u);
}

TEST(DriverInstaller, LinuxProvisioningUsesCupsArgumentVectors) {
  FakeTools tools({"lpinfo", "lpadmin", "lpstat"});
  // The device address is the part after the word direct, and it must reach lpadmin unchanged.
  tools.on("lpinfo -v", "direct usb://EPSON/TM-T20?serial=1\n");
  // Adding the queue succeeds, so the error expected below can come from the verification alone.
  tools.on("lpadmin", "", 0);
  // This variable owns the platform and env merely points to it, so it has to live until the
  // install returns.
  auto printers = make_linux_printer_platform();
  InstallEnvironment env{printers.get(), "/nonexistent", std::chrono::milliseconds(0)};
  // lpstat knows no such queue afterwards: the printer did not appear.
  EXPECT_EQ(install_driver(usb_printer("Bob's TM-T20"), build_driver_catalogue(), env).error(),
            "Printer Bob's TM-T20 was not found after provisioning");
  std::vector<std::string> admin_args;
  // The other tools are recorded in the same list, so the arguments of lpadmin are picked out by
  // program name.
  for (const auto& r : tools.runs())
    if (r.program == "lpadmin") admin_args = r.args;
  // The queue name has its apostrophe and space replaced, so Bob's TM-T20 becomes Bob_s_TM-T20,
  // while the description after -D keeps the original. Each argument is passed on its own, so the
  // quote and the question mark need no shell quoting.
  EXPECT_EQ(admin_args, (std::vector<std::string>{"-p", "Bob_s_TM-T20", "-E", "-v", "usb://EPSON/TM-T20?serial=1", "-D",
                                                  "Bob's TM-T20", "-m", "raw"}));
}

TEST(DriverInstallCommands, ReadTheDeviceDataAndAnswerPerDeviceLines) {
  // The data has all the text fields but no driver_status, so the command fails while reading it,
  // before an install is tried.
  auto missing = test::call_payment_command("install_hardware_driver", {{"deviceData",
                                                                         {{"vendor_id", "1"},
                                                                          {"product_id", "2"},
                                                                          {"vendor_name", "V"},
                                                                          {"product_name", "P"},
                                                                          {"device_type", "scale"},
                                                                          {"connection_type", "usb"}}}});
  EXPECT_EQ(missing.error(), "Invalid device data: missing field `driver_status`");
  // This record is complete, so the failure comes from the install itself and carries a different
  // prefix.
  auto scale = test::call_payment_command(
      "install_hardware_driver", {{"deviceData", to_json(DeviceInfo{"1", "2", "V", "P", "scale", "usb",
                                                                    DriverStatus::available(), std::nullopt})}});
  EXPECT_EQ(scale.error(), "Failed to install driver: No driver information available");

  // One device for each way a status is handled: installed, available, in error and not available.
  std::vector<DeviceInfo> devices{
      {"", "", "A", "One", "printer", "network", DriverStatus::installed(), std::nullopt},
      {"", "", "B", "Two", "scale", "usb", DriverStatus::available(), std::nullopt},
      {"", "", "C", "Three", "scale", "usb", DriverStatus::with_error("cable"), std::nullopt},
      {"", "", "D", "Four", "thing", "usb", DriverStatus::not_available(), std::nullopt},
  };
  // A null platform is enough, because the one printer in the list is already installed.
  InstallEnvironment env{nullptr, "/nonexistent", std::chrono::milliseconds(0)};
  // The lines keep the order of the devices, and the failed install of the second does not stop
  // the others. Each device is named by vendor and product, and an error status contributes its
  // own text.
  EXPECT_EQ(install_all_drivers(devices, build_driver_catalogue(), env),
            (std::vector<std::string>{"✅ Driver already installed for A One",
                                      "❌ Failed to install driver for B Two: No driver information available",
                                      "❌ Driver error for C Three: cable", "⚠️  No driver available for D Four"}));
}

}  // namespace
}  // namespace cvl::drivers
