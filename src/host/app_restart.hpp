// Restarting the program: the platform arranges the relaunch, then this
// process waits one second and ends with exit code 0, without closing its
// windows first. Only a failure returns.
#pragma once

#include <chrono>
#include <functional>

#include "common/result.hpp"
#include "platform/relauncher.hpp"

namespace cvl {

struct RestartHooks {
  std::chrono::milliseconds wait{1000};
  // Ends the process; tests replace it.
  std::function<void(int)> exit_process;
};

// Blocks the calling thread (a blocking-pool worker) for `wait`.
Status restart_app(Relauncher& relauncher, RestartHooks hooks = {});

}  // namespace cvl
