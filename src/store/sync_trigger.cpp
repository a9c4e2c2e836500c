/*
 * Holds one replaceable pass function behind a mutex, for a caller to run on demand.
 */
#include "store/sync_trigger.hpp"

#include <mutex>

namespace cvl {

namespace {
std::mutex& pass_mutex() {
  static std::mutex m;
  return m;
}
SyncPassFn& installed_pass() {
  static SyncPassFn pass;
  return pass;
}
}  // namespace

void install_sync_pass(SyncPassFn pass) {
  std::lock_guard lock(pass_mutex());
  installed_pass() = std::move(pass);
}

Status run_triggered_sync_pass(const DbState& db) {
  SyncPassFn pass;
  {
    // Only the copy is made under the lock; the pass may wait on the network, and installing must
    // not wait for it.
    std::lock_guard lock(pass_mutex());
    pass = installed_pass();
  }
  if (!pass) return ok_status();
  return pass(db);
}

}  // namespace cvl
