/*
 * Takes a message from the page through the origin check, the secret check and the parsing, then
 * routes it by name to a facility or a command. Each path ends in the same reply callback, which
 * gets either an error at once or whatever answer the called side delivers.
 */
#include "shell/bridge_endpoint.hpp"

#include <memory>

#include "common/dispatcher.hpp"
#include "common/log.hpp"
#include "shell/app_origin.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/facility_registry.hpp"

namespace cvl {

void BridgeEndpoint::handle(std::string_view message, std::string_view view_uri, std::string window_label,
                            std::function<void(std::string)> reply) const {
  if (!is_app_uri(view_uri)) {
    log_err("[WARN] bridge message refused: the window does not show the app");
    reply(bridge_answer_text(error(std::string(kBridgeRefusedText))));
    return;
  }
  auto parsed = parse_bridge_message(message, secret_);
  if (!parsed) {
    // A malformed body with the right secret is answered but not logged.
    if (parsed.error() == kBridgeRefusedText) log_err("[WARN] bridge message refused: wrong secret");
    reply(bridge_answer_text(parsed.take_error()));
    return;
  }
  // Shared, so that copies of an answer callback use one reply and it lives until the last copy is
  // gone.
  auto shared_reply = std::make_shared<std::function<void(std::string)>>(std::move(reply));
  // substr shortens itself to the name's length, so names shorter than the prefix are simply
  // commands.
  if (std::string_view(parsed->name).substr(0, kFacilityPrefix.size()) == kFacilityPrefix) {
    std::string name = parsed->name.substr(kFacilityPrefix.size());
    AnswerFn answer = [shared_reply](Result<json> a) { (*shared_reply)(bridge_answer_text(std::move(a))); };
    if (facilities_ == nullptr) {
      answer(error("facility " + name + " not found"));
      return;
    }
    facilities_->invoke(
        FacilityCall{std::move(name), std::move(parsed->args), std::move(window_label), std::move(answer)});
    return;
  }
  dispatcher_.invoke(
      CommandCall{std::move(parsed->name), std::move(parsed->args), std::move(window_label),
                  [shared_reply](Result<json> answer) { (*shared_reply)(bridge_answer_text(std::move(answer))); }});
}

}  // namespace cvl
