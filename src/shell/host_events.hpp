// Host → page events: a named event with a JSON payload, delivered to the
// listeners the page added with `window.__CVL_HOST__.listen(event, handler)`.
// Events reach only a document that has already loaded; one sent before
// that (or to a window that does not exist) is dropped. Calls may come from
// any thread and never wait for the page.
//
//   events.emit_to(call.window_label, "updater-status", {{"status", "DONE"}});
//   events.emit_all("settings-changed", json::object());
#pragma once

#include <string_view>

#include "common/json.hpp"

namespace cvl {

class HostEvents {
 public:
  virtual ~HostEvents() = default;
  // To the page of the window `label`.
  virtual void emit_to(std::string_view label, std::string_view event, const json& payload) = 0;
  // To the pages of every open window.
  virtual void emit_all(std::string_view event, const json& payload) = 0;
};

}  // namespace cvl
