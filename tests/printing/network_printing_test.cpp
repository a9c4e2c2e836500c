// Receipts and test pages to network printers, and the LAN sweep, against
// loopback listeners.
#include <gtest/gtest.h>

#include "printing/escpos_decoder.hpp"
#include "printing/golden_fixtures.hpp"
#include "printing/network_printer.hpp"
#include "printing/printer_discovery.hpp"
#include "printing/receipt_routing.hpp"
#include "printing/test_page.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

using testing_support::LoopbackListener;

// Mixes text, each of the 256 byte values and a long tail, so a send that stops at a zero byte,
// translates line ends or writes only part of the data changes what arrives.
std::string sample_bytes() {
  std::string out = "\x1b@Receipt \xc2\xa3 12.50\n";
  for (int i = 0; i < 256; ++i) out += static_cast<char>(i);
  out += std::string(200000, 'x');  // more than one socket buffer
  return out;
}

TEST(NetworkPrinting, ReceiptBytesArriveUnchanged) {
  LoopbackListener printer;
  ASSERT_TRUE(printer.listening());
  const std::string bytes = sample_bytes();
  int rendered = 0;
  auto r = route_receipt("tcp://127.0.0.1:" + std::to_string(printer.port()), [&] {
    ++rendered;
    return bytes;
  });
  ASSERT_TRUE(r) << r.error();
  auto received = printer.wait_for_connections(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], bytes);
  EXPECT_EQ(rendered, 1);
}

TEST(NetworkPrinting, GoldenReceiptsArriveByteExact) {
  const auto fixtures = testing::load_golden_receipts();
  ASSERT_FALSE(fixtures.empty());
  // One listener takes all the receipts, one connection each, so the received data is matched to
  // the fixtures by index, in sending order.
  LoopbackListener printer;
  const std::string port = "127.0.0.1:" + std::to_string(printer.port());
  for (const auto& golden : fixtures) {
    auto r = print_receipt(golden.request, port);
    ASSERT_TRUE(r) << golden.name << ": " << r.error();
  }
  auto received = printer.wait_for_connections(fixtures.size());
  ASSERT_EQ(received.size(), fixtures.size());
  for (std::size_t i = 0; i < fixtures.size(); ++i)
    EXPECT_EQ(received[i], fixtures[i].bytes) << fixtures[i].name << "\n"
                                              << testing::hex_diff(fixtures[i].bytes, received[i]);
}

TEST(NetworkPrinting, ErrorTexts) {
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // detail after it open.
  EXPECT_EQ(
      print_receipt(json{{"order_number", 5}}, std::string("127.0.0.1:1")).error().rfind("Invalid order data: ", 0),
      0u);

  auto never = [] { return std::string("x"); };
  // As abc is not a port, the whole text is kept as the host and port 9100 is added, hence the two
  // colons in the message.
  EXPECT_EQ(route_receipt(std::string("192.168.1.50:abc"), never).error(),
            "Invalid printer address 192.168.1.50:abc:9100: invalid IPv4 socket address syntax");
  // Leading zeros in an octet are refused, not read as 192.168.1.10.
  EXPECT_EQ(route_receipt(std::string("192.168.001.010"), never).error(),
            "Invalid printer address 192.168.001.010:9100: invalid IPv4 socket address syntax");

  std::uint16_t closed_port;
  {
    LoopbackListener gone;
    closed_port = gone.port();
  }
  // The listener's scope has ended by now, so this is a real port number that is expected to
  // refuse the connection.
  std::string address = "127.0.0.1:" + std::to_string(closed_port);
  EXPECT_EQ(route_receipt(address, never).error(),
            "Ethernet printer connect failed (" + address + "): Connection refused");

  // Virtual ports are refused before anything is rendered.
  int rendered = 0;
  auto counting = [&] {
    ++rendered;
    return std::string();
  };
  EXPECT_EQ(route_receipt(std::string("tcp://default"), counting).error(),
            "Virtual printer port detected: default. Please select a physical printer from Hardware Status → Print "
            "Settings.");
  EXPECT_EQ(route_receipt(std::string("nul:"), counting).error(),
            "Virtual printer port detected: nul:. Please select a physical printer from Hardware Status → Print "
            "Settings.");
  EXPECT_EQ(rendered, 0);
}

TEST(NetworkPrinting, TestPageSendsOnlyTheNetworkText) {
  LoopbackListener printer;
  // Outer blanks and a doubled scheme, in either case, are stripped before connecting.
  auto r = print_test_page("  tcp://TCP://127.0.0.1:" + std::to_string(printer.port()) + " ");
  ASSERT_TRUE(r) << r.error();
  auto received = printer.wait_for_connections(1);
  ASSERT_EQ(received.size(), 1u);
  // The zero byte is added as its own string, because a literal converted to std::string ends at
  // the first zero.
  EXPECT_EQ(received[0], "\x1b@*** Corvella TEST ***\nKitchen / Ethernet printer OK\n\n\n\x1dV" + std::string(1, '\0'));
}

// The sweep probes a single port, so the other listeners are opened on the port that the first one
// was given.
TEST(LanSweep, ListsAnsweringHostsSortedAsTextAndSkipsItself) {
  // .5 is the station itself: its open port must not be listed.
  LoopbackListener a("127.0.0.2"), b("127.0.0.10", a.port()), c("127.0.0.100", a.port()), own("127.0.0.5", a.port());
  ASSERT_TRUE(a.listening() && b.listening() && c.listening() && own.listening());
  NetworkSweepOptions options;
  options.own_address = [] { return Result<std::string>(std::string("127.0.0.5")); };
  options.port = a.port();
  auto r = scan_escpos_network_printers(options);
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> hosts;
  for (const auto& e : *r) hosts.push_back(e["host"].get<std::string>());
  // Text order compares character by character: .10 is a prefix of .100, and both come before .2
  // because '1' is less than '2'.
  EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.10", "127.0.0.100", "127.0.0.2"}));
  // No connection at all means that the own address is skipped before the probe, not dropped from
  // the results afterwards.
  EXPECT_EQ(own.connections_seen(), 0u);
  const std::string port = std::to_string(a.port());
  // Comparing the dump fixes the order of the keys too, and that port is text with the address
  // while tcpPort is a number.
  EXPECT_EQ(r->at(0).dump(), R"({"name":"Kitchen printer 127.0.0.10","port":"127.0.0.10:)" + port +
                                 R"(","host":"127.0.0.10","tcpPort":)" + port +
                                 R"(,"connection":"ethernet","driver":"ESC/POS raw"})");
}

TEST(LanSweep, UnreadableOwnAddress) {
  NetworkSweepOptions options;
  // An IPv6 address gives no IPv4 network to sweep, so the scan ends with an error that quotes it.
  options.own_address = [] { return Result<std::string>(std::string("fe80::1")); };
  EXPECT_EQ(scan_escpos_network_printers(options).error(),
            "Could not determine LAN from local IP 'fe80::1'. Connect this PC to Wi\u2011Fi/Ethernet first.");
}

}  // namespace
}  // namespace cvl
