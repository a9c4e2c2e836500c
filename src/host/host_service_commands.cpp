/*
 * Binds the shortcut, hot-update, restart and sound commands to bodies that read their arguments,
 * call the owning module and turn its result into JSON. The file commands resolve their path
 * against updates_dir() at the time of the call. The two alarm commands share the managed state
 * "alarm", which is how a stop reaches the loop that an earlier start left running.
 */
#include "host/host_service_commands.hpp"

#include "common/runtime.hpp"
#include "host/alarm_state.hpp"
#include "host/app_restart.hpp"
#include "host/hot_update_cache.hpp"
#include "host/kitchen_alarm.hpp"
#include "host/station_shortcuts.hpp"

namespace cvl {

void register_host_service_commands(CommandRegistry& registry) {
  registry.define("ensure_station_shortcuts", [](CommandContext&) -> Result<json> {
    auto platform = make_station_shortcut_platform();
    return ensure_station_shortcuts(*platform);
  });

  registry.define("download_file", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(url, ctx.arg<std::string>("url"));
    // With a cache path the body goes to that file, not through memory.
    CVL_TRY(path, ctx.optional_arg<std::string>("path"));
    // The shape of the answer depends on the path: a 3-byte body gives the number 3 with one, and
    // an array of three numbers without.
    if (path) {
      CVL_TRY(written, download_file_to(url, updates_dir(), *path));
      return json(written);
    }
    CVL_TRY(body, download_file(url));
    return bytes_to_json(body);
  });

  registry.define("read_hot_update_file", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(path, ctx.arg<std::string>("path"));
    CVL_TRY(bytes, read_hot_update_file(updates_dir(), path));
    return bytes_to_json(bytes);
  });

  registry.define("check_hot_update_file_exists", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(path, ctx.arg<std::string>("path"));
    CVL_TRY(exists, check_hot_update_file_exists(updates_dir(), path));
    return json(exists);
  });

  registry.define("restart_app", [](CommandContext&) -> Result<json> {
    auto relauncher = make_relauncher();
    CVL_TRY(done, restart_app(*relauncher));
    (void)done;
    return json(nullptr);
  });

  registry.define("play_notification_sound", [](CommandContext&) -> Result<json> {
    auto beeper = make_beeper();
    CVL_TRY(done, play_notification_sound(*beeper));
    (void)done;
    return json(nullptr);
  });

  registry.define("start_kitchen_alarm", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(alarm, ctx.state<AlarmState>("alarm"));
    // The beeper is shared because the loop outlives this call. When a loop is already alive, the
    // new beeper is dropped and the old loop goes on with its own.
    start_kitchen_alarm(*alarm, Runtime::instance(), std::shared_ptr<Beeper>(make_beeper()));
    return json(nullptr);
  });

  registry.define("stop_kitchen_alarm", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(alarm, ctx.state<AlarmState>("alarm"));
    // Only clears the flag. The loop reads it at the top of its next cycle, so a start before then
    // is carried on by the same loop.
    stop_kitchen_alarm(*alarm);
    return json(nullptr);
  });
}

}  // namespace cvl
