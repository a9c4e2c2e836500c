// A TCP line socket for the phone system's manager interface: connect,
// write, read what has arrived (waiting up to a time-out), close. Reads and
// writes may come from different threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/result.hpp"

namespace cvl {

class AmiSocket {
 public:
  // Errors: "AMI connect to {host}:{port} failed: …".
  static Result<std::unique_ptr<AmiSocket>> connect(const std::string& host, std::uint16_t port,
                                                    std::chrono::milliseconds timeout);
  ~AmiSocket();
  AmiSocket(const AmiSocket&) = delete;
  AmiSocket& operator=(const AmiSocket&) = delete;

  // All of `data`. Errors: "AMI socket error: …", "AMI socket closed".
  Status write(std::string_view data);
  // What has arrived, waiting up to `timeout` for the first bytes: "" when
  // nothing came. Errors: "AMI socket closed" once the other side closed it.
  Result<std::string> read(std::chrono::milliseconds timeout);
  void close();

 private:
  explicit AmiSocket(int fd) : fd_(fd) {}
  std::mutex read_mutex_;
  std::mutex write_mutex_;
  std::mutex close_mutex_;
  int fd_;
  bool closed_ = false;
};

// Lines for the manager interface: every line ends with CR LF, and no other
// control character appears.
bool ami_text_is_clean(std::string_view data);

}  // namespace cvl
