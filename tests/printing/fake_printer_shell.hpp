// Test fixture: a fake `pwsh` that stands in for Windows printers. Scripts
// are matched against rules in the order they were added: the first rule
// whose text occurs in the script decides the output and exit code; a script
// that matches none prints nothing and exits 0. Every script is recorded.
// While the fixture lives, the Windows printer implementation is selected.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cvl::testing_support {

class FakePrinterShell {
 public:
  FakePrinterShell() {
    char tmpl[] = "/tmp/cvl-fake-printers-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    std::filesystem::create_directories(dir_ / "rules");
    auto path = dir_ / "pwsh";
    std::ofstream f(path);
    f << "#!/bin/sh\n"
         "for a; do script=\"$a\"; done\n"
         "printf '%s\\0' \"$script\" >> \""
      << (dir_ / "scripts").string()
      << "\"\n"
         "for m in \""
      << (dir_ / "rules").string()
      << "\"/*.match; do\n"
         "  [ -e \"$m\" ] || continue\n"
         "  pattern=$(/bin/cat \"$m\")\n"
         "  case \"$script\" in *\"$pattern\"*)\n"
         "    b=\"${m%.match}\"; /bin/cat \"$b.out\"; /bin/cat \"$b.err\" >&2; exit $(/bin/cat \"$b.exit\");;\n"
         "  esac\n"
         "done\n"
         "exit 0\n";
    f.close();
    ::chmod(path.c_str(), 0755);
    const char* old = std::getenv("PATH");
    old_path_ = old != nullptr ? old : "";
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    ::setenv("CVL_PLATFORM", "windows", 1);
  }
  ~FakePrinterShell() {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("CVL_PLATFORM");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FakePrinterShell(const FakePrinterShell&) = delete;
  FakePrinterShell& operator=(const FakePrinterShell&) = delete;

  // Scripts containing `pattern` print `out` (and `err`) and exit with `exit_code`.
  void on(const std::string& pattern, const std::string& out, int exit_code = 0, const std::string& err = "") {
    char name[16];
    std::snprintf(name, sizeof name, "%03d", rule_count_++);
    auto base = dir_ / "rules" / name;
    write(base.string() + ".match", pattern);
    write(base.string() + ".out", out);
    write(base.string() + ".err", err);
    write(base.string() + ".exit", std::to_string(exit_code));
  }

  void clear_rules() {
    std::filesystem::remove_all(dir_ / "rules");
    std::filesystem::create_directories(dir_ / "rules");
  }

  std::vector<std::string> scripts() const {
    std::ifstream f(dir_ / "scripts", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    std::string all = s.str();
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
      auto end = all.find('\0', start);
      out.push_back(all.substr(start, end - start));
      start = end + 1;
    }
    return out;
  }

  // How many recorded scripts contain `text`.
  std::size_t count(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& s : scripts())
      if (s.find(text) != std::string::npos) ++n;
    return n;
  }

 private:
  static void write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }

  std::filesystem::path dir_;
  std::string old_path_;
  int rule_count_ = 0;
};

}  // namespace cvl::testing_support
