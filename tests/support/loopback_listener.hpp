// Test fixture: a TCP listener on a loopback address that stands in for a
// network receipt printer. It accepts any number of connections and keeps
// the bytes of each one, in order of arrival.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cvl::testing_support {

// Accepts connections one after another on a background thread and collects what each peer sends
// until that peer closes. The constructor binds and starts the thread. serve() takes a connection,
// counts it in accepted_, reads it to its end and appends its bytes to finished_, so a second
// client waits in the backlog meanwhile. Tests block in wait_for_connections(), which shares
// mutex_ and changed_ with the thread.
class LoopbackListener {
 public:
  // Port 0 picks a free port.
  explicit LoopbackListener(const std::string& host = "127.0.0.1", std::uint16_t port = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0) {
      ::close(fd_);
      // A failed bind or listen leaves fd_ at -1 and starts no thread. listening() then reports
      // false, and the destructor has nothing to join or close.
      fd_ = -1;
      return;
    }
    // With port 0 the kernel picks the number at bind, so it has to be read back before port_ is
    // of use.
    socklen_t len = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &len);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackListener() {
    // The polls wake every 20 ms to look at stop_. The socket is closed after the join, so the
    // thread never polls a closed descriptor.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool listening() const { return fd_ >= 0; }
  std::uint16_t port() const { return port_; }

  // Waits until `count` connections have been closed by the peer.
  std::vector<std::string> wait_for_connections(std::size_t count,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return finished_.size() >= count; });
    // After a timeout this holds fewer than `count` entries, so callers check the size.
    return finished_;
  }

  std::size_t connections_seen() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      {
        std::lock_guard lock(mutex_);
        ++accepted_;
      }
      std::string bytes;
      char buffer[65536];
      while (!stop_) {
        pollfd c{client, POLLIN, 0};
        if (::poll(&c, 1, 20) <= 0) continue;
        ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(client);
      std::lock_guard lock(mutex_);
      finished_.push_back(std::move(bytes));
      changed_.notify_all();
    }
  }

  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> finished_;
  std::size_t accepted_ = 0;
};

}  // namespace cvl::testing_support
