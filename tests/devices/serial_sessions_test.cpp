#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "devices/serial_port_registry.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

hardware::SerialConfig config_for(const std::string& port, std::uint64_t timeout_ms = 1000) {
  return hardware::SerialConfig{port, 9600, std::nullopt, std::nullopt, std::nullopt, std::nullopt, timeout_ms};
}

// The answer or the error, so a failed expectation shows which came.
std::string said(const Result<std::string>& r) { return r ? *r : "error: " + r.error(); }

long elapsed_ms(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// How many of this process's descriptors point at `path`.
int open_descriptors_on(const std::string& path) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path(), ec) == path) ++n;
  }
  return n;
}

TEST(SerialSessions, OpenWriteReadAndClose) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  const auto& port = device.port_device();
  EXPECT_EQ(*registry.open(config_for(port)), "Serial port " + port + " opened successfully");

  EXPECT_EQ(*registry.send(port, "PING\r\n"), "Command sent: PING\r\n");
  EXPECT_EQ(device.read_device(), "PING\r\n");  // nothing added, nothing lost

  // A CR LF device: each read answers its line with the CR; the LF left over
  // is skipped by the next read instead of making an empty answer.
  device.write_device("OK 1\r\nOK 2\r\n");
  EXPECT_EQ(said(registry.read_line(port, 1000)), "OK 1\r");
  EXPECT_EQ(said(registry.read_line(port, 1000)), "OK 2\r");
  device.write_device("\nLF only\n");
  EXPECT_EQ(said(registry.read_line(port, std::nullopt)), "LF only\n");

  EXPECT_EQ(*registry.close(port), "Serial port " + port + " closed");
  EXPECT_EQ(registry.close(port).error(), "Serial port " + port + " not open");
  EXPECT_EQ(registry.send(port, "x").error(), "Serial port " + port + " not open");
  EXPECT_EQ(said(registry.read_line("COM9", 10)), "error: Serial port COM9 not open");
}

// A read waiting on one port holds that port alone: a send on another goes
// out at once, and a send on the same port waits for the read to end.
TEST(SerialSessions, AWaitingReadHoldsOnlyItsOwnPort) {
  testing_support::PtyPair terminal;
  testing_support::PtyPair display;
  SerialPortRegistry registry;
  ASSERT_TRUE(registry.open(config_for(terminal.port_device())).ok());
  ASSERT_TRUE(registry.open(config_for(display.port_device())).ok());

  const auto started = Clock::now();
  auto waiting = std::async(std::launch::async, [&] { return said(registry.read_line(terminal.port_device(), 1500)); });
  std::this_thread::sleep_for(100ms);  // the read holds its port by now
  EXPECT_EQ(said(registry.send(display.port_device(), "TOTAL 4.50")), "Command sent: TOTAL 4.50");
  EXPECT_LT(elapsed_ms(started), 1000);
  EXPECT_EQ(display.read_device(), "TOTAL 4.50");

  EXPECT_EQ(said(registry.send(terminal.port_device(), "X")), "Command sent: X");
  EXPECT_GE(elapsed_ms(started), 1400);  // after the read's deadline
  EXPECT_EQ(waiting.get(), "error: Read timeout - no data received");
}

TEST(SerialSessions, ReopeningReplacesTheLine) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  int before = open_descriptors_on(device.port_device());
  ASSERT_TRUE(registry.open(config_for(device.port_device())).ok());
  ASSERT_TRUE(registry.open(config_for(device.port_device())).ok());
  EXPECT_EQ(open_descriptors_on(device.port_device()), before + 1);  // the first line was closed
  ASSERT_TRUE(registry.close(device.port_device()).ok());
  EXPECT_EQ(open_descriptors_on(device.port_device()), before);
}

TEST(SerialSessions, TheLineTakesTheSettings) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  hardware::SerialConfig c{device.port_device(), 115200, 8, 2, std::nullopt, "hardware", 100};
  ASSERT_TRUE(registry.open(c).ok());
  termios t{};
  ASSERT_EQ(::tcgetattr(device.port_fd(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  c.baud_rate = 12345;
  EXPECT_EQ(registry.open(c).error(),
            "Failed to open serial port " + device.port_device() + ": unsupported baud rate 12345");
  EXPECT_TRUE(registry.is_open(device.port_device()));  // the failed open kept the earlier line
}

TEST(SerialSessions, LongLinesStopAfter1025Bytes) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  ASSERT_TRUE(registry.open(config_for(device.port_device(), 100)).ok());
  device.write_device(std::string(2000, 'A'));
  auto first = registry.read_line(device.port_device(), 5000);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->size(), 1025u);
  auto rest = registry.read_line(device.port_device(), 5000);  // the rest stayed, then the line went quiet
  ASSERT_TRUE(rest.ok()) << rest.error();
  EXPECT_EQ(rest->size(), 975u);
}

TEST(SerialSessions, WaitsAndTimeouts) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  const auto& port = device.port_device();
  ASSERT_TRUE(registry.open(config_for(port, 50)).ok());

  // The first byte may take longer than the line's own time-out: the
  // command's deadline decides (a terminal waits for its customer).
  auto late = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(200ms);
    device.write_device("APPROVED\n");
  });
  auto start = Clock::now();
  EXPECT_EQ(said(registry.read_line(port, 2000)), "APPROVED\n");
  EXPECT_GE(elapsed_ms(start), 150);
  late.get();

  start = Clock::now();
  auto nothing = registry.read_line(port, 150);
  EXPECT_EQ(said(nothing), "error: Read timeout - no data received");
  EXPECT_EQ(nothing.error_code(), "timeout");  // the page branches on the kind, not the words
  EXPECT_GE(elapsed_ms(start), 140);

  // A line that stops without its end is answered after one line time-out.
  device.write_device("PART");
  start = Clock::now();
  EXPECT_EQ(said(registry.read_line(port, 2000)), "PART");
  EXPECT_LT(elapsed_ms(start), 1000);

  // The deadline passing inside a line drops what was read.
  ASSERT_TRUE(registry.open(config_for(port, 1000)).ok());
  device.write_device("PART");
  auto cut_off = registry.read_line(port, 100);
  EXPECT_EQ(said(cut_off), "error: Read timeout");
  EXPECT_EQ(cut_off.error_code(), "timeout");

  device.write_device("\xC3\x28\n");
  auto bad = registry.read_line(port, 1000);
  EXPECT_EQ(bad.error(), "Failed to decode response: invalid utf-8 sequence from index 0");
  EXPECT_EQ(bad.error_code(), "");
}

TEST(SerialSessions, AVanishedDeviceFailsAtOnce) {
  testing_support::PtyPair device;
  SerialPortRegistry registry;
  ASSERT_TRUE(registry.open(config_for(device.port_device())).ok());
  device.close_device();
  auto start = Clock::now();
  auto r = registry.read_line(device.port_device(), 3000);
  EXPECT_EQ(r.error(), "Failed to read from serial port: the device hung up");
  EXPECT_LT(elapsed_ms(start), 1000);
  EXPECT_TRUE(registry.is_open(device.port_device()));  // stays registered until closed
  EXPECT_EQ(registry.send(device.port_device(), "x").error().rfind("Failed to write to serial port: ", 0), 0u);
}

TEST(SerialSessions, OnlySerialDevicesAreOpened) {
  auto folder = std::filesystem::temp_directory_path() / ("cvl-serial-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "plain") << "data";
  const std::string missing_dev = "/dev/ttyCVL" + std::to_string(::getpid());
  const struct {
    std::string port;
    std::string cause;
  } cases[] = {
      {"/dev/full", "not a serial device"},
      {"/dev/null", "not a serial device"},
      {"/dev/../" + (folder / "plain").string().substr(1), "not a serial device"},
      {(folder / "plain").string(), "not a serial device"},
      {(folder / "new-file").string(), "not a serial device"},
      {missing_dev, "No such file or directory"},
      {"printer", "not a serial device"},
      {"COM", "not a serial device"},
      {"USB001", "No such file or directory"},  // the printer port's device is not there
      {"", "not a serial device"},
  };
  SerialPortRegistry registry;
  for (const auto& c : cases) {
    EXPECT_EQ(registry.open(config_for(c.port)).error(), "Failed to open serial port " + c.port + ": " + c.cause);
    EXPECT_FALSE(registry.is_open(c.port));
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "new-file"));
  EXPECT_FALSE(std::filesystem::exists(missing_dev));
  std::ifstream plain(folder / "plain");
  std::string content;
  plain >> content;
  EXPECT_EQ(content, "data");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace cvl
