// The link between `trigger_sync_now` and the sync worker: the worker module
// installs its one-pass function at start-up, and the command runs it on
// demand. Until a pass is installed, a triggered pass does nothing.
#pragma once

#include <functional>

#include "common/result.hpp"
#include "store/database.hpp"

namespace cvl {

// One pass over the outbox; the error is the pass's own text.
using SyncPassFn = std::function<Status(const DbState&)>;

// Replaces the installed pass (thread-safe).
void install_sync_pass(SyncPassFn pass);

// Runs the installed pass on the calling thread.
Status run_triggered_sync_pass(const DbState& db);

}  // namespace cvl
