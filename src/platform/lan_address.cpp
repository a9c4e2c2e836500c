/*
 * Finds an IPv4 address for this machine in two ways: the routing table's choice for a target, or
 * a ranking of the interface addresses. get_local_ip ties them together and turns to the ranking
 * only when the probe reports a connect failure, which it recognises by the start of the error
 * text. The sources are passed in as functions, so this decision does not depend on real sockets.
 */
#include "platform/lan_address.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text.hpp"

namespace cvl {

namespace {

std::string system_error_text(int code) { return std::strerror(code); }

// Closes the probe socket on every path.
struct SocketGuard {
  // Owned by the guard; negative when the socket could not be opened, and then nothing is closed.
  // On an error return the message is built before the destructor runs, so close() cannot disturb
  // errno first.
  int fd;
  ~SocketGuard() {
    if (fd >= 0) ::close(fd);
  }
};

bool parse_ipv4(const std::string& text, in_addr* out) { return ::inet_pton(AF_INET, text.c_str(), out) == 1; }

// Lower is better: 0 private, 1 other, 2 link-local, 3 not an IPv4 address.
int address_rank(const std::string& text) {
  in_addr a{};
  if (!parse_ipv4(text, &a)) return 3;
  std::uint32_t v = ntohl(a.s_addr);
  bool private_range = (v >> 24) == 10 || (v >> 20) == ((172u << 4) | 1u) || (v >> 16) == ((192u << 8) | 168u);
  if (private_range) return 0;
  if ((v >> 16) == ((169u << 8) | 254u)) return 2;
  return 1;
}

}  // namespace

Result<std::string> probe_route_local_address(const RouteProbeTarget& target) {
  SocketGuard sock{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (sock.fd < 0) return error("Failed to bind socket: " + system_error_text(errno));
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = 0;
  if (::bind(sock.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
    return error("Failed to bind socket: " + system_error_text(errno));

  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(target.port);
  // inet_pton does not set errno for malformed text, so EINVAL is given explicitly. The "Failed to
  // connect: " prefix means a malformed target also leads get_local_ip to the interface list.
  if (!parse_ipv4(target.address, &peer.sin_addr)) return error("Failed to connect: " + system_error_text(EINVAL));
  if (::connect(sock.fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0)
    return error("Failed to connect: " + system_error_text(errno));

  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::getsockname(sock.fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
    return error("Failed to get local address: " + system_error_text(errno));
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr)
    return error("Failed to get local address: " + system_error_text(errno));
  return std::string(text);
}

std::vector<InterfaceAddress> list_ipv4_interfaces() {
  std::vector<InterfaceAddress> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* it = list; it != nullptr; it = it->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before its
    // family is read.
    if (it->ifa_addr == nullptr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    auto* sin = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
    if (::inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) == nullptr) continue;
    out.push_back({it->ifa_name != nullptr ? it->ifa_name : "", text, (it->ifa_flags & IFF_UP) != 0,
                   (it->ifa_flags & IFF_LOOPBACK) != 0});
  }
  ::freeifaddrs(list);
  return out;
}

std::string pick_lan_interface_address(const std::vector<InterfaceAddress>& interfaces) {
  const InterfaceAddress* best = nullptr;
  int best_rank = 3;
  for (const auto& i : interfaces) {
    if (!i.up || i.loopback) continue;
    in_addr a{};
    if (!parse_ipv4(i.address, &a)) continue;
    std::uint32_t v = ntohl(a.s_addr);
    if ((v >> 24) == 127 || v == 0) continue;
    int rank = address_rank(i.address);
    if (rank < best_rank) {
      best = &i;
      best_rank = rank;
    }
  }
  return best != nullptr ? best->address : std::string();
}

Result<std::string> get_local_ip(const LanAddressSources& sources, const RouteProbeTarget& target) {
  auto probed = sources.probe_route(target);
  // This prefix must stay the same as in probe_route_local_address; if the wording differs, the
  // fallback is never tried.
  if (probed.ok() || !starts_with(probed.error(), "Failed to connect: ")) return probed;
  if (sources.list_interfaces) {
    std::string fallback = pick_lan_interface_address(sources.list_interfaces());
    if (!fallback.empty()) return fallback;
  }
  // No interface qualified, so the original connect failure is returned, not a new error.
  return probed;
}

Result<std::string> get_local_ip() {
  return get_local_ip(LanAddressSources{probe_route_local_address, list_ipv4_interfaces});
}

}  // namespace cvl
