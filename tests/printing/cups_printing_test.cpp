// The Linux printer implementation against a real CUPS scheduler on
// loopback: raw queues whose device is a capturing TCP listener, and a
// pseudo-terminal standing in for a COM port or a printer's device file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/port_map.hpp"
#include "printing/golden_fixtures.hpp"
#include "printing/printer_discovery.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/raw_printing.hpp"
#include "printing/receipt_routing.hpp"
#include "printing/test_page.hpp"
#include "support/cups_server.hpp"
#include "support/loopback_listener.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

using testing_support::CupsServer;
using testing_support::LoopbackListener;

#define REQUIRE_CUPS(server) \
  if (!(server).running()) GTEST_SKIP() << (server).why_not()

TEST(CupsPrinting, ReceiptsReachTheQueueDeviceByteExact) {
  CupsServer cups;
  REQUIRE_CUPS(cups);
  LoopbackListener device;
  ASSERT_TRUE(cups.add_raw_queue("Kitchen_Thermal", "socket://127.0.0.1:" + std::to_string(device.port())));
  clear_printer_cache();

  // USB009 has no device here and no queue of its own: the first physical
  // queue is chosen, cached, and the job goes through the spooler.
  const auto fixtures = testing::load_golden_receipts();
  ASSERT_FALSE(fixtures.empty());
  auto r = print_receipt(fixtures[0].request, std::string("USB009"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(get_cached_printer_name("USB009"), "Kitchen_Thermal");
  auto received = device.wait_for_connections(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], fixtures[0].bytes);

  // A queue that does not exist answers like the Windows spooler and empties the cache.
  EXPECT_EQ(print_raw_to_windows_printer("No_Such_Queue", "USB009", "x").error(),
            "Print failed: Printer not found: No_Such_Queue");
  EXPECT_EQ(get_cached_printer_name("USB009"), std::nullopt);

  auto listed = list_windows_printers();
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->at(0)["name"], "Kitchen_Thermal");
  EXPECT_EQ(listed->at(0)["driver"], "Local Raw Printer");
  EXPECT_EQ(listed->at(0)["connection"], "network");

  // Software printers are refused before anything is spooled, by name and by device.
  ASSERT_TRUE(cups.add_raw_queue("Office_PDF", "socket://127.0.0.1:" + std::to_string(device.port())));
  ASSERT_TRUE(cups.add_raw_queue("Office", "socket://127.0.0.1:" + std::to_string(device.port()) + "/pdf"));
  EXPECT_EQ(print_raw_through_spooler("Office_PDF", "x").error(),
            "Print failed: Virtual printer detected: Office_PDF. Please select a physical printer.");
  EXPECT_EQ(print_raw_through_spooler("Office", "x").error(),
            "Print failed: Virtual printer port detected: socket://127.0.0.1:" + std::to_string(device.port()) +
                "/pdf. Please select a physical printer.");
  EXPECT_EQ(device.connections_seen(), 1u);
}

TEST(CupsPrinting, ReceiptForADevicePathIsWrittenToThatDevice) {
  CupsServer cups;
  REQUIRE_CUPS(cups);
  // A queue stands by: a device path must not end up on it.
  LoopbackListener queue_device;
  ASSERT_TRUE(cups.add_raw_queue("Other_Thermal", "socket://127.0.0.1:" + std::to_string(queue_device.port())));
  clear_printer_cache();
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.ready());
  const auto fixture = testing::load_golden_receipts().at(0);

  auto r = print_receipt(fixture.request, pty.port_device());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(pty.read_device(300), fixture.bytes);

  // Only device files are written: a path to an ordinary file is left alone
  // and the job is spooled as for any port that cannot be opened.
  char tmpl[] = "/tmp/cvl-not-a-printer-XXXXXX";
  int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(print_receipt(fixture.request, std::string(tmpl)));
  EXPECT_EQ(std::filesystem::file_size(tmpl), 0u);
  std::filesystem::remove(tmpl);
  EXPECT_EQ(queue_device.wait_for_connections(1).size(), 1u);
  EXPECT_EQ(queue_device.connections_seen(), 1u);
  clear_printer_cache();
}

TEST(CupsPrinting, TestPageSetsUpAQueueForTheComPortAndWritesTheDevice) {
  CupsServer cups;
  REQUIRE_CUPS(cups);
  testing_support::PtyPair pty;
  ASSERT_TRUE(pty.ready());
  set_port_device_override("COM7", pty.port_device());
  TestPageOptions options;
  options.pause = [](std::chrono::milliseconds) {};
  auto r = print_test_page(std::string("COM7"), options);
  clear_port_device_overrides();
  ASSERT_TRUE(r) << r.error();

  // The queue exists now, on the pseudo-terminal as a serial device.
  auto queues = run_process({"lpstat", "-v"});
  ASSERT_TRUE(queues);
  EXPECT_NE(queues->out.find("device for Printer_on_COM7: serial:" + pty.port_device()), std::string::npos)
      << queues->out;
  std::string expected_start = std::string(
                                   "\x1b@\x1b"
                                   "a\x01") +
                               std::string(32, '=');
  auto page = pty.read_device(300);
  EXPECT_EQ(page.substr(0, expected_start.size()), expected_start);
  EXPECT_NE(page.find("Port: COM7\n"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 4), std::string("\x1dV\x41\x03"));
}

// A queue's name given as the port: the test page and receipts go to that
// queue, not to the one listed first, and no queue is added for it.
TEST(CupsPrinting, TestPageOnAQueueNamedAsItsPort) {
  CupsServer cups;
  REQUIRE_CUPS(cups);
  LoopbackListener kitchen, bar;
  ASSERT_TRUE(cups.add_raw_queue("Bar_Thermal", "socket://127.0.0.1:" + std::to_string(bar.port())));
  ASSERT_TRUE(cups.add_raw_queue("Kitchen_Thermal", "socket://127.0.0.1:" + std::to_string(kitchen.port())));
  std::tm when{};
  when.tm_year = 126;
  when.tm_mon = 11;
  when.tm_mday = 18;
  when.tm_hour = 9;
  TestPageOptions options;
  options.pause = [](std::chrono::milliseconds) {};
  options.local_time = [&] { return when; };

  auto r = print_test_page(std::string("Kitchen_Thermal"), options);
  ASSERT_TRUE(r) << r.error();
  auto received = kitchen.wait_for_connections(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], build_test_page_bytes("Kitchen_Thermal", when));
  auto queues = run_process({"lpstat", "-v"});
  ASSERT_TRUE(queues);
  EXPECT_EQ(std::count(queues->out.begin(), queues->out.end(), '\n'), 2) << queues->out;

  // A receipt for that port goes there too, not to the queue listed first.
  clear_printer_cache();
  const auto fixture = testing::load_golden_receipts().at(0);
  ASSERT_TRUE(print_receipt(fixture.request, std::string("Kitchen_Thermal")));
  received = kitchen.wait_for_connections(2);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1], fixture.bytes);
  clear_printer_cache();

  // A software printer's queue is refused as a port like any other way.
  ASSERT_TRUE(cups.add_raw_queue("Office_PDF", "socket://127.0.0.1:" + std::to_string(bar.port())));
  EXPECT_EQ(print_test_page(std::string("Office_PDF"), options).error(),
            "No physical printer found on port 'Office_PDF'. Please select a physical printer from Hardware Status "
            "→ Print Settings.");
  EXPECT_EQ(bar.connections_seen(), 0u);
  EXPECT_EQ(kitchen.connections_seen(), 2u);
}

}  // namespace
}  // namespace cvl
