/*
 * Checks how USB sessions are opened, kept and dropped, with a fake HID backend that counts opens
 * and closes and records what was written. A send opens the device on first use and later sends
 * share that session; a read needs a session that is already open. An input or output error closes
 * the session, so the next send opens a new one. The last test goes through the command layer by
 * name and checks how arguments are read and which error texts come back.
 */
#include <gtest/gtest.h>

#include "command_call.hpp"
#include "devices/usb_device_registry.hpp"
#include "fake_hid.hpp"

namespace cvl {
namespace {

TEST(UsbSessions, WriteOpensOnceAndSendsTheReportUnchanged) {
  auto hid = std::make_shared<test::FakeHid>();
  auto& terminal = hid->attach(0x05E0, 0x1200);
  UsbDeviceRegistry registry;
  // Reading does not open a device by itself, and the error shows both ids as four hex digits.
  EXPECT_EQ(registry.read(0x05E0, 0x1200, std::nullopt).error(), "USB device 05E0:1200 not open");

  const Bytes report{1, 0, 0, 4, 210, 0};
  EXPECT_EQ(*registry.send(*hid, 0x05E0, 0x1200, report), "Command sent to USB device 05E0:1200");
  EXPECT_EQ(*registry.send(*hid, 0x05E0, 0x1200, {0, 7}), "Command sent to USB device 05E0:1200");
  ASSERT_EQ(terminal.written.size(), 2u);
  EXPECT_EQ(terminal.written[0], report);
  EXPECT_EQ(terminal.opens, 1);

  // Each byte holds its own index, so the comparison shows that the first 64 of the 70 bytes are
  // returned and the tail is cut.
  Bytes long_report(70);
  for (std::size_t i = 0; i < long_report.size(); ++i) long_report[i] = static_cast<std::uint8_t>(i);
  terminal.reads.push_back(long_report);
  auto got = registry.read(0x05E0, 0x1200, 50);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*got, Bytes(long_report.begin(), long_report.begin() + 64));
  EXPECT_EQ(*registry.read(0x05E0, 0x1200, std::nullopt), Bytes{});  // a time-out is an empty list
  // The second read gave no time-out, so 5000 ms was used for it.
  EXPECT_EQ(terminal.read_timeouts, (std::vector<int>{50, 5000}));
}

TEST(UsbSessions, AFailingDeviceIsDroppedAndReopened) {
  auto hid = std::make_shared<test::FakeHid>();
  auto& scale = hid->attach(0x0922, 0x8001);
  UsbDeviceRegistry registry;
  ASSERT_TRUE(registry.send(*hid, 0x0922, 0x8001, {0, 1}).ok());

  // An error queued among the reads makes the next read fail, as an unplugged device would.
  scale.reads.push_back(error("Input/output error"));
  EXPECT_EQ(registry.read(0x0922, 0x8001, 10).error(), "Failed to read from USB device: Input/output error");
  EXPECT_FALSE(registry.is_open(0x0922, 0x8001));
  EXPECT_EQ(scale.closes, 1);

  ASSERT_TRUE(registry.send(*hid, 0x0922, 0x8001, {0, 1}).ok());  // replugged: opened afresh
  EXPECT_EQ(scale.opens, 2);
  scale.write_error = "Broken pipe";
  EXPECT_EQ(registry.send(*hid, 0x0922, 0x8001, {0, 1}).error(), "Failed to write to USB device: Broken pipe");
  EXPECT_FALSE(registry.is_open(0x0922, 0x8001));
  EXPECT_EQ(scale.closes, 2);
}

TEST(UsbSessions, Refusals) {
  auto hid = std::make_shared<test::FakeHid>();
  UsbDeviceRegistry registry;
  EXPECT_EQ(registry.send(*hid, 0x0801, 0x0001, {0}).error(),
            "Failed to open USB device 0801:0001: No HID devices with requested VID/PID found in the system.");
  hid->attach(0x0801, 0x0001);
  EXPECT_EQ(registry.send(*hid, 0x0801, 0x0001, {}).error(), "Failed to write to USB device: the report is empty");
  ASSERT_TRUE(registry.send(*hid, 0x0801, 0x0001, {0}).ok());
  EXPECT_EQ(registry.read(0x0801, 0x0001, -1).error(),
            "Failed to read from USB device: timeoutMs must not be negative");
  // A refused argument is not a device failure, so the session stays open.
  EXPECT_TRUE(registry.is_open(0x0801, 0x0001));
  // The session is still open at this point, so the error shows that a send depends on the library
  // starting even when it has nothing to open.
  hid->init_error = "hidraw unavailable";
  EXPECT_EQ(registry.send(*hid, 0x0801, 0x0001, {0}).error(), "Failed to initialize HID API: hidraw unavailable");
}

}  // namespace
}  // namespace cvl

namespace cvl {
namespace {

TEST(SessionCommands, ArgumentsAreRead) {
  EXPECT_EQ(test::call_devices_command("open_serial_port", {{"config", {{"port", "COM3"}}}}).error(),
            "invalid args `config` for command `open_serial_port`: missing field `baud_rate`");
  // Just the start of the text is compared, because the system's own reason for the failed open
  // follows it.
  EXPECT_EQ(test::call_devices_command("open_serial_port", {{"config", {{"port", "COM3"}, {"baud_rate", 9600}}}})
                .error()
                .rfind("Failed to open serial port COM3: ", 0),
            0u);
  EXPECT_EQ(test::call_devices_command("read_serial_response", {{"portName", "COM3"}, {"timeoutMs", 5}}).error(),
            "Serial port COM3 not open");
  EXPECT_EQ(test::call_devices_command("send_usb_command", {{"vendorId", 1}, {"productId", 2}, {"command", {0, 256}}})
                .error(),
            "invalid args `command` for command `send_usb_command`: invalid value: integer `256`, expected u8");
  EXPECT_EQ(test::call_devices_command("read_usb_response", {{"vendorId", 0x05E0}, {"productId", 0x1200}}).error(),
            "USB device 05E0:1200 not open");
}

}  // namespace
}  // namespace cvl
