// Test fixture: fake `pwsh` and/or `powershell` programs in a private folder
// that is put alone on PATH. Each run records its program name, arguments,
// execution-policy variable and standard input target in the folder, then
// copies a .ps1 file argument (and its mode), then prints marker output chosen through FAKE_PS_* variables (defaults:
// "out:"
// + program name on stdout, nothing on stderr, exit code 0).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/recorded_run.hpp"

namespace cvl::testing_support {

struct FakeRun {
  std::string program;
  std::vector<std::string> args;
  std::string policy;  // PSExecutionPolicyPreference as the child saw it
  std::string stdin_target;
  std::string script;       // a copy of a .ps1 file argument, when one existed
  std::string script_mode;  // its permission bits, e.g. "600"
};

class FakePowerShell {
 public:
  // `programs`: which fakes to install ("pwsh", "powershell").
  explicit FakePowerShell(std::vector<std::string> programs = {"pwsh", "powershell"}) {
    char tmpl[] = "/tmp/cvl-fake-ps-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ / "log");
    for (const auto& p : programs) install(p, true);
    const char* old = std::getenv("PATH");
    old_path_ = old != nullptr ? old : "";
    ::setenv("PATH", dir_.c_str(), 1);
    ::setenv("FAKE_PS_LOG", (dir_ / "log").c_str(), 1);
  }
  ~FakePowerShell() {
    ::setenv("PATH", old_path_.c_str(), 1);
    for (const char* v : {"FAKE_PS_LOG", "FAKE_PS_OUT", "FAKE_PS_ERR", "FAKE_PS_EXIT", "FAKE_PS_SLEEP"}) ::unsetenv(v);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakePowerShell(const FakePowerShell&) = delete;
  FakePowerShell& operator=(const FakePowerShell&) = delete;

  // Installs a fake; `executable` false leaves it without the execute bit.
  void install(const std::string& program, bool executable) {
    auto path = dir_ / program;
    std::ofstream f(path);
    f << "#!/bin/sh\n"
         "f=\"$FAKE_PS_LOG/$$\"\n"
         "printf '%s\\0' \""
      << program
      << "\" > \"$f.args\"\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$f.args\"; done\n"
         "printf '%s' \"$PSExecutionPolicyPreference\" > \"$f.policy\"\n"
         "/bin/readlink /proc/self/fd/0 > \"$f.stdin\"\n"
         "for a in \"$@\"; do case \"$a\" in *.ps1) [ -f \"$a\" ] && /bin/cp \"$a\" \"$f.script\" && "
         "/usr/bin/stat -c %a \"$a\" > \"$f.mode\";; esac; done\n"
         "if [ -n \"$FAKE_PS_SLEEP\" ]; then /bin/sleep \"$FAKE_PS_SLEEP\"; fi\n"
         "printf '%s' \"${FAKE_PS_OUT-out:"
      << program
      << "}\"\n"
         "printf '%s' \"$FAKE_PS_ERR\" >&2\n"
         "exit \"${FAKE_PS_EXIT:-0}\"\n";
    f.close();
    ::chmod(path.c_str(), executable ? 0755 : 0644);
  }

  // Replaces a fake with a script of the test's own.
  void install_script(const std::string& program, const std::string& text) {
    auto path = dir_ / program;
    std::ofstream f(path);
    f << text;
    f.close();
    ::chmod(path.c_str(), 0755);
  }

  const std::filesystem::path& dir() const { return dir_; }

  // Every recorded run (order not guaranteed between concurrent runs).
  std::vector<FakeRun> runs() const {
    std::vector<FakeRun> out;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "log")) {
      if (e.path().extension() != ".args") continue;
      FakeRun run;
      auto stem = e.path().parent_path() / e.path().stem();
      std::string all = read(e.path());
      split_recorded_run(all, run.program, run.args);
      run.policy = read(stem.string() + ".policy");
      run.stdin_target = read(stem.string() + ".stdin");
      while (!run.stdin_target.empty() && run.stdin_target.back() == '\n') run.stdin_target.pop_back();
      run.script = read(stem.string() + ".script");
      run.script_mode = read(stem.string() + ".mode");
      while (!run.script_mode.empty() && run.script_mode.back() == '\n') run.script_mode.pop_back();
      out.push_back(std::move(run));
    }
    return out;
  }

  static std::string read(const std::filesystem::path& p) { return read_file_bytes(p); }

 private:
  std::filesystem::path dir_;
  std::string old_path_;
};

}  // namespace cvl::testing_support
