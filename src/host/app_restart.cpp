#include "host/app_restart.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "common/log.hpp"
#include "platform/executable_location.hpp"

namespace cvl {

Status restart_app(Relauncher& relauncher, RestartHooks hooks) {
  auto exe = current_executable_path();
  if (!exe) return error("Failed to get executable path: " + exe.error());
  CVL_TRY(started, relauncher.relaunch(*exe));
  (void)started;
  std::this_thread::sleep_for(hooks.wait);
  if (hooks.exit_process) {
    hooks.exit_process(0);
    return ok_status();
  }
  log_flush();
  std::fflush(nullptr);
  // At once: no window closing, and no static destructors racing the
  // runtime's threads.
  std::_Exit(0);
}

}  // namespace cvl
