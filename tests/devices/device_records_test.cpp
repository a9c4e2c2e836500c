/*
 * Pins the JSON form of the device, driver, hardware and metrics records: field names, their
 * order, null for empty values, and the texts of reading errors. The writing cases compare dumped
 * text or lists of keys, so a renamed or moved field fails here. The reading cases start from
 * valid data, spoil one thing and expect one message. A driver status has two shapes, a plain name
 * or an object that carries an error text, and both are covered in both directions.
 */
#include <gtest/gtest.h>

#include "devices/hardware.hpp"
#include "devices/system_metrics.hpp"
#include "drivers/driver_records.hpp"

namespace cvl {
namespace {

using drivers::DeviceInfo;
using drivers::DriverStatus;

// A filled record that the cases copy and change. Its status is the one that carries a text, and
// its empty download address shows how a missing value is written inside a nested object.
DeviceInfo epson() {
  DeviceInfo d;
  d.vendor_id = "04B8";
  d.product_id = "0202";
  d.vendor_name = "Epson";
  d.product_name = "Epson TM-T20";
  d.device_type = "printer";
  d.connection_type = "usb";
  d.driver_status = DriverStatus::with_error("driver missing");
  d.driver_info =
      drivers::DriverPackage{"Epson ESC/POS Driver", "2.0.0", std::nullopt, "epson.ps1", {"usb"}, {"windows", "linux"}};
  return d;
}

TEST(DeviceRecords, DeviceInfoTravelsInFieldOrder) {
  // The dumped text is compared, so the order of the fields counts as well as their content.
  EXPECT_EQ(to_json(epson()).dump(),
            R"({"vendor_id":"04B8","product_id":"0202","vendor_name":"Epson","product_name":"Epson TM-T20",)"
            R"("device_type":"printer","connection_type":"usb","driver_status":{"Error":"driver missing"},)"
            R"("driver_info":{"name":"Epson ESC/POS Driver","version":"2.0.0","download_url":null,)"
            R"("installation_script":"epson.ps1","requirements":["usb"],"supported_os":["windows","linux"]}})");

  // What is written reads back the same.
  auto back = read_json<DeviceInfo>(to_json(epson()));
  ASSERT_TRUE(back) << back.error();
  // The two records are compared through their JSON, so the check covers the fields that are
  // written.
  EXPECT_EQ(to_json(*back), to_json(epson()));

  DeviceInfo plain = epson();
  plain.driver_status = DriverStatus::available();
  // An empty driver_info stays in the output as null; the key is not left out.
  plain.driver_info.reset();
  EXPECT_EQ(to_json(plain)["driver_status"], "Available");
  EXPECT_TRUE(to_json(plain)["driver_info"].is_null());
}

TEST(DeviceRecords, DeviceDataReaderTexts) {
  json without_driver = to_json(epson());
  // A missing driver_info reads as empty because it is optional, while the required fields removed
  // below each give an error.
  without_driver.erase("driver_info");
  auto read = read_json<DeviceInfo>(without_driver);
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->driver_info);

  // Each case pairs one change to a valid record with the text it must cause. Unknown status names
  // list all six variants in a fixed order, and a value of the wrong type is named by the type
  // that was found. The plain word Error is refused because that variant needs a text with it.
  const std::pair<std::function<void(json&)>, const char*> cases[] = {
      {[](json& j) { j.erase("driver_status"); }, "missing field `driver_status`"},
      {[](json& j) { j.erase("vendor_id"); }, "missing field `vendor_id`"},
      {[](json& j) { j["driver_status"] = "Broken"; },
       "unknown variant `Broken`, expected one of `Installed`, `Available`, `NotAvailable`, `NeedsUpdate`, "
       "`Installing`, `Error`"},
      {[](json& j) {
         // An unknown name used as the key of an object gives the same text as one given as a
         // plain string.
         j["driver_status"] = {{"Broken", "x"}};
       },
       "unknown variant `Broken`, expected one of `Installed`, `Available`, `NotAvailable`, `NeedsUpdate`, "
       "`Installing`, `Error`"},
      {[](json& j) { j["driver_status"] = "Error"; }, "invalid type: unit variant, expected newtype variant"},
      {[](json& j) {
         // The key is known here, so the complaint is about its value: 5 is not a string.
         j["driver_status"] = {{"Error", 5}};
       },
       "invalid type: integer `5`, expected a string"},
      {[](json& j) { j["driver_status"] = 3; }, "invalid type: integer `3`, expected string or map"},
      {[](json& j) { j["driver_status"] = json::object(); }, "invalid value: map, expected map with a single key"},
      {[](json& j) { j["driver_info"].erase("supported_os"); }, "missing field `supported_os`"},
      {[](json& j) { j["driver_info"]["requirements"] = "usb"; }, "invalid type: string \"usb\", expected a sequence"},
      {[](json& j) { j = json::array(); }, "invalid type: sequence, expected struct DeviceInfo"},
  };
  for (const auto& [change, text] : cases) {
    // A fresh record for each case keeps one change from carrying over into the next.
    json j = to_json(epson());
    change(j);
    auto r = read_json<DeviceInfo>(j);
    ASSERT_FALSE(r) << text;
    EXPECT_EQ(r.error(), text);
  }

  // The five variants that are plain names must read and write back unchanged. Error is absent
  // because it cannot stand without a text.
  for (const char* name : {"Installed", "Available", "NotAvailable", "NeedsUpdate", "Installing"}) {
    auto status = read_json<DriverStatus>(json(name));
    ASSERT_TRUE(status) << name;
    EXPECT_EQ(to_json(*status), name);
  }
}

TEST(DeviceRecords, HardwareStatusKeepsAnEmptyTerminalSlot) {
  // The values are given by position: connected, name, driver, connection and status, then the
  // five optional fields from paper_level to scan_mode. The scanner below sets the last of them.
  hardware::HardwareDevice printer{true, "EPSON TM-T20", "EPSON", "usb", "ready", {}, {}, {}, {}, {}};
  hardware::HardwareDevice scanner{false, "Barcode Scanner", {}, {}, "disconnected", {}, {}, {}, {}, "continuous"};
  // The same two devices fill several slots, since the shape matters here and not the hardware.
  // The fourth slot, pos_terminal, is left empty.
  hardware::HardwareStatus status{printer, printer, scanner, std::nullopt, scanner, scanner};
  status.card_reader.supported_cards = std::vector<std::string>{"Visa", "MasterCard"};
  const json j = to_json(status);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"printer", "cash_drawer", "card_reader", "pos_terminal", "barcode_scanner",
                                            "scale"}));
  // An empty slot is written as null, and its key keeps its place between card_reader and
  // barcode_scanner.
  EXPECT_TRUE(j["pos_terminal"].is_null());
  EXPECT_EQ(j["printer"].dump(),
            R"({"connected":true,"name":"EPSON TM-T20","driver":"EPSON","connection":"usb","status":"ready",)"
            R"("paper_level":null,"last_print":null,"last_opened":null,"supported_cards":null,"scan_mode":null})");
  EXPECT_EQ(j["card_reader"]["supported_cards"], json::array({"Visa", "MasterCard"}));
  EXPECT_EQ(j["scale"]["scan_mode"], "continuous");
}

TEST(DeviceRecords, ReadingsAndResults) {
  EXPECT_EQ(to_json(hardware::CardInfo{"****4242", "Visa", "09/28", "J SMITH"}).dump(),
            R"({"card_number":"****4242","card_type":"Visa","expiry_date":"09/28","holder_name":"J SMITH"})");
  EXPECT_EQ(to_json(hardware::ScaleReading{1.25, "kg", true, "2026-12-15T10:00:00.000000+00:00"}).dump(),
            R"({"weight":1.25,"unit":"kg","stable":true,"timestamp":"2026-12-15T10:00:00.000000+00:00"})");
  // The record is not told its success, method or transaction_id, yet they are written as false,
  // terminal and null.
  hardware::PaymentResult declined;
  declined.error = "Declined";
  declined.terminal = "Ingenico Move/5000";
  declined.amount = 12.5;
  declined.timestamp = "t";
  EXPECT_EQ(to_json(declined).dump(),
            R"({"success":false,"transaction_id":null,"error":"Declined","method":"terminal",)"
            R"("terminal":"Ingenico Move/5000","amount":12.5,"timestamp":"t"})");
}

TEST(DeviceRecords, SerialConfigReader) {
  // The input holds an unknown key, extra, which the reader passes over without an error.
  auto full = read_json<hardware::SerialConfig>(json::parse(
      R"({"port":"COM3","baud_rate":9600,"data_bits":7,"stop_bits":2,"parity":"even","flow_control":"none",)"
      R"("timeout_ms":250,"extra":1})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->port, "COM3");
  EXPECT_EQ(full->baud_rate, 9600u);
  EXPECT_EQ(full->data_bits, std::uint8_t{7});
  EXPECT_EQ(full->stop_bits, std::uint8_t{2});
  EXPECT_EQ(*full->parity, "even");
  EXPECT_EQ(*full->flow_control, "none");
  EXPECT_EQ(full->timeout_ms, std::uint64_t{250});

  // A field given as null and fields left out altogether both read as empty.
  auto bare =
      read_json<hardware::SerialConfig>(json::parse(R"({"port":"/dev/ttyUSB0","baud_rate":115200,"parity":null})"));
  ASSERT_TRUE(bare) << bare.error();
  // One set field would make the whole expression true, so a single check covers all five.
  EXPECT_FALSE(bare->data_bits || bare->stop_bits || bare->parity || bare->flow_control || bare->timeout_ms);

  EXPECT_EQ(read_json<hardware::SerialConfig>(json::parse(R"({"port":"COM3"})")).error(), "missing field `baud_rate`");
  // The largest u8 is 255, so 256 is refused and not wrapped round to 0.
  EXPECT_EQ(
      read_json<hardware::SerialConfig>(json::parse(R"({"port":"COM3","baud_rate":9600,"data_bits":256})")).error(),
      "invalid value: integer `256`, expected u8");
}

TEST(DeviceRecords, MetricsSnapshotInFieldOrder) {
  system_metrics::SystemMetrics m;
  m.cpu = {"Intel(R) Core(TM) i5", 4, 12.5, std::nullopt};
  // In order total, used, free and usage: 6 of 16 is 37.5 percent. Whole numbers come out as 16.0
  // because these fields are floating point, while the core count above stays a plain 4.
  m.memory = {16, 6, 10, 37.5};
  m.disk = {256, 128, 128, 50, std::nullopt, 1.5};
  // Two of the four values are missing and appear as null, and the ping of 3 is written as 3.0.
  m.network = {"192.0.2.10", std::nullopt, 3, std::nullopt};
  m.os = {"Windows", "10.0", "19045", false};
  // The usb and network lists get no entry and must be written as empty arrays, not as null.
  m.drivers.printer.push_back({"EPSON TM-T20", "EPSON Driver", "installed", "EPSON TM-T20"});
  m.drivers.missing.push_back({"Scanner", "scanner", "0C2E", std::nullopt, "generic_usb_hid"});
  m.timestamp = "2026-12-15T10:00:00.000000+00:00";
  EXPECT_EQ(to_json(m).dump(),
            R"({"cpu":{"model":"Intel(R) Core(TM) i5","cores":4,"usage":12.5,"temperature":null},)"
            R"("memory":{"total":16.0,"used":6.0,"free":10.0,"usage":37.5},)"
            R"("disk":{"total":256.0,"used":128.0,"free":128.0,"usage":50.0,"read_speed":null,"write_speed":1.5},)"
            R"("network":{"ip":"192.0.2.10","speed":null,"ping":3.0,"packet_loss":null},)"
            R"("os":{"name":"Windows","version":"10.0","build":"19045","updates_available":false},)"
            R"("drivers":{"printer":[{"name":"EPSON TM-T20","version":"EPSON Driver","status":"installed",)"
            R"("device_name":"EPSON TM-T20"}],"usb":[],"network":[],"missing":[{"device_name":"Scanner",)"
            R"("device_type":"scanner","vendor_id":"0C2E","product_id":null,"recommended_driver":"generic_usb_hid"}]},)"
            R"("timestamp":"2026-12-15T10:00:00.000000+00:00"})");
}

}  // namespace
}  // namespace cvl
