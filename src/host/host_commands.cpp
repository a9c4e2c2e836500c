/*
 * Binds command names to bodies that answer with JSON, then passes the same registry on to
 * register_host_service_commands. The bodies capture nothing, so each call asks for its arguments,
 * package or launcher anew.
 */
#include "host/host_commands.hpp"

#include "common/app_paths.hpp"
#include "common/process_args.hpp"
#include "host/browser_launcher.hpp"
#include "host/host_service_commands.hpp"
#include "host/launch_mode.hpp"
#include "host/station_package.hpp"

namespace cvl {

void register_host_commands(CommandRegistry& registry) {
  registry.define("get_args", [](CommandContext&) -> Result<json> { return json(process_arguments()); });

  registry.define("get_device_mode", [](CommandContext&) -> Result<json> {
    // The same precedence as resolve_launch_mode, but the package is loaded only when no argument
    // decides. A bare "--mode=" does decide, and answers an empty string.
    if (auto m = mode_argument(process_arguments())) return json(*m);
    return json(load_station_package().mode);
  });

  registry.define("get_station_package",
                  [](CommandContext&) -> Result<json> { return to_json(load_station_package()); });

  registry.define("get_app_version", [](CommandContext&) -> Result<json> { return json(std::string(kAppVersion)); });

  registry.define("open_url_prefer_opera", [](CommandContext& ctx) -> Result<json> {
    auto url = ctx.arg<std::string>("url");
    if (!url) return url.take_error();
    auto launcher = make_browser_launcher();
    auto r = open_url_prefer_opera(*url, *launcher);
    if (!r) return r.take_error();
    return json(*r);
  });

  register_host_service_commands(registry);
}

}  // namespace cvl
