#include "common/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <optional>
#include <thread>
#include <vector>

namespace cvl {

struct Runtime::Impl {
  Impl(unsigned tasks_n, unsigned blocking_n, unsigned io_n)
      : tasks(tasks_n), blocking(blocking_n), guard(boost::asio::make_work_guard(io)) {
    for (unsigned i = 0; i < io_n; ++i) io_threads.emplace_back([this] { io.run(); });
  }
  boost::asio::thread_pool tasks;
  boost::asio::thread_pool blocking;
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::vector<std::thread> io_threads;
  bool stopped = false;
};

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads, unsigned io_threads)
    : impl_(std::make_unique<Impl>(task_threads, blocking_threads, io_threads)) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::post_task(std::function<void()> work) { boost::asio::post(impl_->tasks, std::move(work)); }
void Runtime::post_blocking(std::function<void()> work) { boost::asio::post(impl_->blocking, std::move(work)); }
boost::asio::io_context& Runtime::io() { return impl_->io; }

void Runtime::shutdown() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->guard.reset();
  impl_->io.stop();
  for (auto& t : impl_->io_threads) t.join();
  impl_->tasks.stop();
  impl_->blocking.stop();
  impl_->tasks.join();
  impl_->blocking.join();
}

Runtime& Runtime::instance() {
  unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  // Never destroyed: detached loops (alarm, sync worker) may still hold it at exit.
  static auto* runtime = new Runtime(std::max(4u, cores), 32, 2);
  return *runtime;
}

}  // namespace cvl
