#include "store/sync_worker.hpp"

#include <boost/asio/steady_timer.hpp>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/clock.hpp"
#include "common/http_client.hpp"
#include "common/log.hpp"
#include "common/runtime.hpp"
#include "common/text.hpp"
#include "store/sync_backoff.hpp"
#include "store/sync_queue.hpp"
#include "store/sync_trigger.hpp"

namespace cvl {

namespace {

// The most urgent due items; a pass takes the first that no other pass holds.
constexpr const char* kSelectDue =
    "SELECT id, COALESCE(entity_id, id) AS entity_id, entity_type, action, payload, retries, max_retries, priority "
    "FROM sync_queue "
    "WHERE next_attempt_at IS NULL OR next_attempt_at <= datetime('now') "
    "ORDER BY priority DESC, queued_at ASC LIMIT ?1";
// Whether a claimed item is still there and due: another pass may have sent
// and deleted it, or put it off, between the select and the claim.
constexpr const char* kStillDue =
    "SELECT 1 FROM sync_queue WHERE id = ?1 AND (next_attempt_at IS NULL OR next_attempt_at <= datetime('now'))";
constexpr const char* kDelete = "DELETE FROM sync_queue WHERE id = ?1";
constexpr const char* kRetryUpdate =
    "UPDATE sync_queue SET retries = ?2, last_error = ?3, next_attempt_at = datetime('now', ?4 || ' seconds') "
    "WHERE id = ?1";

// A variable that is unset or not valid text counts as unset.
std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

bool is_connection_failure(std::string_view text) {
  return text.find("tcp connect error") != std::string_view::npos ||
         text.find("connection refused") != std::string_view::npos ||
         text.find(
             "Hedef makine etkin olarak reddetti\xC4\x9F"
             "inden") != std::string_view::npos;
}

Result<std::string> text_column(const SqlRow& row, std::string_view name) {
  auto v = row.text(name);
  if (!v) return error("column `" + std::string(name) + "` is not text");
  return *v;
}

// The items that passes are working on now, per database file. The worker's
// pass and a triggered pass run side by side; each claims its item here
// before it sends it and releases it after the row is updated or deleted, so
// neither sends an item the other holds.
class InFlightItems {
 public:
  static InFlightItems& instance() {
    static InFlightItems items;
    return items;
  }

  bool claim(const std::string& key) {
    std::lock_guard lock(mutex_);
    return keys_.insert(key).second;
  }
  void release(const std::string& key) {
    std::lock_guard lock(mutex_);
    keys_.erase(key);
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return keys_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> keys_;
};

// One claimed item; released when the pass is done with it.
class ItemClaim {
 public:
  ItemClaim() = default;
  ItemClaim(const ItemClaim&) = delete;
  ItemClaim& operator=(const ItemClaim&) = delete;
  ~ItemClaim() { release(); }

  bool take(std::string key) {
    release();
    if (!InFlightItems::instance().claim(key)) return false;
    key_ = std::move(key);
    return true;
  }
  void release() {
    if (key_) InFlightItems::instance().release(*key_);
    key_.reset();
  }

 private:
  std::optional<std::string> key_;
};

// Claims the first due item among `rows` that no other pass holds and that
// is still due once claimed; nullptr when there is none.
Result<const SqlRow*> claim_due_item(const DbState& db, const std::vector<SqlRow>& rows, ItemClaim& claim) {
  const std::string file = db.options().file.string();
  for (const SqlRow& row : rows) {
    auto id = row.text("id");
    if (!id) return &row;  // unreadable: the pass reports it as it always has
    if (!claim.take(file + '\n' + *id)) continue;
    CVL_TRY(still, db.query(kStillDue, {*id}));
    if (!still.empty()) return &row;
    claim.release();
  }
  return static_cast<const SqlRow*>(nullptr);
}

Status retry_update(const DbState& db, const std::string& id, std::int64_t n, const std::string& last_error,
                    std::int64_t delay) {
  auto r = db.execute(kRetryUpdate, {id, n, last_error, delay});
  if (!r) return r.take_error();
  return ok_status();
}

}  // namespace

Status run_sync_pass(const DbState& db, const SyncSettings& settings) {
  // Room for every item the other passes hold, and one more.
  const auto limit = static_cast<std::int64_t>(InFlightItems::instance().size() + 1);
  CVL_TRY(rows, db.query(kSelectDue, {limit}));
  if (rows.empty()) return ok_status();
  ItemClaim claim;
  CVL_TRY(claimed, claim_due_item(db, rows, claim));
  if (claimed == nullptr) return ok_status();
  const SqlRow& row = *claimed;
  CVL_TRY(id, text_column(row, "id"));
  CVL_TRY(entity, text_column(row, "entity_type"));
  CVL_TRY(action, text_column(row, "action"));
  CVL_TRY(payload, text_column(row, "payload"));
  CVL_TRY(entity_id, text_column(row, "entity_id"));
  const std::int64_t retries = row.integer("retries").value_or(0);
  const std::int64_t max_retries = row.integer("max_retries").value_or(3);

  if (ascii_lower(env_text("CVL_SKIP_REMOTE_SYNC").value_or("true")) == "true") return ok_status();

  if ((entity != "order" && entity != "reservation") || action != "create") {
    (void)db.execute(kDelete, {id});
    return ok_status();
  }

  const std::string base = env_text("CVL_BACKEND_BASE").value_or("http://localhost:3000");
  const std::string tenant = env_text("CVL_TENANT_ID").value_or("default-tenant-001");
  const std::string restaurant = env_text("CVL_RESTAURANT_ID").value_or("default-restaurant-001");
  HttpRequest req;
  req.method = "POST";
  req.url = base + "/api/" + tenant + "/restaurants/" + restaurant + (entity == "order" ? "/orders" : "/reservations");
  // The entity's id (an order's client id, as the page's post sends it): a
  // repeat of a post whose answer was lost (the station stopped, the link
  // dropped) is the same order to the cloud.
  req.headers = {{"Content-Type", "application/json"}, {"Idempotency-Key", entity_id}};
  req.body = payload;
  req.keep_body = false;
  req.connect_timeout = settings.connect_timeout;
  req.total_timeout = settings.total_timeout;
  auto sent = http_send(req);

  const std::string n = std::to_string(retries + 1);
  const std::string max = std::to_string(max_retries);
  const std::string what = entity + " " + id;
  if (sent && (sent->status == 200 || sent->status == 201)) {
    (void)db.execute("UPDATE sync_queue SET synced_at = ?2 WHERE id = ?1", {id, utc_now_rfc3339()});
    CVL_TRY(deleted, db.execute(kDelete, {id}));
    (void)deleted;
    log_out("\xE2\x9C\x85 Synced " + what + " successfully");
    // The cloud is back: whatever the outage put off goes now.
    CVL_TRY(released, release_outage_deferred_items(db));
    (void)released;
    return ok_status();
  }
  if (sent && is_cloud_refusal(sent->status)) {
    const std::string status_text = http_status_text(sent->status);
    if (retries < max_retries) {
      const std::int64_t delay = sync_backoff_seconds(retries);
      CVL_TRY(done, retry_update(db, id, retries + 1, "HTTP " + status_text + ": " + status_text, delay));
      (void)done;
      log_out("\xE2\x9A\xA0\xEF\xB8\x8F  Sync failed for " + what + ", retrying in " + std::to_string(delay) +
              "s (attempt " + n + "/" + max + ")");
      return ok_status();
    }
    // Given up: kept and counted as failed, and never due again.
    CVL_TRY(kept, db.execute("UPDATE sync_queue SET last_error = ?2, next_attempt_at = ?3 WHERE id = ?1",
                             {id, "Max retries (" + max + ") exceeded. Last status: " + status_text,
                              std::string(kSyncGivenUpAt)}));
    (void)kept;
    log_out("\xE2\x9D\x8C Failed to sync " + what + " after " + max + " retries");
    return ok_status();
  }
  // The cloud was not reached, or could not take the item now (408, 429,
  // 5xx, or an answer that is no verdict): the item keeps its retries however
  // long this lasts, and one at its limit keeps the refusal it has.
  const std::string cause = sent ? "HTTP " + http_status_text(sent->status) : sent.error();
  CVL_TRY(delay, mark_sync_item_unreachable(db, id, cause));
  const std::string outcome = sent ? "Cloud answered " + http_status_text(sent->status) + " for " + what
                                   : "Cloud not reached for " + what + " (" + cause + ")";
  if (retries >= max_retries)
    log_out("\xE2\x9A\xA0\xEF\xB8\x8F  " + outcome + ", kept as failed after " + max + " retries, one more try in " +
            std::to_string(delay) + "s");
  else if (sent)
    log_out("\xE2\x9A\xA0\xEF\xB8\x8F  " + outcome + ", kept for another try in " + std::to_string(delay) + "s");
  else
    log_out("\xE2\x9A\xA0\xEF\xB8\x8F  " + outcome + ", kept in the queue, retrying in " + std::to_string(delay) + "s");
  return ok_status();
}

void SyncWorkerReport::after_pass(const Status& pass) {
  if (pass) {
    if (offline_ > 0) log_err("[SYNC] Backend connection restored. Sync resumed successfully.");
    offline_ = 0;
    return;
  }
  if (is_connection_failure(pass.error())) {
    const bool first = offline_ == 0;
    ++offline_;
    if (first)
      log_err("[SYNC] Backend server not available (this is normal in offline mode). Sync will retry automatically.");
    else if (offline_ % 1000 == 0)
      log_err("[SYNC] Still offline. Error count: " + std::to_string(offline_) +
              " (sync will continue when backend is available)");
    return;
  }
  log_err("[SYNC] sync worker error: " + pass.error());
}

namespace {

struct SyncLoop : std::enable_shared_from_this<SyncLoop> {
  Runtime* runtime = nullptr;
  DbState db;
  SyncSettings settings;
  SyncWorkerReport report;
  bool refused = false;  // the last post was refused; only the first such is logged

  explicit SyncLoop(DbState d) : db(std::move(d)) {}

  void pass() {
    auto self = shared_from_this();
    auto not_taken = runtime->post_sync([self] {
      // Whatever a pass throws, the loop goes on to the next one.
      Status pass = ok_status();
      if (auto escaped = run_guarded([&] { pass = run_sync_pass(self->db, self->settings); }))
        pass = error(failed_text("sync pass", *escaped));
      self->report.after_pass(pass);
      self->next();
    });
    if (!not_taken) {
      refused = false;
      return;
    }
    // No thread could take the pass now (the system's thread limit): the
    // loop tries again after its pause instead of ending.
    if (!refused) log_err("[SYNC] sync pass not started (" + *not_taken + "), trying again");
    refused = true;
    next();
  }

  void next() {
    auto self = shared_from_this();
    auto timer = std::make_shared<boost::asio::steady_timer>(runtime->io(), settings.period);
    timer->async_wait([self, timer](const boost::system::error_code& ec) {
      if (!ec) self->pass();
    });
  }
};

}  // namespace

void start_sync_worker(Runtime& runtime, DbState db, SyncSettings settings) {
  install_sync_pass([settings](const DbState& d) { return run_sync_pass(d, settings); });
  auto loop = std::make_shared<SyncLoop>(std::move(db));
  loop->runtime = &runtime;
  loop->settings = settings;
  loop->pass();
}

}  // namespace cvl
