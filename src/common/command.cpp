/*
 * Words the error texts and joins the command table with its bodies: define stores a body under a
 * name the table has, and find later pairs the row with that body. The registry only refers to the
 * table, so the table must outlive it and any Entry taken from it.
 */
#include "common/command.hpp"

#include <stdexcept>

namespace cvl {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(cause);
}

std::string missing_key_cause(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string state_not_managed_text(std::string_view key, std::string_view command) {
  return "state not managed for field `" + std::string(key) + "` on command `" + std::string(command) +
         "`. You must call `.manage()` before using this command";
}

std::string command_not_found_text(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

// The pointer leads into args_, so it is valid only while the context lives. A key holding null is
// found; optional_arg tests for that itself.
const json* CommandContext::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(std::string(key));
  if (it == args_.end()) return nullptr;
  return &*it;
}

CommandRegistry::CommandRegistry(const std::vector<CommandRow>& table) : table_(table) {}

void CommandRegistry::define(std::string_view name, CommandBody body) {
  bool known = false;
  for (const auto& row : table_) known = known || row.name == name;
  if (!known) throw std::logic_error("command " + std::string(name) + " is not in the command table");
  // emplace keeps the first body when the name is taken, and the throw then reports the second.
  if (!bodies_.emplace(std::string(name), std::move(body)).second)
    throw std::logic_error("command " + std::string(name) + " defined twice");
}

bool CommandRegistry::defined(std::string_view name) const { return bodies_.count(std::string(name)) != 0; }

std::optional<CommandRegistry::Entry> CommandRegistry::find(std::string_view name) const {
  for (const auto& row : table_) {
    if (row.name != name) continue;
    auto it = bodies_.find(std::string(name));
    if (it == bodies_.end()) return std::nullopt;
    // Map elements stay put when the map rehashes, so the body pointer outlasts later define
    // calls.
    return Entry{&row, &it->second};
  }
  return std::nullopt;
}

}  // namespace cvl
