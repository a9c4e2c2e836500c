/*
 * Checks how the machine's own LAN address is picked: the route probe's answer wins, the interface
 * list is the fallback when the probe cannot connect, and other probe failures come back as they
 * are. fake_sources feeds get_local_ip a fixed probe result and a fixed interface list, so the
 * selection tests don't depend on the host's network. The first and last tests call the real probe
 * and the real interface listing, using loopback alone.
 */
#include "platform/lan_address.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

// The lambdas copy their captures, so the returned sources outlive the arguments. The probe target
// is ignored.
LanAddressSources fake_sources(Result<std::string> probe, std::vector<InterfaceAddress> interfaces) {
  return {[probe](const RouteProbeTarget&) { return probe; }, [interfaces] { return interfaces; }};
}

TEST(LanAddress, RouteProbeOnLoopbackAnswersTheOutgoingAddress) {
  // A loopback target keeps the probe on this machine; nothing is sent either way.
  auto r = probe_route_local_address({"127.0.0.1", 80});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(*r, "127.0.0.1");
  auto bad = probe_route_local_address({"not-an-address", 80});
  EXPECT_EQ(bad.error(), "Failed to connect: Invalid argument");
}

TEST(LanAddress, ProbeAnswerWinsOverInterfaces) {
  auto r = get_local_ip(fake_sources(std::string("192.168.1.20"), {{"eth1", "10.0.0.5", true, false}}));
  EXPECT_EQ(*r, "192.168.1.20");
}

TEST(LanAddress, ConnectFailureFallsBackToTheBestLanInterface) {
  struct Case {
    std::vector<InterfaceAddress> interfaces;
    std::string expected;  // empty: the connect failure comes back
  };
  const std::vector<Case> cases = {
      {{{"lo", "127.0.0.1", true, true}, {"eth0", "192.168.5.7", true, false}}, "192.168.5.7"},
      {{{"eth0", "169.254.3.4", true, false}, {"eth1", "203.0.113.9", true, false}, {"eth2", "10.1.2.3", true, false}},
       "10.1.2.3"},
      {{{"eth0", "169.254.3.4", true, false}, {"eth1", "203.0.113.9", true, false}}, "203.0.113.9"},
      {{{"eth0", "172.20.0.2", false, false}, {"eth1", "172.31.255.1", true, false}}, "172.31.255.1"},
      {{{"eth0", "172.32.0.1", true, false}, {"eth1", "192.168.0.2", true, false}}, "192.168.0.2"},
      {{{"eth0", "169.254.3.4", true, false}}, "169.254.3.4"},
      {{{"lo", "127.0.0.1", true, true}, {"eth0", "10.0.0.1", false, false}}, ""},
      {{}, ""},
  };
  const std::string unreachable = "Failed to connect: Network is unreachable";
  for (const auto& c : cases) {
    auto r = get_local_ip(fake_sources(error(unreachable), c.interfaces));
    if (c.expected.empty()) {
      EXPECT_EQ(r.error(), unreachable);
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(*r, c.expected);
    }
  }
}

TEST(LanAddress, BindAndLocalAddressFailuresAreNotMasked) {
  std::vector<InterfaceAddress> lan = {{"eth0", "192.168.5.7", true, false}};
  // eth0 would be a valid fallback here, so getting the text back proves that only the connect
  // failure leads to the interface list.
  for (std::string text : {"Failed to bind socket: Too many open files", "Failed to get local address: Bad address"}) {
    EXPECT_EQ(get_local_ip(fake_sources(error(text), lan)).error(), text);
  }
}

TEST(LanAddress, RealInterfaceListHasLoopback) {
  bool found = false;
  for (const auto& i : list_ipv4_interfaces()) found = found || (i.loopback && i.address == "127.0.0.1");
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace cvl
