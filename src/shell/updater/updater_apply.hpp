// Installing a staged update at start-up, before the window exists. The
// staged package is verified again (record, target, version newer than the
// running one, signature with the key setting); a package that fails is
// removed with a log line and the program starts as it is.
//
// Windows: a Windows Installer package runs as
//   msiexec /i <package> /passive AUTOLAUNCHAPP=True
// and an .exe installer as <package> /P (its passive mode); either way the
// program then ends, and the installer starts it again when done.
// Linux: the package is the program's executable itself. It is copied next
// to the running executable and renamed over it (one atomic step), and the
// program starts again from the new file with the same arguments. When that
// folder is not writable the update is not applied (a log line says so) and
// stays staged.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/updater/updater.hpp"

namespace cvl {

enum class ApplyOutcome {
  nothing,            // nothing staged, or a stale record of an installed version
  refused,            // staged package failed its checks and was removed
  not_applied,        // verified, but it could not be put in place (kept staged)
  installer_started,  // Windows: installer started, the process ends
  replaced,           // Linux: executable replaced, the program starts anew
};

struct ApplyHooks {
  // The running executable and its arguments; empty: this process's own.
  std::filesystem::path executable;
  std::vector<std::string> argv;
  // Ends the process (Windows, after starting the installer).
  std::function<void(int)> exit_process;
  // Replaces the process with the new executable (Linux); returns only on failure.
  std::function<void(const std::filesystem::path&, const std::vector<std::string>&)> exec_program;
};

// The argument vector that installs `package` on Windows.
std::vector<std::string> windows_installer_argv(const std::filesystem::path& package);

// Called once, early in start-up.
ApplyOutcome apply_staged_update(const UpdaterSettings& settings, ApplyHooks hooks = {});

}  // namespace cvl
