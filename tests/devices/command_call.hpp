// Calls one devices command body the way the dispatcher would, without the
// runtime: the row from the host table, the arguments, no managed states.
#pragma once

#include <memory>
#include <string>

#include "common/command.hpp"
#include "devices/devices_commands.hpp"
#include "host/command_table.hpp"
#include "payments/payment_driver_commands.hpp"

namespace cvl::test {

// The bodies that `Register` defines, in a registry of their own made once.
template <void (*Register)(CommandRegistry&)>
Result<json> call_registered_command(const std::string& name, json args) {
  static auto* registry = [] {
    auto* r = new CommandRegistry(host_command_table());
    Register(*r);
    return r;
  }();
  auto entry = registry->find(name);
  if (!entry) return error(command_not_found_text(name));
  CommandContext ctx(*entry->row, std::move(args), nullptr, nullptr, "main");
  return (*entry->body)(ctx);
}

inline Result<json> call_devices_command(const std::string& name, json args = json::object()) {
  return call_registered_command<register_devices_commands>(name, std::move(args));
}

inline Result<json> call_payment_command(const std::string& name, json args = json::object()) {
  return call_registered_command<register_payment_driver_commands>(name, std::move(args));
}

}  // namespace cvl::test
