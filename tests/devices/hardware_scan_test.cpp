// The hardware scan: its rules against a scripted probe, the Windows probe's
// scripts against a fake pwsh, and the Linux probe against a sysfs tree and a
// fake lpstat/lpinfo.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "devices/command_call.hpp"
#include "devices/fake_tools.hpp"
#include "drivers/driver_catalogue.hpp"
#include "drivers/hardware_scan.hpp"
#include "platform/hardware_probe.hpp"

namespace cvl {
namespace {

using namespace drivers;
using test::FakeTools;
using test::ScopedEnv;

// Answers each probe question from a plain field, so a test sets just the rows its rule needs. No
// USB device has serial ports here; that lookup is covered by the Linux probe test.
struct ScriptedProbe : HardwareProbe {
  std::vector<UsbIdPair> usb;
  // An empty list means the query worked and found nothing, while nullopt means it failed. The
  // default is the former, so tests that leave it alone still reach the port listing.
  std::optional<std::vector<PrinterRow>> queues = std::vector<PrinterRow>{};
  std::vector<PrinterPortRow> ports;
  std::vector<PnpPrinterRow> pnp;
  std::vector<PrinterRow> system;
  std::set<std::string> installed;

  std::vector<UsbIdPair> usb_devices() override { return usb; }
  std::optional<std::vector<PrinterRow>> printers() override { return queues; }
  std::vector<PrinterPortRow> printer_ports() override { return ports; }
  std::vector<PnpPrinterRow> pnp_printers() override { return pnp; }
  std::vector<PrinterRow> system_printers() override { return system; }
  // This compares whole names, unlike the Windows probe, which asks PowerShell for a wildcard
  // match.
  bool printer_installed(const std::string& name) override { return installed.count(name) != 0; }
  std::vector<std::string> serial_ports_of_usb_device(const std::string&, const std::string&) override { return {}; }
};

// Keeps the scan order and any duplicates, so comparing with an expected list checks both the
// order and that nothing was listed twice.
std::vector<std::string> names(const std::vector<DeviceInfo>& devices) {
  std::vector<std::string> out;
  for (const auto& d : devices) out.push_back(d.product_name);
  return out;
}

TEST(UsbHubLine, TakesIdsUpToTheAmpersandAndTheBackslash) {
  // The product id runs to the next backslash, not to the next ampersand, so an interface line
  // yields "0202&MI_00". A line without that closing backslash, or with a space in place of the
  // ampersand, gives no ids. The letters keep the case they came in.
  struct Case {
    std::string line;
    std::optional<std::pair<std::string, std::string>> ids;
  } cases[] = {
      {R"(USB\VID_04B8&PID_0202\5&2C3A1B0&0&1   USB Composite Device)", {{"04B8", "0202"}}},
      {R"(USB\VID_04b8&PID_0202\abc)", {{"04b8", "0202"}}},
      {R"(USB\VID_04B8&PID_0202&MI_00\6&1)", {{"04B8", "0202&MI_00"}}},
      {R"(USB\VID_04B8&PID_0202)", std::nullopt},
      {R"(USB\VID_04B8 PID_0202\x)", std::nullopt},
      {R"(USB\ROOT_HUB30\4&1)", std::nullopt},
  };
  for (const auto& c : cases) {
    auto ids = parse_usb_hub_line(c.line);
    ASSERT_EQ(ids.has_value(), c.ids.has_value()) << c.line;
    if (ids) {
      EXPECT_EQ(ids->vendor_id, c.ids->first) << c.line;
      EXPECT_EQ(ids->product_id, c.ids->second) << c.line;
    }
  }
}

TEST(HardwareScan, MatchesCatalogueIdsInAnyCaseAndSetsDriverStatusByType) {
  ScriptedProbe probe;
  // The first two pairs match catalogue entries. The third is unknown, and the last keeps its
  // "&MI_00" suffix, so it does not match 0202 and adds no second TM-T20.
  probe.usb = {{"04b8", "0202"}, {"0801", "0001"}, {"1234", "5678"}, {"04B8", "0202&MI_00"}};
  probe.installed = {"TM-T20 Thermal Printer"};
  auto devices = scan_devices(build_driver_catalogue(), probe);
  ASSERT_EQ(names(devices), (std::vector<std::string>{"TM-T20 Thermal Printer", "MSR605 Card Reader"}));
  EXPECT_EQ(devices[0].driver_status, DriverStatus::installed());
  // The probe reported "04b8"; the device carries the upper-case form.
  EXPECT_EQ(devices[0].vendor_id, "04B8");
  // The card reader is Available although the probe does not list it as installed, so the
  // installed lookup decides the printer's status but not this one.
  EXPECT_EQ(devices[1].driver_status, DriverStatus::available());
}

TEST(HardwareScan, PrinterRules) {
  ScriptedProbe probe;
  // Print to PDF and Office are left out for their virtual drivers. Prompt shares the PORTPROMPT:
  // port with the PDF printer and is still listed, so that port alone does not mark a printer as
  // virtual. Office is dropped in spite of its USB port.
  probe.queues = std::vector<PrinterRow>{
      {"Kitchen", "Generic / Text Only", "IP_192.168.1.50"},
      {"Bar", std::nullopt, "COM3"},
      {"Prompt", "Generic", "PORTPROMPT:"},
      {"Microsoft Print to PDF", "Microsoft Print To PDF", "PORTPROMPT:"},
      {"Office", "Microsoft XPS Document Writer v4", "USB001"},
  };
  probe.ports = {{"USB002", std::nullopt}, {"USB003", "Yerel Baglanti Noktasi"}};
  // Later sources add just what earlier ones lack. Kitchen is already known from the queues, Label
  // is new, and Fax is left out.
  probe.pnp = {{"Kitchen", R"(USB\VID_0000)"}, {"Label", R"(USB\VID_1234&PID_0001\1)"}, {"Fax", "X"}};
  // Label was already added from the PnP rows and is not repeated, Back office is dropped, and the
  // row without a name is listed as plain "Printer".
  probe.system = {
      {"Label", "x", "USB004"}, {"Back office", "Send To OneNote", "nul:"}, {std::nullopt, "Zebra", "USB005"}};
  probe.installed = {"Kitchen"};
  auto devices = scan_devices(build_driver_catalogue(), probe);
  ASSERT_EQ(names(devices),
            (std::vector<std::string>{"Kitchen", "Bar", "Prompt", "Printer on USB002", "Label", "Printer"}));
  EXPECT_EQ(devices[0].connection_type, "network");
  EXPECT_EQ(devices[0].vendor_name, "Generic / Text Only");
  EXPECT_EQ(devices[0].driver_status, DriverStatus::installed());
  EXPECT_EQ(devices[1].connection_type, "serial");
  // Bar has no driver name, so the vendor falls back to "Generic".
  EXPECT_EQ(devices[1].vendor_name, "Generic");
  EXPECT_EQ(devices[1].driver_info->name, "Windows Printer Driver");
  EXPECT_EQ(devices[2].connection_type, "unknown");
  // Only the first empty USB port shows: once a USB printer is listed, later USB ports are its own.
  EXPECT_EQ(devices[3].connection_type, "usb");
  EXPECT_EQ(devices[3].driver_info->name, "Windows USB Port");
  EXPECT_EQ(devices[3].driver_status, DriverStatus::available());
  EXPECT_EQ(devices[4].connection_type, "usb");
  EXPECT_EQ(devices[4].driver_info->name, "Windows PnP Printer");
  EXPECT_EQ(devices[5].vendor_name, "Zebra");
  EXPECT_EQ(devices[5].vendor_id, "Unknown");
}

// With an empty list instead of nullopt, USB002 would show up as "Printer on USB002", as the rules
// above have it. A failed query says nothing about which ports are taken, so the scan must not
// present one as free.
TEST(HardwareScan, AFailedPrinterQuerySkipsThePortListingToo) {
  ScriptedProbe probe;
  probe.queues = std::nullopt;
  probe.ports = {{"USB002", std::nullopt}};
  EXPECT_TRUE(scan_printers(probe).empty());
}

// Runs the whole scan without a probe argument, so the environment variable has to select the
// Windows probe. The answers mix the forms a real shell gives: CRLF table text, a bare JSON object
// and output that is not JSON. The last must cost no more than its own rows.
TEST(HardwareScan, WindowsProbeRunsTheCmdletsAndEscapesNamesInPatterns) {
  FakeTools tools({"pwsh"});
  ScopedEnv platform("CVL_PLATFORM", "windows");
  tools.on("Win32_USBHub", "\r\nUSB\\VID_04b8&PID_0202\\5&1   USB Printing Support\r\nUSB\\ROOT_HUB30\\4&1 Root\r\n");
  tools.on("Get-Printer | Select-Object Name,DriverName,PortName | ConvertTo-Json",
           R"({"Name": "Bob's *Till* [1]", "DriverName": "Generic / Text Only", "PortName": "IP_10.0.0.9"})");
  tools.on("Get-WmiObject -Class Win32_Printer", "not json", 0);
  // The fake compares rule text literally, so this rule fires only if the probe escapes the name
  // in exactly this way. The quote is doubled for the single-quoted PowerShell string, and `*`,
  // `[` and `]` get a backtick because -like would treat them as wildcards. Without the match the
  // printer would come out as Available.
  tools.on("-like '*Bob''s `*Till`* `[1`]*'", "Bob's *Till* [1]\r\n");
  auto devices = scan_devices(build_driver_catalogue());
  ASSERT_EQ(names(devices), (std::vector<std::string>{"TM-T20 Thermal Printer", "Bob's *Till* [1]"}));
  EXPECT_EQ(devices[0].driver_status, DriverStatus::available());
  EXPECT_EQ(devices[1].driver_status, DriverStatus::installed());
  EXPECT_EQ(devices[1].connection_type, "network");

  auto scripts = tools.scripts();
  // Seven listing scripts come first, then one installed lookup for each of the two printers
  // found. Serial ports and Bluetooth have no rule, so those runs exit with 1 and the scan carries
  // on. The checks below go by position, so a query added to the probe shifts the ones after it.
  ASSERT_EQ(scripts.size(), 9u);
  EXPECT_EQ(scripts[0],
            "Get-WmiObject -Class Win32_USBHub | Select-Object DeviceID, Name | Format-Table -HideTableHeaders");
  EXPECT_EQ(scripts[1],
            "Get-WmiObject -Class Win32_SerialPort | Select-Object DeviceID, Name | Format-Table -HideTableHeaders");
  EXPECT_EQ(scripts[2],
            "Get-PnpDevice -Class Bluetooth | Where-Object { $_.Status -eq 'OK' } | Select-Object FriendlyName | "
            "Format-Table -HideTableHeaders");
  EXPECT_EQ(scripts[3], "Get-Printer | Select-Object Name,DriverName,PortName | ConvertTo-Json");
  EXPECT_EQ(scripts[4],
            "Get-PrinterPort | Where-Object { $_.Name -like 'USB*' -or $_.Name -like 'COM*' } | Select-Object "
            "Name,Description | ConvertTo-Json");
  EXPECT_EQ(scripts[5], "Get-PnpDevice -Class Printer | Select-Object FriendlyName,InstanceId,Status | ConvertTo-Json");
  EXPECT_EQ(scripts[6],
            "Get-WmiObject -Class Win32_Printer | Select-Object Name,DriverName,PortName,WorkOffline,PrinterStatus | "
            "ConvertTo-Json");
  EXPECT_EQ(scripts[7], "Get-Printer | Where-Object { $_.Name -like '*TM-T20 Thermal Printer*' }");
  EXPECT_EQ(scripts[8], "Get-Printer | Where-Object { $_.Name -like '*Bob''s `*Till`* `[1`]*' }");
}

TEST(HardwareScan, WindowsProbeReadsASingleObjectAsOnePrinterAndDropsVirtualOnes) {
  FakeTools tools({"pwsh"});
  ScopedEnv platform("CVL_PLATFORM", "windows");
  // The text runs on to "Select-Object" so that the rule catches neither the Get-PrinterPort
  // script nor the "Where-Object" installed lookup.
  tools.on("Get-Printer | Select-Object",
           R"([{"Name":"Microsoft Print to PDF","DriverName":"Microsoft Print To PDF","PortName":"PORTPROMPT:"}])");
  // ConvertTo-Json writes a single piped object without an array around it, so the probe has to
  // accept this as a list of one. The virtual printer dropped above does not stop the port from
  // being shown.
  tools.on("Get-PrinterPort", R"({"Name":"USB002","Description":null})");
  auto devices = scan_devices(build_driver_catalogue());
  ASSERT_EQ(names(devices), (std::vector<std::string>{"Printer on USB002"}));
}

// A temporary folder laid out like the USB devices part of sysfs, removed with the object. Its
// root is handed to the probe in place of the real tree.
class SysfsTree {
 public:
  SysfsTree() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/cvl-sysfs-XXXXXX";
    root_ = ::mkdtemp(tmpl);
  }
  ~SysfsTree() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void device(const std::string& name, const std::string& vid, const std::string& pid) {
    // Creates the device folder and its first interface in one call: "1-1" also gets
    // "1-1/1-1:1.0". The id files need the device folder to exist.
    std::filesystem::create_directories(root_ / name / (name + ":1.0"));
    // The newline is there because sysfs attributes end with one, so the probe must trim it before
    // comparing ids.
    FakeTools::write(root_ / name / "idVendor", vid + "\n");
    FakeTools::write(root_ / name / "idProduct", pid + "\n");
  }
  void folder(const std::string& relative) { std::filesystem::create_directories(root_ / relative); }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

TEST(HardwareScan, LinuxProbeReadsSysfsAndCups) {
  SysfsTree sysfs;
  sysfs.device("1-1", "04b8", "0202");
  sysfs.device("1-2", "0b00", "0001");
  // The two serial devices cover both places a tty can sit: ttyUSB3 directly under the interface,
  // and ttyACM0 one level down in a "tty" folder. The second is also on interface 1.1, so looking
  // at 1.0 alone would miss it.
  sysfs.folder("1-2/1-2:1.0/ttyUSB3");
  sysfs.device("1-3", "0b00", "0002");
  sysfs.folder("1-3/1-3:1.1/tty/ttyACM0");
  sysfs.folder("usb1");  // a bus without ids
  FakeTools tools({"lpstat", "lpinfo"});
  tools.on("lpstat -v",
           "device for Kitchen: socket://127.0.0.1:9100\ndevice for TM-T20_Thermal_Printer: usb://EPSON/TM-T20\n");
  // The queue name has underscores where the catalogue name has spaces, so the description line is
  // what ties this queue to the TM-T20. That makes it installed and keeps it from being listed a
  // second time.
  tools.on("lpstat -l -p",
           "printer Kitchen disabled since today\n\tDescription: Kitchen\nprinter TM-T20_Thermal_Printer is idle.\n"
           "\tDescription: TM-T20 Thermal Printer\n");
  tools.on("lpinfo -v", "network socket\ndirect usb://STAR/TSP100%20Receipt?serial=9\nserial serial:/dev/ttyS0\n");
  auto probe = make_linux_hardware_probe(sysfs.root());
  auto devices = scan_devices(build_driver_catalogue(), *probe);
  ASSERT_EQ(names(devices), (std::vector<std::string>{"TM-T20 Thermal Printer", "Kitchen"}));
  EXPECT_EQ(devices[0].driver_status, DriverStatus::installed());
  EXPECT_EQ(devices[1].connection_type, "network");
  // The vendor id is asked for in upper case while the file holds "0b00", so the comparison must
  // ignore case.
  EXPECT_EQ(probe->serial_ports_of_usb_device("0B00", "0001"), (std::vector<std::string>{"/dev/ttyUSB3"}));
  EXPECT_EQ(probe->serial_ports_of_usb_device("0b00", "0002"), (std::vector<std::string>{"/dev/ttyACM0"}));
  EXPECT_TRUE(probe->serial_ports_of_usb_device("04B8", "0202").empty());
  auto ports = probe->printer_ports();
  ASSERT_EQ(ports.size(), 1u);
  EXPECT_EQ(ports[0].description.value_or(""), "STAR TSP100 Receipt");
}

TEST(HardwareScan, LinuxProbeWithoutCupsListsNoPrinters) {
  SysfsTree sysfs;
  // PATH then holds one empty folder, so lpstat and lpinfo cannot be found even on a machine that
  // has CUPS. The probe must treat that as no printers, not as an error.
  FakeTools tools({});
  auto probe = make_linux_hardware_probe(sysfs.root());
  EXPECT_TRUE(scan_devices(build_driver_catalogue(), *probe).empty());
}

TEST(DriverCatalogueCommands, RecommendationsMatchTheTypeExactly) {
  auto printers = test::call_payment_command("get_device_recommendations", {{"deviceType", "printer"}});
  ASSERT_TRUE(printers) << printers.error();
  ASSERT_EQ(printers->size(), 2u);
  EXPECT_EQ((*printers)[0]["product_name"], "TM-T20 Thermal Printer");
  EXPECT_EQ((*printers)[1]["driver_info"]["installation_script"], "install_star_driver.sh");
  // The capital letter matches no type, and the command still succeeds with an empty array.
  auto capital = test::call_payment_command("get_device_recommendations", {{"deviceType", "Printer"}});
  ASSERT_TRUE(capital);
  EXPECT_EQ(*capital, json::array());
}

// The key is vendor and product joined by a space, so the first and third devices share one entry,
// which shows the status of the later one. The error's own text, "boom", does not reach the
// summary.
TEST(DriverCatalogueCommands, DriverStatusSummaryUsesDisplayTexts) {
  std::vector<DeviceInfo> devices(3);
  devices[0] = {"", "", "Epson", "TM-T20", "printer", "usb", DriverStatus::not_available(), std::nullopt};
  devices[1] = {"", "", "Star", "TSP100", "printer", "usb", DriverStatus::with_error("boom"), std::nullopt};
  devices[2] = {"", "", "Epson", "TM-T20", "printer", "usb", DriverStatus::installed(), std::nullopt};
  EXPECT_EQ(driver_status_summary(devices).dump(), R"({"Epson TM-T20":"Installed","Star TSP100":"Error"})");
}

}  // namespace
}  // namespace cvl
