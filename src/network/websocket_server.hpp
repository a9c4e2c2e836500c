// The LAN station server (`websocket_server`): a WebSocket server on all
// IPv4 interfaces that fans orders out to the other stations.
//
// Each new client first gets the open orders of the replay history, then
// every message of the broadcast channel; every valid message a client sends
// is relayed to all clients (itself included) and never stored. There are no
// paths or sub-protocols. When the restaurant has a station key, a peer is
// admitted only with it (the `stationKey` query parameter of its upgrade
// request); without one every peer is. The server runs at most once per
// process: once started it stays up, except that an accept error it cannot
// recover from clears `running`, so that the next start binds again.
//
// Beyond that, the server keeps itself bounded: a cap on simultaneous
// clients, a share per peer address, a largest accepted message, a short time
// limit for the opening handshake, and the channel's lag rule for clients
// that read too slowly. A connection takes a client slot only once its
// upgrade request has been read and its key checked, so peers that never
// finish a handshake, or lack the key, hold no slot a station needs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "network/websocket_state.hpp"

namespace boost::asio {
class io_context;
}

namespace cvl {

// What one peer address may hold at a time.
struct PeerLimits {
  std::size_t connections;  // in any stage
  std::size_t handshaking;  // of those, still in their opening handshake
};

struct WebSocketServerLimits {
  // Clients past their handshake (and key), all peers together.
  std::size_t max_clients = 512;
  // Connections still in their opening handshake, all peers together.
  std::size_t max_handshaking = 256;
  // A LAN address is one station machine: all its screens together open a
  // handful of connections. Loopback is the station's own machine (its own
  // screens, a second station program, the benchmarks' clients): more, but
  // half the clients at most and a quarter of the handshakes, so that a local
  // flood still leaves the LAN its room. Each 127.x.y.z address counts alone.
  PeerLimits lan_peer{16, 8};
  PeerLimits loopback_peer{256, 64};
  std::size_t max_message_bytes = 1u << 20;
  // From the accepted connection to the completed upgrade (or the refusal
  // sent). A station on the LAN needs milliseconds.
  std::chrono::milliseconds handshake_timeout{5000};
};

struct WebSocketServerStart {
  bool already_running = false;
  std::uint16_t port = 0;  // the bound port (useful when 0 was asked for)
  // Closes the listener; the accept loop then ends and clears `running`.
  // Existing connections go on. Empty when already running.
  std::function<void()> close_listener;
};

// Starts the server on `io`'s threads, or answers already_running. Either
// way the station key becomes `station_key` (empty: none). The error texts
// are the start command's ("Port {port} zaten kullanımda. ..." /
// "Port {port} bağlanamadı: ...").
Result<WebSocketServerStart> start_websocket_server(WebSocketState& state, std::uint16_t port,
                                                    boost::asio::io_context& io,
                                                    const WebSocketServerLimits& limits = {},
                                                    const std::string& station_key = "");

// The `start_local_websocket_server` command body on the shared runtime: null or an error text.
Result<json> start_local_websocket_server(WebSocketState& state, std::uint16_t port,
                                          const std::string& station_key = "");

// True when the upgrade request `target` ("/?stationKey=…") carries `expected`;
// always true when `expected` is empty. Compared in constant time.
bool station_key_matches(std::string_view target, const std::string& expected);

// How the accept loop treats a failed accept.
enum class AcceptFailure { retry_now, retry_later, fatal };
AcceptFailure classify_accept_failure(int posix_errno);

}  // namespace cvl
