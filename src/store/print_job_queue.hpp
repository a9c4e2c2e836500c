// The print-job queue: print requests kept in the local database's
// `print_jobs` table until they are printed or have failed too often. The
// host only stores and lists jobs; the page drains the queue, prints each job
// and reports the outcome. No row is ever deleted.
//
// A job is pending when new, printed once reported so (final), failed after
// each reported failure (one more retry each). A pending or failed job with
// retries below max_retries (5) is listed, oldest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

struct NewPrintJob {
  std::string order_id;
  std::optional<std::string> order_number;
  std::optional<std::string> template_name;  // "POS" when absent
  std::string payload;                       // opaque to the host
};

// Inserts a pending job with a new UUID v4 id; answers the id.
// Error: "Failed to enqueue print job: " + the database's text.
Result<std::string> enqueue_print_job(const DbState& db, const NewPrintJob& job);

// Up to `limit` eligible jobs (20 when absent, clamped to 1..100), oldest
// first, as the page's print-job objects {id, orderId, orderNumber, template,
// payload, status, retries, maxRetries, lastError}.
// Error: "Failed to list print jobs: " + the database's text.
Result<json> list_pending_print_jobs(const DbState& db, std::optional<std::int64_t> limit);

// Sets the job printed and clears its last error. An unknown id changes
// nothing and is not an error.
// Error: "Failed to mark print job printed: " + the database's text.
Status mark_print_job_printed(const DbState& db, std::string_view id);

// Sets the job failed with `error_text` and one more retry, counted inside
// the one UPDATE so that two drains reporting at once both count. An unknown
// id changes nothing and is not an error.
// Error: "Failed to mark print job failed: " + the database's text.
Status mark_print_job_failed(const DbState& db, std::string_view id, std::string_view error_text);

}  // namespace cvl
