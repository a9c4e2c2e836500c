/*
 * Checks the translation between Windows-style port names and Linux device paths, then the writing
 * of raw bytes to the device behind a name. Overrides come from the CVL_PORT_MAP variable or from
 * set_port_device_override and outlast a single call, so each test that sets them also clears
 * them. A pseudo-terminal stands in for the serial line, and a temporary directory holds the paths
 * that must be refused.
 */
#include "platform/port_map.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/printer_port_device.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

TEST(PortMap, NamesAndDevicesBothWays) {
  // Numbers shift because the devices count from zero: USB010 is lp9. COM1 to COM4 are built-in
  // lines, and USB adapters start at COM5, so COM12 is ttyUSB7 (12 - 5).
  const std::pair<const char*, const char*> cases[] = {
      {"USB001", "/dev/usb/lp0"}, {"USB010", "/dev/usb/lp9"}, {"LPT1", "/dev/lp0"},      {"COM1", "/dev/ttyS0"},
      {"COM4", "/dev/ttyS3"},     {"COM5", "/dev/ttyUSB0"},   {"COM12", "/dev/ttyUSB7"},
  };
  for (const auto& [name, device] : cases) {
    EXPECT_EQ(linux_device_for_port(name), device) << name;
    EXPECT_EQ(port_for_linux_device(device), name) << device;
  }
  // Names must match exactly: lower case, a trailing blank, a missing number and the wrong count
  // of USB digits each give no device.
  for (const char* bad : {"usb001", "USB", "USB0", "USB0001", "COM3 ", "COM3x", "LPT", "FILE:", "../COM3", "/dev/sda"})
    EXPECT_EQ(linux_device_for_port(bad), std::nullopt) << bad;
  EXPECT_EQ(windows_device_path("USB001"), "\\\\.\\USB001");
  EXPECT_EQ(windows_device_path("COM3"), "COM3");
}

TEST(PortMap, OverridesAndAcceptedPaths) {
  ::setenv("CVL_PORT_MAP", "COM3=/dev/ttyACM0; USB001=/dev/usb/lp4 ,LPT1=/etc/passwd", 1);
  // The variable mixes ';' and ',' as separators and has blanks around entries; all of its entries
  // are still told apart.
  EXPECT_EQ(linux_device_for_port("COM3"), "/dev/ttyACM0");
  EXPECT_EQ(linux_device_for_port("USB001"), "/dev/usb/lp4");
  EXPECT_EQ(linux_device_for_port("LPT1"), "/dev/lp0");  // not a device path: ignored
  EXPECT_EQ(port_for_linux_device("/dev/ttyACM0"), "COM3");
  // An override set in code beats the variable's entry for the same port.
  set_port_device_override("COM3", "/dev/serial/by-id/usb-Printer-if00");
  EXPECT_EQ(linux_device_for_port("COM3"), "/dev/serial/by-id/usb-Printer-if00");
  clear_port_device_overrides();
  ::unsetenv("CVL_PORT_MAP");
  EXPECT_EQ(linux_device_for_port("COM3"), "/dev/ttyS2");

  for (const char* ok : {"/dev/ttyUSB0", "/dev/ttyACM1", "/dev/serial/by-id/usb-X", "/dev/pts/3", "/dev/usb/lp0"})
    EXPECT_TRUE(is_accepted_device_path(ok)) << ok;
  // Refused are '.' and '..' parts, empty parts, a trailing slash, relative paths, places outside
  // /dev and devices that are not printer or serial lines.
  for (const char* bad : {"/dev/tty/../sda", "/dev/serial/by-id/", "/dev//ttyS0", "/tmp/ttyS0", "dev/ttyS0", "/dev/sda",
                          "/dev/pts/./0", "/dev/ttyS0/"})
    EXPECT_FALSE(is_accepted_device_path(bad)) << bad;
  EXPECT_EQ(serial_device_path("/dev/ttyUSB3"), "/dev/ttyUSB3");
  EXPECT_EQ(serial_device_path("COM2"), "/dev/ttyS1");
  EXPECT_EQ(serial_device_path("/etc/passwd"), std::nullopt);
}

TEST(PortDevice, WritesToTheMappedSerialLine) {
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.ready());
  set_port_device_override("COM3", pty.port_device());
  // The newline would arrive as two bytes if the terminal translated output, and the NUL would cut
  // the data short if it were handled as a C string. The NUL is appended separately because a
  // literal would end there.
  std::string bytes = "\x1b@line\n";
  bytes += std::string(1, '\0') + "\xff";
  auto outcome = write_to_port_device("COM3", bytes);
  // Cleared before the assertion, which returns early on failure and would leave the override to
  // later tests.
  clear_port_device_overrides();
  ASSERT_TRUE(outcome.ok()) << outcome.reason;
  EXPECT_EQ(pty.read_device(bytes.size()), bytes);
}

TEST(PortDevice, NeverCreatesOrWritesFiles) {
  char tmpl[] = "/tmp/cvl-portfile-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  auto missing = dir / "ttyS9";
  auto regular = dir / "ttyS8";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // write is tried.
  std::ofstream(regular) << "keep";

  // Caller texts that are not port names never reach the file system.
  for (const char* text : {"/tmp/x", "..\\..\\file", "USB001.txt", "COM3:"})
    EXPECT_EQ(write_to_port_device(text, "data").kind, PortWriteOutcome::not_opened) << text;

  EXPECT_EQ(write_to_device_file(missing.string(), "data").kind, PortWriteOutcome::not_opened);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(write_to_device_file(regular.string(), "data").kind, PortWriteOutcome::not_opened);
  std::ifstream in(regular);
  std::string kept;
  in >> kept;
  // Truncating would leave this empty, and appending would give "keepdata".
  EXPECT_EQ(kept, "keep");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cvl
