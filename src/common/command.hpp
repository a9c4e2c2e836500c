// The command framework: a command row (name, managed state, where it
// runs), the context a body reads its arguments and state from, and
// the registry that joins each row with its body.
//
// A body returns Result<json>: the answer value, or the error text sent to the
// page. Bodies read their arguments in the order their parameters are listed;
// the first failure is the answer:
//   auto id = ctx.arg<std::string>("orderId");
//   if (!id) return id.take_error();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/json.hpp"
#include "common/json_reader.hpp"
#include "common/managed_states.hpp"
#include "common/result.hpp"

namespace cvl {

class ShellApi;
class Runtime;

enum class RunsOn {
  main_thread,  // answered by the dispatcher itself; must stay short
  task,         // a task on the command pool
  blocking,     // a task on the blocking pool (PowerShell, devices, sockets, downloads)
  store,        // a task on the store's pool (orders, outbox, print jobs): never behind a device
};

struct CommandRow {
  std::string_view name;
  std::string_view state_key;  // empty when the command needs no managed state
  RunsOn runs_on;
};

// The shell's framework texts.
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause);
std::string missing_key_cause(std::string_view command, std::string_view key);
std::string state_not_managed_text(std::string_view key, std::string_view command);
std::string command_not_found_text(std::string_view command);

class CommandContext {
 public:
  CommandContext(const CommandRow& row, json args, ManagedStates* states, ShellApi* shell, std::string window_label)
      : row_(row), args_(std::move(args)), states_(states), shell_(shell), window_(std::move(window_label)) {}

  std::string_view name() const { return row_.name; }
  const json& args() const { return args_; }
  // The calling window's label ("main", "customer-display", ...).
  const std::string& window() const { return window_; }
  ShellApi* shell() const { return shell_; }

  // A required argument. Absent (or the arguments are not an object): the
  // missing-key text; a value of the wrong type: the reader's message.
  template <class T>
  Result<T> arg(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr) return error(invalid_args_text(key, row_.name, missing_key_cause(row_.name, key)));
    auto r = read_json<T>(*v);
    if (!r) return error(invalid_args_text(key, row_.name, r.error()));
    return r;
  }

  // An optional argument: absent or null gives nullopt.
  template <class T>
  Result<std::optional<T>> optional_arg(std::string_view key) const {
    const json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<T>{};
    auto r = read_json<T>(*v);
    if (!r) return error(invalid_args_text(key, row_.name, r.error()));
    return std::optional<T>{std::move(r).value()};
  }

  // The managed state of type T, declared under `key` (used only in the text).
  template <class T>
  Result<std::shared_ptr<T>> state(std::string_view key) const {
    auto s = states_ != nullptr ? states_->get<T>() : nullptr;
    if (!s) return error(state_not_managed_text(key, row_.name));
    return s;
  }

 private:
  const json* find(std::string_view key) const;

  const CommandRow& row_;
  json args_;
  ManagedStates* states_;
  ShellApi* shell_;
  std::string window_;
};

using CommandBody = std::function<Result<json>(CommandContext&)>;

// Joins the ordered rows with the bodies their owners define. A row without
// a body is answered like an unknown name.
class CommandRegistry {
 public:
  explicit CommandRegistry(const std::vector<CommandRow>& table);

  // Defines the body of the row `name`. Throws std::logic_error for a name
  // that is not in the table or is defined twice: a programming mistake.
  void define(std::string_view name, CommandBody body);

  struct Entry {
    const CommandRow* row;
    const CommandBody* body;
  };
  // The first row whose name equals `name` exactly and that has a body.
  std::optional<Entry> find(std::string_view name) const;

  const std::vector<CommandRow>& table() const { return table_; }
  bool defined(std::string_view name) const;

 private:
  const std::vector<CommandRow>& table_;
  std::unordered_map<std::string, CommandBody> bodies_;
};

}  // namespace cvl
