/*
 * Registers the calling window's full-screen state and two facts about the program; the window
 * calls are registered as blocking and return a result, while the other two answer directly
 * through the call.
 */
#include "shell/window_facilities.hpp"

#include <string>

#include "common/app_paths.hpp"
#include "common/platform.hpp"

namespace cvl {

void register_window_facilities(FacilityRegistry& registry, WindowOps& ops) {
  registry.add_blocking("window.isFullscreen", [&ops](const FacilityCall& call) -> Result<json> {
    auto on = ops.is_fullscreen(call.window_label);
    if (!on) return on.take_error();
    return json(*on);
  });
  registry.add_blocking("window.setFullscreen", [&ops](const FacilityCall& call) -> Result<json> {
    // Read before the window is touched, so a failed argument leaves the window as it was.
    CVL_TRY(on, facility_arg<bool>(call, "fullscreen"));
    auto done = ops.set_fullscreen(call.window_label, on);
    if (!done) return done.take_error();
    return json(nullptr);
  });
  registry.add("os.platform", [](FacilityCall call) {
    // Any platform other than Windows is reported as "linux".
    call.answer(json(current_platform() == Platform::windows ? "windows" : "linux"));
  });
  registry.add("app.version", [](FacilityCall call) { call.answer(json(std::string(kAppVersion))); });
}

}  // namespace cvl
