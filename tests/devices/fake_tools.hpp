// Test fixture: fake command-line programs (pwsh, lpstat, lpadmin, sh, ping,
// ...) in a private folder put on PATH. Every run is recorded in order with
// its program name and arguments; its answer comes from the first rule whose
// text occurs in "program arg1 arg2 ..." (stdout, stderr, exit code). A run
// that no rule matches prints nothing and exits with 1.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/recorded_run.hpp"

namespace cvl::test {

struct ToolRun {
  std::string program;
  std::vector<std::string> args;

  // The last argument: the script of a PowerShell run.
  std::string script() const { return args.empty() ? std::string() : args.back(); }
};

class FakeTools {
 public:
  // `only_these`: PATH holds nothing but the fakes (so a missing program
  // really is missing); otherwise the fakes come first on the old PATH.
  explicit FakeTools(std::vector<std::string> programs, bool only_these = true) {
    char tmpl[] = "/tmp/cvl-fake-tools-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ / "log");
    std::filesystem::create_directories(dir_ / "rules");
    std::filesystem::create_directories(dir_ / "bin");
    for (const auto& p : programs) install(p);
    const char* old = std::getenv("PATH");
    old_path_ = old != nullptr ? old : "";
    std::string path = (dir_ / "bin").string();
    if (!only_these) path += ":" + old_path_;
    ::setenv("PATH", path.c_str(), 1);
    ::setenv("FAKE_TOOLS_DIR", dir_.c_str(), 1);
  }
  ~FakeTools() {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("FAKE_TOOLS_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakeTools(const FakeTools&) = delete;
  FakeTools& operator=(const FakeTools&) = delete;

  void install(const std::string& program) {
    auto path = dir_ / "bin" / program;
    std::ofstream f(path);
    f << "#!/bin/sh\n"
         "d=\"$FAKE_TOOLS_DIR\"\n"
         "n=$(/bin/cat \"$d/counter\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/counter\"\n"
         "f=\"$d/log/$(printf %06d $n)\"\n"
         "printf '%s\\0' '"
      << program
      << "' > \"$f\"\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$f\"; done\n"
         "all=\""
      << program
      << " $*\"\n"
         "for m in \"$d\"/rules/*.match; do\n"
         "  [ -e \"$m\" ] || continue\n"
         "  r=\"${m%.match}\"\n"
         "  pat=$(/bin/cat \"$m\")\n"
         "  case \"$all\" in *\"$pat\"*)\n"
         "    /bin/cat \"$r.out\"; /bin/cat \"$r.err\" >&2; exit $(/bin/cat \"$r.code\") ;;\n"
         "  esac\n"
         "done\n"
         "exit 1\n";
    f.close();
    ::chmod(path.c_str(), 0755);
  }

  // Runs whose command line contains `match` print `out` and `err` and exit
  // with `code`. Rules are tried in the order they were added.
  void on(const std::string& match, const std::string& out, int code = 0, const std::string& err = "") {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", rules_++);
    auto base = dir_ / "rules" / name;
    write(base.string() + ".out", out);
    write(base.string() + ".err", err);
    write(base.string() + ".code", std::to_string(code));
    write(base.string() + ".match", match);
  }

  std::vector<ToolRun> runs() const {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "log")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::vector<ToolRun> out;
    for (const auto& file : files) {
      std::string all = read(file);
      ToolRun run;
      testing_support::split_recorded_run(all, run.program, run.args);
      out.push_back(std::move(run));
    }
    return out;
  }

  // The scripts of every PowerShell run, in order.
  std::vector<std::string> scripts() const {
    std::vector<std::string> out;
    for (const auto& r : runs())
      if (r.program == "pwsh" || r.program == "powershell") out.push_back(r.script());
    return out;
  }

  const std::filesystem::path& dir() const { return dir_; }

  static std::string read(const std::filesystem::path& p) { return testing_support::read_file_bytes(p); }
  static void write(const std::filesystem::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
  }

 private:
  std::filesystem::path dir_;
  std::string old_path_;
  int rules_ = 0;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace cvl::test
