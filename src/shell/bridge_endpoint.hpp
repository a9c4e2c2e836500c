// The host end of the script bridge: checks each posted message (the view
// shows the app's own origin, the per-launch secret is right), hands a
// command call to the dispatcher and a facility call (its name begins with
// kFacilityPrefix) to the facility registry, and turns the answer into the
// bridge's answer text.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cvl {

class Dispatcher;
class FacilityRegistry;

class BridgeEndpoint {
 public:
  // Without `facilities`, every facility call answers "facility {name} not found".
  BridgeEndpoint(const Dispatcher& dispatcher, std::string secret, const FacilityRegistry* facilities = nullptr)
      : dispatcher_(dispatcher), secret_(std::move(secret)), facilities_(facilities) {}

  const std::string& secret() const { return secret_; }

  // Handles one message posted from the window `window_label`, whose view
  // currently shows `view_uri`. `reply` receives the answer text exactly
  // once, possibly later and from another thread.
  void handle(std::string_view message, std::string_view view_uri, std::string window_label,
              std::function<void(std::string)> reply) const;

 private:
  const Dispatcher& dispatcher_;
  std::string secret_;
  const FacilityRegistry* facilities_;
};

}  // namespace cvl
