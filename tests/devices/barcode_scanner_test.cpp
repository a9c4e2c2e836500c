/*
 * Drives barcode scanning through a fake HID backend whose reads are queued in advance. The first
 * cases check how a report becomes a code and how a one-shot scan chooses its device. The fixture
 * then runs the background reader, whose callback fills a list that the test polls. The last case
 * installs the fake as the backend for the whole process and goes through the command bodies, so
 * it must put null back when it is done.
 */
#include "devices/barcode_scanner.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "command_call.hpp"
#include "devices/counter_device_lists.hpp"
#include "fake_hid.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;

const std::vector<hardware::DeviceConfig> kUsbScanner{{"barcode_scanner", "usb", "hid", {}}};

// Pads the text with zero bytes to 64, so the parser has to drop the padding as well as the
// punctuation.
Bytes report_of(const std::string& text) {
  Bytes r = test::bytes_of(text);
  r.resize(64, 0);
  return r;
}

TEST(Barcodes, CodesAreTheLettersAndDigitsOfAReport) {
  EXPECT_EQ(barcode_from_report(report_of("5012345-678900\r\n")), "5012345678900");
  // The control bytes, 0xFF and the two bytes of é are dropped, which leaves A, b and 7.
  EXPECT_EQ(barcode_from_report({0x02, 0x00, 'A', 0xFF, 'b', 0xC3, 0xA9, '7'}), "Ab7");
  EXPECT_EQ(barcode_from_report(report_of("\r\n")), "");
  EXPECT_EQ(masked_for_log("5012345678900"), "****8900 (13 characters)");
  EXPECT_EQ(masked_for_log("42"), "****42 (2 characters)");
  // Four whole characters are kept, not four bytes: the text is a, b, é, é, x, so b, é, é, x
  // remain. The number in brackets is the byte length, 2 + 2 + 2 + 1 = 7.
  EXPECT_EQ(masked_for_log("ab\xC3\xA9\xC3\xA9x"), "****b\xC3\xA9\xC3\xA9x (7 characters)");
}

TEST(Barcodes, OneShotScanProbesTheVendorsInOrder) {
  auto hid = std::make_shared<test::FakeHid>();
  EXPECT_EQ(scan_barcode(*hid, kUsbScanner, 20ms).error(), "No barcode scanner found or no barcode scanned");
  // Attached first but probed second: the order comes from the vendors, not from the order of
  // attachment.
  auto& later = hid->attach(0x1D90, 0x0001);
  auto& first = hid->attach(0x05E0, 0x1200);
  first.reads.push_back(report_of("\r\n"));  // no letters or digits: the next scanner
  later.reads.push_back(report_of("ABC-123\n"));
  EXPECT_EQ(*scan_barcode(*hid, kUsbScanner, 20ms), "ABC123");
  EXPECT_EQ(first.read_timeouts, std::vector<int>{20});
  EXPECT_EQ(first.closes + later.closes, 2);

  first.reads.push_back(error("Input/output error"));
  EXPECT_EQ(scan_barcode(*hid, kUsbScanner, 20ms).error(), "Failed to read barcode data: Input/output error");
  hid->open_error = "Permission denied";
  EXPECT_EQ(scan_barcode(*hid, kUsbScanner, 20ms).error(), "Failed to open barcode scanner: Permission denied");
  // The open error is still set here, so this answer and the next show that the configuration is
  // judged before a device is opened.
  EXPECT_EQ(scan_barcode(*hid, {}, 20ms).error(), "Barcode scanner not found");
  EXPECT_EQ(scan_barcode(*hid, {{"barcode_scanner", "bluetooth", "hid", {}}}, 20ms).error(),
            "Unsupported barcode scanner connection: bluetooth");
}

class ContinuousScanning : public ::testing::Test {
 protected:
  // Returns a copy made under the lock, because the callback may append while the test compares.
  std::vector<std::string> codes() {
    std::lock_guard lock(mutex_);
    return codes_;
  }
  // Asks up to 200 times, 5 ms apart, so for about a second, and once more at the end. It returns
  // as soon as the condition holds.
  template <class Pred>
  bool eventually(Pred pred) {
    for (int i = 0; i < 200; ++i) {
      if (pred()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return pred();
  }

  std::mutex mutex_;
  std::vector<std::string> codes_;
  // Declared last so that it is destroyed first, while the mutex and the list its callback uses
  // still exist. The timing values show in the checks below: 5 ms for a read, 100 ms of pause
  // after a failure, and the end after three failures.
  BarcodeReaderSlot slot_{[this](const std::string& code) {
                            std::lock_guard lock(mutex_);
                            codes_.push_back(code);
                          },
                          BarcodeReaderTiming{5ms, 100ms, 3}};
};

TEST_F(ContinuousScanning, HandsEveryCodeOnAndRunsOneReader) {
  auto hid = std::make_shared<test::FakeHid>();
  EXPECT_EQ(slot_.start(*hid, kUsbScanner).error(), "No compatible barcode scanner found");
  EXPECT_EQ(slot_.start(*hid, {{"barcode_scanner", "serial", "hid", "COM1"}}).error(),
            "No compatible barcode scanner found");
  auto& scanner = hid->attach(0x0C2E, 0x0B61);
  scanner.waits = true;
  scanner.reads.push_back(report_of("111\n"));
  // A failed read between two codes must neither end the reader nor reach the callback.
  scanner.reads.push_back(error("timed out"));
  scanner.reads.push_back(report_of("222\n"));
  ASSERT_TRUE(slot_.start(*hid, kUsbScanner).ok());
  ASSERT_TRUE(slot_.start(*hid, kUsbScanner).ok());  // already running: no second reader
  EXPECT_TRUE(eventually([&] { return codes().size() == 2; }));
  EXPECT_EQ(codes(), (std::vector<std::string>{"111", "222"}));
  EXPECT_EQ(scanner.opens, 1);
  EXPECT_EQ(scanner.read_timeouts.front(), 5);
  slot_.stop();
  EXPECT_FALSE(slot_.running());
  EXPECT_EQ(scanner.closes, 1);
}

TEST_F(ContinuousScanning, FailedReadsPauseAndAGoneScannerEndsTheReader) {
  auto hid = std::make_shared<test::FakeHid>();
  auto& scanner = hid->attach(0x05E0, 0x1200);
  scanner.read_error = "No such device";
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(slot_.start(*hid, kUsbScanner).ok());
  // No stop is called here: the reader ends by itself, closes the device and leaves the slot ready
  // for another start.
  EXPECT_TRUE(eventually([&] { return !slot_.running(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms);  // two pauses between three failures
  EXPECT_EQ(scanner.read_calls, 3);
  EXPECT_EQ(scanner.closes, 1);

  scanner.read_error.clear();  // replugged
  scanner.waits = true;
  scanner.reads.push_back(report_of("333"));
  ASSERT_TRUE(slot_.start(*hid, kUsbScanner).ok());
  EXPECT_TRUE(eventually([&] { return codes().size() == 1; }));
  EXPECT_EQ(scanner.opens, 2);
}

TEST(CounterDeviceCommands, AnswerTheirRecords) {
  auto hid = std::make_shared<test::FakeHid>();
  set_hid_backend(hid);
  hid->attach(0x0801, 0x0001).reads.push_back(test::bytes_of("%B5100000000004444^LEE/AL^2701?"));
  hid->attach(0x0922, 0x8001).reads.push_back(Bytes{0x20, 0xA1, 0x07, 0x00, 0x00, 0x00});
  hid->attach(0x05E0, 0x1200).reads.push_back(report_of("0042\n"));

  EXPECT_EQ(test::call_devices_command("read_card")->dump(),
            R"({"card_number":"****4444","card_type":"MasterCard","expiry_date":"01/27","holder_name":"LEE/AL"})");
  auto reading = test::call_devices_command("read_scale_weight");
  ASSERT_TRUE(reading.ok()) << reading.error();
  EXPECT_EQ(reading->at("weight"), 0.5);
  // The timestamp differs from run to run, so the keys and their order are compared instead of the
  // whole text.
  std::vector<std::string> keys;
  for (auto& [k, v] : reading->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"weight", "unit", "stable", "timestamp"}));
  // The code is text, so its leading zeros survive.
  EXPECT_EQ(*test::call_devices_command("scan_barcode"), "0042");
  set_hid_backend(nullptr);
}

}  // namespace
}  // namespace cvl
