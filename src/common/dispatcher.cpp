/*
 * Looks a command up, runs its body on the calling thread or on the pool its row names, and sends
 * the result through the call's answer callback. An unknown name, an escaped exception and a
 * refused post are answered as errors.
 */
#include "common/dispatcher.hpp"

#include <exception>
#include <memory>

#include "common/log.hpp"
#include "common/runtime.hpp"

namespace cvl {

Result<json> run_command_body(const CommandBody& body, CommandContext& ctx) {
  Result<json> answer = json(nullptr);
  if (auto escaped = run_guarded([&] { answer = body(ctx); })) {
    log_err("[ERROR] " + failed_text("command " + std::string(ctx.name()), *escaped));
    return error(failed_text(ctx.name(), *escaped));
  }
  return answer;
}

void Dispatcher::invoke(CommandCall call) const {
  auto entry = registry_.find(call.name);
  if (!entry) {
    call.answer(error(command_not_found_text(call.name)));
    return;
  }
  const CommandRow& row = *entry->row;
  const CommandBody& body = *entry->body;
  if (row.runs_on == RunsOn::main_thread) {
    CommandContext ctx(row, std::move(call.args), &states_, shell_, std::move(call.window_label));
    call.answer(run_command_body(body, ctx));
    return;
  }
  // Shared because work is moved into the runtime, yet the refusal branch below must still reach
  // answer.
  auto shared = std::make_shared<CommandCall>(std::move(call));
  // row and body refer into the registry's storage, not to the local entry, so they hold after
  // invoke returns; the dispatcher and registry must outlive the task.
  auto work = [this, &row, &body, shared] {
    CommandContext ctx(row, std::move(shared->args), &states_, shell_, std::move(shared->window_label));
    shared->answer(run_command_body(body, ctx));
  };
  std::optional<std::string> refused;
  if (row.runs_on == RunsOn::blocking)
    refused = runtime_.post_blocking(std::move(work));
  else if (row.runs_on == RunsOn::store)
    refused = runtime_.post_store(std::move(work));
  else
    refused = runtime_.post_task(std::move(work));
  if (refused) {
    log_err("[ERROR] " + failed_text("command " + std::string(row.name), EscapedException{*refused}));
    shared->answer(error(failed_text(row.name, EscapedException{*refused})));
  }
}

}  // namespace cvl
