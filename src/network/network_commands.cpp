/*
 * Binds command names to small handlers that read their arguments by key, fetch the shared
 * WebSocketState where they need it, and pass both to the functions doing the work. A missing or
 * mistyped argument ends the handler with an error before anything is started or sent. The
 * handlers keep nothing themselves; what lasts between calls lives in that state.
 */
#include "network/network_commands.hpp"

#include "network/broadcast_commands.hpp"
#include "network/local_agent.hpp"
#include "network/websocket_server.hpp"
#include "platform/lan_address.hpp"

namespace cvl {

void register_network_commands(CommandRegistry& registry) {
  registry.define("start_local_websocket_server", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(port, ctx.arg<std::uint16_t>("port"));
    // Required by the command's signature, not used.
    CVL_TRY(device_name, ctx.arg<std::string>("deviceName"));
    CVL_TRY(device_type, ctx.arg<std::string>("deviceType"));
    // The restaurant's station key, when it has one; never logged.
    CVL_TRY(station_key, ctx.optional_arg<std::string>("stationKey"));
    CVL_TRY(state, ctx.state<WebSocketState>("state"));
    // An absent key is not skipped: the fallback is passed on and replaces the key stored by an
    // earlier start. Success is JSON null, also when the server was already running, so the caller
    // does not learn the bound port from it.
    return start_local_websocket_server(*state, port, station_key.value_or(""));
  });

  registry.define("get_local_ip_address", [](CommandContext&) -> Result<json> {
    auto ip = get_local_ip();
    // A failed lookup is the command's error, not a null address.
    if (!ip) return ip.take_error();
    return json(*ip);
  });

  registry.define("broadcast_order", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(order, ctx.arg<json>("order"));
    CVL_TRY(source, ctx.arg<std::string>("source"));
    CVL_TRY(state, ctx.state<WebSocketState>("state"));
    // Order and source are moved because the handler has no further use for them.
    return broadcast_order(*state, std::move(order), std::move(source));
  });

  registry.define("broadcast_order_status_update", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(order_id, ctx.arg<std::string>("orderId"));
    CVL_TRY(status, ctx.arg<std::string>("status"));
    CVL_TRY(state, ctx.state<WebSocketState>("state"));
    return broadcast_order_status_update(*state, order_id, status);
  });

  registry.define("local_agent_run", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(action, ctx.arg<std::string>("action"));
    return to_json(local_agent_run(action));
  });

  registry.define("local_agent_run_mutation", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(action, ctx.arg<std::string>("action"));
    // Changes go through a separate function, so a caller chooses between reading and changing by
    // the command's name, not by an argument.
    return to_json(local_agent_run_mutation(action));
  });

  registry.define("local_agent_list_actions",
                  [](CommandContext&) -> Result<json> { return local_agent_list_actions(); });
}

}  // namespace cvl
