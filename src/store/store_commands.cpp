/*
 * Ties command names to handlers that turn a request into a call on the store and its result into
 * JSON. A handler first takes shared state from the context, then its arguments, and CVL_TRY ends
 * it at the first one that fails, so a bad argument is answered before the store is touched. Most
 * handlers work on the database through DbState, while the kitchen listing reads the in-memory
 * AppState. The sync-queue commands let the page do its own sending: it lists due items, sends
 * them, and reports each outcome back.
 */
#include "store/store_commands.hpp"

#include "common/command_answer.hpp"
#include "store/app_state.hpp"
#include "store/database.hpp"
#include "store/local_orders.hpp"
#include "store/order_records.hpp"
#include "store/product_queries.hpp"
#include "store/sync_queue.hpp"
#include "store/sync_trigger.hpp"
#include "store/wordpress_check.hpp"

namespace cvl {

namespace {

void register_order_commands(CommandRegistry& registry) {
  registry.define("get_products", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(products, list_available_products(*db));
    json list = json::array();
    for (const auto& p : products) list.push_back(to_json(p));
    return list;
  });

  registry.define("get_product_by_id", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(id, ctx.arg<std::string>("productId"));
    CVL_TRY(product, find_product(*db, id));
    return to_json(product);
  });

  // Both arguments are read before the write, so a request lacking either one leaves the product
  // as it was.
  registry.define("update_product_availability", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(id, ctx.arg<std::string>("productId"));
    CVL_TRY(available, ctx.arg<bool>("isAvailable"));
    return answer_from(set_product_availability(*db, id, available));
  });

  registry.define("sync_products_from_backend", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    (void)db;
    return json(nullptr);
  });

  registry.define("get_orders", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(orders, list_local_orders(*db));
    json list = json::array();
    for (const auto& o : orders) list.push_back(to_json(o));
    return list;
  });

  registry.define("create_order_local_first", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(order, ctx.arg<Order>("order"));
    // The answer is built from the order the store function hands back, not from the argument, so
    // the caller should go on with the returned one.
    CVL_TRY(created, create_order_local_first(*db, order));
    return to_json(created);
  });

  registry.define("create_reservation_local_first", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(reservation, ctx.arg<Reservation>("reservation"));
    // The reservation is moved because nothing here needs it afterwards; the caller gets just the
    // id.
    CVL_TRY(id, create_reservation_local_first(*db, std::move(reservation)));
    return json(id);
  });

  registry.define("update_order_status", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(id, ctx.arg<std::string>("orderId"));
    // The status is converted to the enum before the update runs, so text that does not convert
    // never reaches the database.
    CVL_TRY(status, ctx.arg<OrderStatus>("status"));
    return answer_from(update_local_order_status(*db, id, status));
  });

  // Reads the order map in AppState and makes no database query. An order is listed while it is
  // pending or preparing and drops out with any other status.
  registry.define("get_kitchen_orders", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(state, ctx.state<AppState>("state"));
    json list = json::array();
    for (const auto& [key, order] : state->order_map)
      if (order.status == OrderStatus::pending || order.status == OrderStatus::preparing)
        list.push_back(to_json(order));
    return list;
  });
}

void register_sync_queue_commands(CommandRegistry& registry) {
  registry.define("trigger_sync_now", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    // Runs the pass on the calling thread, so the answer comes after the send has ended or timed
    // out. The worker's pass handles at most one item, so a single call does not drain a longer
    // queue.
    return answer_from(run_triggered_sync_pass(*db));
  });

  registry.define("get_sync_queue_size", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    // Counts every row, including items that wait for their next attempt and items that were given
    // up.
    CVL_TRY(size, sync_queue_size(*db));
    return json(size);
  });

  registry.define("get_sync_queue_status", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    return sync_queue_status(*db);
  });

  registry.define("list_pending_sync_items", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(limit, ctx.optional_arg<std::int64_t>("limit"));
    // `failed`: the items given up instead, so the station can say so.
    CVL_TRY(failed, ctx.optional_arg<bool>("failed"));
    // With `failed` set, `limit` has no effect: that listing has its own cap of 200. Otherwise an
    // absent limit is passed on as absent and the listing applies its default.
    if (failed.value_or(false)) return list_failed_sync_items(*db);
    return list_pending_sync_items(*db, limit);
  });

  registry.define("mark_sync_item_synced", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(id, ctx.arg<std::string>("id"));
    return answer_from(mark_sync_item_synced(*db, id));
  });

  registry.define("mark_sync_item_failed", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(id, ctx.arg<std::string>("id"));
    CVL_TRY(message, ctx.arg<std::string>("error"));
    // `unreachable`: the send did not reach the cloud (or met a 408, 429 or
    // 5xx), so the item keeps its retries.
    CVL_TRY(unreachable, ctx.optional_arg<bool>("unreachable"));
    // Leaving `unreachable` out counts as a refusal and spends one of the item's retries, so a
    // sender that met an outage has to set it.
    if (unreachable.value_or(false)) {
      CVL_TRY(delay, mark_sync_item_unreachable(*db, id, message));
      (void)delay;
      // The wait is not answered; it is already stored in the row's next_attempt_at, which decides
      // when the item is listed again.
      return json(nullptr);
    }
    return answer_from(mark_sync_item_failed(*db, id, message));
  });

  // Serves a caller that knows the entity but not the queue row's id. Queued items with an action
  // other than create stay and are still sent.
  registry.define("mark_sync_entity_synced", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(db, ctx.state<DbState>("db"));
    CVL_TRY(entity_id, ctx.arg<std::string>("entityId"));
    CVL_TRY(entity_type, ctx.arg<std::string>("entityType"));
    return answer_from(mark_sync_entity_synced(*db, entity_id, entity_type));
  });
}

}  // namespace

void register_store_commands(CommandRegistry& registry) {
  register_order_commands(registry);
  register_sync_queue_commands(registry);
  register_wordpress_commands(registry);
}

}  // namespace cvl
