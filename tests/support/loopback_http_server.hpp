// Test fixture: a small HTTP/1.1 server on a loopback address and a free
// port. A connection carries one request unless the answer asks to keep it
// open; the handler decides the answer, and may ask for a delay before it (a
// slow back end). Every request is
// recorded. Stops and joins its threads on destruction. Plain TCP by
// default; loopback_https_server.hpp gives the same server over TLS.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace cvl::testing_support {

struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
  bool has_header(const std::string& lower_name) const { return headers.count(lower_name) != 0; }
};

struct CannedResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds delay{0};
  // After the answer: `close` says "Connection: close" and ends the
  // connection; `keep_open` waits on it for the next request; `drop` leaves
  // the connection looking reusable but ends it, as a server does whose idle
  // time-out ran out.
  enum class Reuse { close, keep_open, drop };
  Reuse reuse = Reuse::close;
  // The body in chunks of 64 KiB with no length announced, as a server
  // streaming a file of unknown size sends it.
  bool chunked = false;
  // No answer at all: the connection ends once the request is read, as when
  // the link drops after the server acted on it.
  bool hang_up = false;
};

// One accepted connection as the server reads and writes it; the
// destructor drops it (closing the socket).
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  // Up to `size` bytes; 0 or less at the end of the stream or on an error.
  virtual long receive(char* data, std::size_t size) = 0;
  virtual void send_all(const std::string& bytes) = 0;
  // After the answer: ends the connection in order.
  virtual void finish() {}
};

// How the server's connections are carried.
class ServerTransport {
 public:
  virtual ~ServerTransport() = default;
  virtual std::string scheme() const = 0;
  // Takes over the accepted socket; nullptr when it cannot carry a request
  // (a failed handshake), the socket then closed.
  virtual std::unique_ptr<ServerConnection> start(int socket) = 0;
};

class PlainTcpTransport : public ServerTransport {
 public:
  std::string scheme() const override { return "http"; }
  std::unique_ptr<ServerConnection> start(int socket) override { return std::make_unique<Connection>(socket); }

 private:
  class Connection : public ServerConnection {
   public:
    explicit Connection(int socket) : fd_(socket) {}
    ~Connection() override { ::close(fd_); }
    long receive(char* data, std::size_t size) override { return ::recv(fd_, data, size, 0); }
    void send_all(const std::string& bytes) override {
      std::size_t sent = 0;
      while (sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
    // Half-close, then wait for the client to close, so that it reads the whole answer.
    void finish() override {
      ::shutdown(fd_, SHUT_WR);
      char buf[4096];
      while (::recv(fd_, buf, sizeof buf, 0) > 0) {
      }
    }

   private:
    int fd_;
  };
};

class LoopbackHttpServer {
 public:
  using Handler = std::function<CannedResponse(const RecordedRequest&)>;

  // Port 0 picks a free port; with another, port() tells whether it was had
  // (a taken one leaves the listener on a free port instead).
  explicit LoopbackHttpServer(Handler handler, const std::string& address = "127.0.0.1",
                              std::shared_ptr<ServerTransport> transport = std::make_shared<PlainTcpTransport>(),
                              std::uint16_t port = 0)
      : handler_(std::move(handler)), address_(address), transport_(std::move(transport)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    a.sin_port = htons(port);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 64);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LoopbackHttpServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    {
      // Connections kept open for a next request that will not come.
      std::lock_guard lock(mutex_);
      for (int c : open_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto& t : workers_) t.join();
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "ADDRESS:PORT"
  std::string host() const { return address_ + ":" + std::to_string(port_); }
  std::string base_url() const { return transport_->scheme() + "://" + host(); }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Connections that carried at least the start of a request.
  int connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }
  std::vector<RecordedRequest> requests_to(const std::string& path_prefix) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests())
      if (r.target.rfind(path_prefix, 0) == 0) out.push_back(r);
    return out;
  }

  // A port on `address` on which nothing listens (bound, then closed).
  static int refused_port(const std::string& address = "127.0.0.1") {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
  }

 private:
  void accept_loop() {
    for (;;) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        continue;
      }
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, c] { serve(c); });
    }
  }

  void serve(int c) {
    std::unique_ptr<ServerConnection> connection = transport_->start(c);
    if (!connection) return;
    {
      std::lock_guard lock(mutex_);
      ++connections_;
      open_.insert(c);
    }
    // Leaves the open set before the connection closes its socket.
    struct Forget {
      LoopbackHttpServer* server;
      int c;
      ~Forget() {
        std::lock_guard lock(server->mutex_);
        server->open_.erase(c);
      }
    } forget{this, c};
    std::string data;
    for (;;) {
      RecordedRequest req;
      if (!read_request(*connection, data, req)) return;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
      }
      CannedResponse res = handler_(req);
      if (res.hang_up) return;
      if (res.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, res.delay, [this] { return stopping_; });
        if (stopping_) return;
      }
      std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
      for (const auto& [k, v] : res.headers) out += k + ": " + v + "\r\n";
      if (res.chunked)
        out += "Transfer-Encoding: chunked\r\n";
      else
        out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
      if (res.reuse == CannedResponse::Reuse::close) out += "Connection: close\r\n";
      out += "\r\n";
      if (!res.chunked) {
        connection->send_all(out + res.body);
      } else {
        connection->send_all(out);
        constexpr std::size_t kChunk = 64 * 1024;
        for (std::size_t at = 0; at < res.body.size(); at += kChunk) {
          std::size_t n = std::min(kChunk, res.body.size() - at);
          char size[20];
          std::snprintf(size, sizeof size, "%zx\r\n", n);
          connection->send_all(size + res.body.substr(at, n) + "\r\n");
        }
        connection->send_all("0\r\n\r\n");
      }
      if (res.reuse == CannedResponse::Reuse::keep_open) continue;
      if (res.reuse == CannedResponse::Reuse::close) connection->finish();
      return;
    }
  }

  // Reads one request from the connection; bytes past it stay in `data`.
  static bool read_request(ServerConnection& connection, std::string& data, RecordedRequest& req) {
    char buf[4096];
    std::size_t header_end = std::string::npos;
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      long n = connection.receive(buf, sizeof buf);
      if (n <= 0) return false;
      data.append(buf, static_cast<std::size_t>(n));
    }
    std::string head = data.substr(0, header_end);
    std::size_t line_end = head.find("\r\n");
    std::string request_line = head.substr(0, line_end);
    auto sp1 = request_line.find(' ');
    auto sp2 = request_line.find(' ', sp1 + 1);
    req.method = request_line.substr(0, sp1);
    req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
    std::size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
    while (pos < head.size()) {
      auto end = head.find("\r\n", pos);
      if (end == std::string::npos) end = head.size();
      std::string line = head.substr(pos, end - pos);
      auto colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        req.headers[name] = value;
      }
      pos = end + 2;
    }
    std::size_t length = req.has_header("content-length") ? std::stoul(req.header("content-length")) : 0;
    data.erase(0, header_end + 4);
    while (data.size() < length) {
      long n = connection.receive(buf, sizeof buf);
      if (n <= 0) break;
      data.append(buf, static_cast<std::size_t>(n));
    }
    req.body = data.substr(0, length);
    data.erase(0, std::min(length, data.size()));
    return true;
  }

  Handler handler_;
  std::string address_;
  std::shared_ptr<ServerTransport> transport_;
  int fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  int connections_ = 0;
  std::set<int> open_;
  std::vector<std::thread> workers_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace cvl::testing_support
