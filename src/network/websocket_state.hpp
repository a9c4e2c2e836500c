// The LAN server's shared state, a managed state under the key `state`:
// its sender slot, running flag and replay history. Created empty by the
// database setup; the server and the broadcast commands work on it.
#pragma once

#include <atomic>
#include <memory>

namespace cvl {

struct WebSocketState {
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace cvl
