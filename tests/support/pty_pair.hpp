// Test fixture: socat's pair of pseudo-terminals standing in for a serial
// port (one end, given to the code under test) and the device on its other
// end (read by the test). socat is stopped by its process id on destruction.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace cvl::testing_support {

class PtyPair {
 public:
  PtyPair() {
    char tmpl[] = "/tmp/cvl-pty-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    port_ = dir_ / "port";
    device_ = dir_ / "device";
    std::vector<std::string> args = {"socat", "pty,raw,echo=0,link=" + port_.string(),
                                     "pty,raw,echo=0,link=" + device_.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "socat", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 300 && pid_ > 0 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ready()) reader_ = ::open(device_.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    if (reader_ >= 0) ::close(reader_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ready() const { return std::filesystem::exists(port_) && std::filesystem::exists(device_); }
  // The pseudo-terminal the code under test opens ("/dev/pts/N").
  std::string port_device() const { return std::filesystem::canonical(port_).string(); }

  // What arrived at the other end, waiting up to 5 s for `want` bytes.
  std::string read_device(std::size_t want) {
    std::string out;
    char buffer[4096];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (reader_ >= 0 && out.size() < want && std::chrono::steady_clock::now() < deadline) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(reader_, &set);
      timeval tv{0, 50000};
      if (::select(reader_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      ssize_t n = ::read(reader_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  std::filesystem::path dir_, port_, device_;
  pid_t pid_ = -1;
  int reader_ = -1;
};

}  // namespace cvl::testing_support
