// The command dispatcher: matches a call's name against the command table
// and runs its body where the row says: at once on the calling (main) thread
// for the few inline commands, else as a task on the runtime. Each call
// answers exactly once through its answer function, from whichever thread
// the body ran on; the shell carries the answer back to the page.
#pragma once

#include <functional>
#include <string>

#include "common/command.hpp"

namespace cvl {

using AnswerFn = std::function<void(Result<json>)>;

struct CommandCall {
  std::string name;
  json args;
  std::string window_label;
  AnswerFn answer;
};

class Dispatcher {
 public:
  Dispatcher(const CommandRegistry& registry, ManagedStates& states, Runtime& runtime, ShellApi* shell)
      : registry_(registry), states_(states), runtime_(runtime), shell_(shell) {}

  void invoke(CommandCall call) const;

 private:
  const CommandRegistry& registry_;
  ManagedStates& states_;
  Runtime& runtime_;
  ShellApi* shell_;
};

// Runs one body and turns an escaping exception into an error text, so that
// a fault in one command never takes the host down.
Result<json> run_command_body(const CommandBody& body, CommandContext& ctx);

}  // namespace cvl
