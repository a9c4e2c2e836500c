// The host end of the script bridge: checks each posted message (the view
// shows the app's own origin, the per-launch secret is right), hands the
// call to the dispatcher and turns its answer into the bridge's answer text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cvl {

class Dispatcher;

class BridgeEndpoint {
 public:
  BridgeEndpoint(const Dispatcher& dispatcher, std::string secret)
      : dispatcher_(dispatcher), secret_(std::move(secret)) {}

  const std::string& secret() const { return secret_; }

  // Handles one message posted from the window `window_label`, whose view
  // currently shows `view_uri`. `reply` receives the answer text exactly
  // once, possibly later and from another thread.
  void handle(std::string_view message, std::string_view view_uri, std::string window_label,
              std::function<void(std::string)> reply) const;

 private:
  const Dispatcher& dispatcher_;
  std::string secret_;
};

}  // namespace cvl
