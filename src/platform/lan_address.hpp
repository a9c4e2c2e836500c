// The station's own IPv4 address on the local network.
//
// get_local_ip() asks the system which local address it would use to reach
// a fixed address outside the local networks: a UDP socket is "connected" to
// it, which only makes the system pick the outgoing interface by its routing
// table; no packet is sent. When the machine has no route there (a LAN
// without a gateway), the address of a LAN interface is answered instead, so
// that a station on an isolated network still learns its address; only when
// no such interface exists does the connect failure come back.
//
// Error texts (each followed by the system's text):
//   "Failed to bind socket: ", "Failed to connect: ", "Failed to get local address: "
//
// Calls keep no state and may run at the same time. Used by the printer
// sweep (to derive the subnet) and by `get_local_ip_address`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

// One IPv4 address of a network interface, as the system lists it.
struct InterfaceAddress {
  std::string name;     // "eth0", "wlan0", ...
  std::string address;  // dotted IPv4 text
  bool up = false;
  bool loopback = false;
};

// Where the route probe pretends to send: a fixed public address, port 80.
struct RouteProbeTarget {
  std::string address = "1.1.1.1";
  std::uint16_t port = 80;
};

// The sources get_local_ip draws on; tests replace them.
struct LanAddressSources {
  // The route probe: bind, connect, read the local address (the three error texts above).
  std::function<Result<std::string>(const RouteProbeTarget&)> probe_route;
  // The machine's IPv4 interface addresses, in the system's order.
  std::function<std::vector<InterfaceAddress>()> list_interfaces;
};

// The real route probe on a UDP socket; `target` is only recorded, never sent to.
Result<std::string> probe_route_local_address(const RouteProbeTarget& target);
// The machine's IPv4 interface addresses (getifaddrs).
std::vector<InterfaceAddress> list_ipv4_interfaces();

// The best LAN address among `interfaces`: up, not loopback, private ranges
// (10/8, 172.16/12, 192.168/16) before other addresses, link-local
// (169.254/16) last; the system's order within each rank. Empty when none.
std::string pick_lan_interface_address(const std::vector<InterfaceAddress>& interfaces);

// The route probe's answer; on a connect failure, the best LAN interface
// address, else the connect failure. Bind and local-address failures come back as they are.
Result<std::string> get_local_ip(const LanAddressSources& sources, const RouteProbeTarget& target = {});
// The same with the real socket and interface list.
Result<std::string> get_local_ip();

}  // namespace cvl
