// The asynchronous runtime: a pool for command tasks, a separate pool for
// blocking work (PowerShell, serial and HID, printer sockets) so that slow
// commands never starve the others, and an I/O context for timers and
// network servers. One runtime lives for the whole process.
#pragma once

#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace cvl {

class Runtime {
 public:
  Runtime(unsigned task_threads, unsigned blocking_threads, unsigned io_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void post_task(std::function<void()> work);
  void post_blocking(std::function<void()> work);
  // Timers, sockets and long-lived loops run on this context's threads.
  boost::asio::io_context& io();

  // Stops accepting work and joins every thread.
  void shutdown();

  // The process-wide runtime, made on first use.
  static Runtime& instance();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cvl
