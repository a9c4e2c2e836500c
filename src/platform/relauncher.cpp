#include "platform/relauncher.hpp"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/platform.hpp"
#include "common/process.hpp"
#include "platform/executable_location.hpp"
#include "platform/powershell_runner.hpp"

namespace cvl {

namespace {

class WindowsRelauncher : public Relauncher {
 public:
  Status relaunch(const std::filesystem::path& executable) override {
    auto r = spawn_detached({"powershell", "-Command", windows_relaunch_script(executable)});
    if (!r) return error("Failed to spawn PowerShell: " + r.error());
    return ok_status();
  }
};

// A child waits until this process has ended (so the new one finds the
// database, the LAN port and the window free), then becomes the new program.
// Between fork and exec only async-signal-safe calls are made.
class LinuxRelauncher : public Relauncher {
 public:
  Status relaunch(const std::filesystem::path& executable) override {
    std::vector<std::string> args = current_process_argv();
    if (args.empty()) args.push_back(executable.string());
    std::string exe = executable.string();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) return error(std::string("Failed to relaunch: ") + std::strerror(errno));
    if (child == 0) {
      timespec pause{0, 20 * 1000 * 1000};
      // At most about ten seconds: a parent that lingers does not block the relaunch forever.
      for (int i = 0; i < 500 && ::getppid() == parent; ++i) ::nanosleep(&pause, nullptr);
      ::syscall(SYS_close_range, 3u, ~0u, 0u);
      ::execv(exe.c_str(), argv.data());
      ::_exit(127);
    }
    return ok_status();
  }
};

}  // namespace

std::string windows_relaunch_script(const std::filesystem::path& executable) {
  return "Start-Sleep -Milliseconds 500; Start-Process -FilePath '" + escape_ps_literal(executable.string()) + "'";
}

std::unique_ptr<Relauncher> make_windows_relauncher() { return std::make_unique<WindowsRelauncher>(); }
std::unique_ptr<Relauncher> make_linux_relauncher() { return std::make_unique<LinuxRelauncher>(); }

std::unique_ptr<Relauncher> make_relauncher() {
  if (current_platform() == Platform::windows) return make_windows_relauncher();
  return make_linux_relauncher();
}

}  // namespace cvl
