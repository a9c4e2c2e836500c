/*
 * Registers the print queue commands here and the direct printing commands through
 * register_printer_routing_commands. The queue handlers only move data between the command context
 * and the store: they read arguments, fetch the state named "db" and call a store function. None
 * of them sends anything to a printer; a job is added, listed while pending, and marked printed or
 * failed by its id.
 */
#include "printing/printing_commands.hpp"

#include "printing/printer_routing_commands.hpp"
#include "store/database.hpp"
#include "store/print_job_queue.hpp"

namespace cvl {

namespace {

void register_print_queue_commands(CommandRegistry& registry) {
  registry.define("enqueue_print_job", [](CommandContext& ctx) -> Result<json> {
    NewPrintJob job;
    CVL_TRY(order_id, ctx.arg<std::string>("orderId"));
    CVL_TRY(order_number, ctx.optional_arg<std::string>("orderNumber"));
    CVL_TRY(template_name, ctx.optional_arg<std::string>("template"));
    CVL_TRY(payload, ctx.arg<std::string>("payload"));
    CVL_TRY(db, ctx.state<DbState>("db"));
    // Moved only after all arguments and the database have been obtained; the local names are not
    // used again.
    job.order_id = std::move(order_id);
    job.order_number = std::move(order_number);
    job.template_name = std::move(template_name);
    job.payload = std::move(payload);
    CVL_TRY(id, enqueue_print_job(*db, job));
    return json(id);
  });

  registry.define("list_pending_print_jobs", [](CommandContext& ctx) -> Result<json> {
    // An absent limit is passed on as absent; no default or cap is set here.
    CVL_TRY(limit, ctx.optional_arg<std::int64_t>("limit"));
    CVL_TRY(db, ctx.state<DbState>("db"));
    return list_pending_print_jobs(*db, limit);
  });

  registry.define("mark_print_job_printed", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(id, ctx.arg<std::string>("id"));
    CVL_TRY(db, ctx.state<DbState>("db"));
    // Success has nothing to report, so the command answers null; on failure the store's own error
    // becomes the answer.
    if (auto marked = mark_print_job_printed(*db, id); !marked) return marked.take_error();
    return json(nullptr);
  });

  registry.define("mark_print_job_failed", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(id, ctx.arg<std::string>("id"));
    CVL_TRY(error_text, ctx.arg<std::string>("error"));
    CVL_TRY(db, ctx.state<DbState>("db"));
    if (auto marked = mark_print_job_failed(*db, id, error_text); !marked) return marked.take_error();
    return json(nullptr);
  });
}

}  // namespace

void register_printing_commands(CommandRegistry& registry) {
  // The two groups share one registry and have no command name in common.
  register_print_queue_commands(registry);
  register_printer_routing_commands(registry);
}

}  // namespace cvl
