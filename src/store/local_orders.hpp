// Orders and reservations kept locally first. Each write stores the local
// row and queues its outbox item (`sync_queue`) in one transaction, so the
// cloud never misses a stored change and a failure leaves nothing behind.
// Every error text is the command's prefix followed by the database's text.
#pragma once

#include <string>
#include <vector>

#include "common/result.hpp"
#include "store/database.hpp"
#include "store/order_records.hpp"

namespace cvl {

// Stores `order` under its id (a new UUID when empty) and a number unique in
// the orders table, with status "pending" and source "pos", and queues an
// urgent order/create item carrying the order's 18-key payload.
// Errors: "DB insert failed: ...", "Queue insert failed: ..." (nothing is
// stored in either case).
Result<CreateOrderResult> create_order_local_first(const DbState& db, const Order& order);

// Every stored order, newest first. Errors: "Failed to fetch orders: ...",
// "Failed to parse order items: ...".
Result<std::vector<Order>> list_local_orders(const DbState& db);

// Sets an order's status and queues an order/update item whose payload is the
// status as a JSON string ("\"Ready\""). An unknown id changes no row but
// still queues the item. Errors: "DB update failed: ...", "Queue insert failed: ...".
Status update_local_order_status(const DbState& db, const std::string& order_id, OrderStatus status);

// Stores `reservation` under a new id with fresh times and status "confirmed"
// and queues a reservation/create item carrying the reservation as JSON.
// Answers the new id. Errors: "DB insert failed: ...", "Queue insert failed: ...".
Result<std::string> create_reservation_local_first(const DbState& db, Reservation reservation);

}  // namespace cvl
