// The LAN side of the kitchen benches: a peer on the station's own server
// and the new-order frame it sends the board.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "common/json.hpp"
#include "network/ws_test_client.hpp"
#include "shell/station_harness.hpp"

namespace cvl::testing {

// A client of the LAN server on `port`, once the station has started it
// (the page starts it after its own start-up); null after `limit`.
inline std::unique_ptr<WsTestClient> lan_peer(std::uint16_t port, std::chrono::milliseconds limit) {
  std::unique_ptr<WsTestClient> peer;
  poll_until(limit, [&] {
    try {
      peer = std::make_unique<WsTestClient>(port);
      return true;
    } catch (...) {
      return false;
    }
  });
  return peer;
}

// A pending takeaway of one Cola, as a till announces it on the LAN.
inline json lan_order_frame(const std::string& id, const std::string& number) {
  return json{{"message_type", "new_order"},
              {"source", "pos"},
              {"timestamp", "2026-01-01T12:00:00Z"},
              {"data",
               {{"id", id},
                {"order_number", number},
                {"status", "pending"},
                {"order_type", "takeaway"},
                {"items", json::array({{{"name", "Cola"}, {"quantity", 1}, {"price", 1.8}}})}}}};
}

}  // namespace cvl::testing
