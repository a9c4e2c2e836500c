// Calls one command body the way the dispatcher would, without the runtime:
// the row from the host table, the arguments, no managed states.
#pragma once

#include <string>

#include "common/command.hpp"
#include "devices/payment_driver_commands.hpp"
#include "host/command_table.hpp"

namespace cvl::test {

inline Result<json> call_payment_command(const std::string& name, json args = json::object()) {
  static auto* registry = [] {
    auto* r = new CommandRegistry(host_command_table());
    register_payment_driver_commands(*r);
    return r;
  }();
  auto entry = registry->find(name);
  if (!entry) return error(command_not_found_text(name));
  CommandContext ctx(*entry->row, std::move(args), nullptr, nullptr, "main");
  return (*entry->body)(ctx);
}

}  // namespace cvl::test
