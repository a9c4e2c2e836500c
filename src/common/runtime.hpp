// The asynchronous runtime: a pool for command tasks, a pool of its own for
// the local store's commands (orders, outbox, print jobs), a separate bounded
// pool for blocking work (PowerShell, serial and HID, printer sockets,
// downloads) so that slow devices and networks never hold an order, one more
// for the page's own HTTP requests so that a cloud that hangs them all can
// never hold a receipt, the drawer or a device behind them, one thread for
// the sync worker's passes, which therefore wait neither behind hanging
// downloads nor hold the store's commands while the cloud is slow, an I/O
// context for timers and servers, and a second one for the LAN server alone,
// so that a peer's costly frame cannot hold the sync worker's timers or the
// SIP agent. One runtime lives for the whole process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace boost::asio {
class io_context;
}

namespace cvl {

// An exception that escaped guarded work; `cause` is its text, empty when it
// was not a std::exception.
struct EscapedException {
  std::string cause;
};

// The one guard of the runtime's threads: runs `work` and catches whatever
// escapes it, so that a fault in one command, facility, LAN handler or timer
// never ends the thread or the process. Every task posted to the runtime and
// every handler on its I/O threads runs inside it; callers that owe an answer
// use it themselves to answer with failed_text.
std::optional<EscapedException> run_guarded(const std::function<void()>& work);

// "{label} failed", then ": {cause}" when the cause is known.
std::string failed_text(std::string_view label, const EscapedException& escaped);

class Runtime {
 public:
  Runtime(unsigned task_threads, unsigned blocking_threads, unsigned io_threads, unsigned store_threads = 2,
          unsigned lan_threads = 1, unsigned http_threads = 2);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Each answers the cause when the work was not taken (no thread could be
  // started for it); the work is then dropped and the caller answers.
  std::optional<std::string> post_task(std::function<void()> work);
  std::optional<std::string> post_blocking(std::function<void()> work);
  std::optional<std::string> post_store(std::function<void()> work);
  std::optional<std::string> post_http(std::function<void()> work);
  std::optional<std::string> post_sync(std::function<void()> work);
  // Timers, sockets and long-lived loops run on this context's threads.
  boost::asio::io_context& io();
  // The LAN station server's own context.
  boost::asio::io_context& lan_io();

  // Stops accepting work and joins every thread.
  void shutdown();

  // The process-wide runtime, made on first use.
  static Runtime& instance();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cvl
