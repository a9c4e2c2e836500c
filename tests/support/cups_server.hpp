// Test fixture: a private CUPS scheduler on a free loopback port, with its
// own configuration, spool, cache, state and log folders in a temporary
// folder. CUPS_SERVER points the client tools at it while the fixture
// lives. Needs cupsd and root (cupsd drops to its own user for backends).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/process.hpp"
#include "support/loopback_listener.hpp"

// Runs cupsd as a child process for as long as the fixture object lives. The constructor writes
// the configuration, spawns the daemon, sets CUPS_SERVER and polls until the scheduler answers. It
// reports failure through running() and why_not(), so a test looks at running() before it adds
// queues.
extern char** environ;

namespace cvl::testing_support {

class CupsServer {
 public:
  CupsServer() {
    // Returning here leaves pid_ at -1 and dir_ empty, so the destructor has no process to stop
    // and no folder to remove.
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/cupsd")) {
      why_not_ = "needs root and cupsd";
      return;
    }
    char tmpl[] = "/tmp/cvl-cups-XXXXXX";
    // mkdtemp creates the folder with mode 0700; the chmod lets the user that backends run as pass
    // through it.
    dir_ = ::mkdtemp(tmpl);
    ::chmod(dir_.c_str(), 0755);
    for (const char* sub : {"conf", "conf/ppd", "spool", "cache", "state", "log"})
      std::filesystem::create_directories(dir_ / sub);
    {
      LoopbackListener probe;  // a free port, released at once
      port_ = probe.port();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before
    // cupsd reads it.
    std::ofstream(dir_ / "conf/cupsd.conf") << "Listen 127.0.0.1:" << port_
                                            << "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                                               "DefaultAuthType None\n"
                                               "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                               "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                                               "    Allow all\n  </Limit>\n</Policy>\n";
    std::ofstream(dir_ / "conf/cups-files.conf")
        << "ServerRoot " << (dir_ / "conf").string() << "\nRequestRoot " << (dir_ / "spool").string() << "\nCacheDir "
        << (dir_ / "cache").string() << "\nStateDir " << (dir_ / "state").string() << "\nTempDir "
        << (dir_ / "spool").string() << "\nErrorLog " << (dir_ / "log/error_log").string() << "\nAccessLog "
        << (dir_ / "log/access_log").string() << "\nPageLog " << (dir_ / "log/page_log").string()
        << "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
        << "SystemGroup root\n";
    // With -f cupsd stays in the foreground, so pid_ is the daemon itself and not a parent that
    // exits early.
    std::vector<std::string> args = {
        "cupsd", "-f", "-c", (dir_ / "conf/cupsd.conf").string(), "-s", (dir_ / "conf/cups-files.conf").string()};
    std::vector<char*> argv;
    // The pointers lead into the strings of `args`, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, "/usr/sbin/cupsd", nullptr, nullptr, argv.data(), environ) != 0) {
      // A failed spawn leaves pid_ unspecified, and the destructor would signal whatever process
      // it named.
      pid_ = -1;
      why_not_ = "cupsd did not start";
      return;
    }
    const char* old = std::getenv("CUPS_SERVER");
    // Copied before setenv, which may invalidate the pointer from getenv.
    if (old != nullptr) old_server_ = old;
    ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port_)).c_str(), 1);
    // Up to 100 tries with 50 ms between them: about five seconds, plus the time lpstat takes.
    for (int i = 0; i < 100; ++i) {
      auto r = run_process({"lpstat", "-r"});
      // The text decides: "scheduler is not running" does not contain the phrase searched for.
      if (r && r->out.find("scheduler is running") != std::string::npos) {
        running_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why_not_ = "cupsd did not answer";
  }
  ~CupsServer() {
    // kill with -1 would signal every process it may reach. Waiting for the exit also keeps the
    // daemon from writing into the folder while it is removed.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (old_server_.empty())
      ::unsetenv("CUPS_SERVER");
    else
      ::setenv("CUPS_SERVER", old_server_.c_str(), 1);
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;

  bool running() const { return running_; }
  const std::string& why_not() const { return why_not_; }

  // A raw queue whose device is `uri`.
  bool add_raw_queue(const std::string& name, const std::string& uri) {
    // After -p, -E enables the queue and lets it accept jobs; before it, the option would ask for
    // encryption.
    auto r = run_process({"lpadmin", "-p", name, "-E", "-v", uri, "-m", "raw"});
    return r && r->exit_code == 0;
  }

 private:
  std::filesystem::path dir_;
  std::uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
  std::string why_not_;
  std::string old_server_;
};

}  // namespace cvl::testing_support
