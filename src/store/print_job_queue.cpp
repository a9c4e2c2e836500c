/*
 * Runs one SQL statement per call against `print_jobs` and hands back the outcome, with the
 * database's text behind a fixed prefix on failure. A job enters as pending with no retries, is
 * read back by the list query, and drops out of that list once it is marked printed or its retries
 * reach max_retries. The row itself carries the whole state, so nothing is remembered here between
 * calls.
 */
#include "store/print_job_queue.hpp"

#include <algorithm>

#include "common/clock.hpp"
#include "common/ids.hpp"

namespace cvl {

namespace {

json text_or_null(const SqlRow& row, std::string_view column) {
  auto value = row.text(column);
  return value ? json(*value) : json(nullptr);
}

// A column that yields no value falls back instead of refusing the row, so one odd row does not
// fail the whole list. Only order_number and last_error come out as null; the other texts become
// "".
json print_job_json(const SqlRow& row) {
  json job = json::object();
  job["id"] = row.text("id").value_or("");
  job["orderId"] = row.text("order_id").value_or("");
  job["orderNumber"] = text_or_null(row, "order_number");
  job["template"] = row.text("template").value_or("");
  job["payload"] = row.text("payload").value_or("");
  job["status"] = row.text("status").value_or("");
  job["retries"] = row.integer("retries").value_or(0);
  job["maxRetries"] = row.integer("max_retries").value_or(5);
  job["lastError"] = text_or_null(row, "last_error");
  return job;
}

}  // namespace

Result<std::string> enqueue_print_job(const DbState& db, const NewPrintJob& job) {
  const std::string id = new_uuid_v4();
  const std::string now = utc_now_rfc3339();
  // One clock reading fills both ?6 and ?7, so a new job has equal created_at and updated_at.
  auto inserted = db.execute(
      "INSERT INTO print_jobs (id, order_id, order_number, template, payload, status, retries, max_retries, "
      "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, 'pending', 0, 5, ?6, ?7)",
      {id, job.order_id, job.order_number, job.template_name.value_or("POS"), job.payload, now, now});
  if (!inserted) return error("Failed to enqueue print job: " + inserted.error());
  return id;
}

Result<json> list_pending_print_jobs(const DbState& db, std::optional<std::int64_t> limit) {
  // The lower bound matters because SQLite treats a negative LIMIT as no limit: -1 becomes 1 here,
  // and 500 becomes 100.
  const std::int64_t count = std::clamp<std::int64_t>(limit.value_or(20), 1, 100);
  auto rows = db.query(
      "SELECT id, order_id, order_number, template, payload, status, retries, max_retries, last_error "
      "FROM print_jobs WHERE status IN ('pending', 'failed') AND retries < max_retries "
      "ORDER BY created_at ASC LIMIT ?1",
      {count});
  if (!rows) return error("Failed to list print jobs: " + rows.error());
  json jobs = json::array();
  for (const auto& row : *rows) jobs.push_back(print_job_json(row));
  return jobs;
}

Status mark_print_job_printed(const DbState& db, std::string_view id) {
  auto updated = db.execute(
      "UPDATE print_jobs SET status = 'printed', printed_at = ?2, updated_at = ?2, last_error = NULL WHERE id = ?1",
      {id, utc_now_rfc3339()});
  if (!updated) return error("Failed to mark print job printed: " + updated.error());
  return ok_status();
}

// The new count alone decides whether the job is listed again: with max_retries 5, a fourth
// failure stores 4 and the job stays eligible, while a fifth stores 5, fails `retries <
// max_retries` and ends the attempts. The status reads 'failed' in both cases.
Status mark_print_job_failed(const DbState& db, std::string_view id, std::string_view error_text) {
  // A retries value that is not an integer counts as 0, as when it is read.
  auto updated = db.execute(
      "UPDATE print_jobs SET status = 'failed', "
      "retries = (CASE WHEN typeof(retries) = 'integer' THEN retries ELSE 0 END) + 1, "
      "last_error = ?2, updated_at = ?3 WHERE id = ?1",
      {id, error_text, utc_now_rfc3339()});
  if (!updated) return error("Failed to mark print job failed: " + updated.error());
  return ok_status();
}

}  // namespace cvl
