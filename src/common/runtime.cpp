#include "common/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "common/log.hpp"

namespace cvl {

std::optional<EscapedException> run_guarded(const std::function<void()>& work) {
  try {
    work();
    return std::nullopt;
  } catch (const std::exception& e) {
    return EscapedException{e.what()};
  } catch (...) {
    return EscapedException{};
  }
}

std::string failed_text(std::string_view label, const EscapedException& escaped) {
  std::string text = std::string(label) + " failed";
  if (!escaped.cause.empty()) text += ": " + escaped.cause;
  return text;
}

namespace {

// Work that nobody answers: an escaped exception is only logged.
void run_logged(std::string_view label, const std::function<void()>& work) {
  if (auto escaped = run_guarded(work)) log_err("[ERROR] " + failed_text(label, *escaped));
}

// Starts a thread only when work arrives and no started thread is free, up to
// `limit`; a started thread stays for later work. Most stations never use
// more than a few of the threads of either pool, so they are not started up
// front, where they would only lengthen the start before the window opens.
class LazyThreadPool {
 public:
  explicit LazyThreadPool(unsigned limit) : limit_(std::max(1u, limit)) {}

  void post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    queue_.push_back(std::move(work));
    if (queue_.size() > idle_ && threads_.size() < limit_)
      threads_.emplace_back([this] { run(); });
    else
      wake_.notify_one();
  }

  // Drops the work not yet begun; threads end after their current work.
  void stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    queue_.clear();
    wake_.notify_all();
  }

  void join() {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return stopped_ || !queue_.empty(); });
      --idle_;
      if (stopped_) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;
  bool stopped_ = false;
};

}  // namespace

struct Runtime::Impl {
  Impl(unsigned tasks_n, unsigned blocking_n, unsigned io_n)
      : tasks(tasks_n), blocking(blocking_n), guard(boost::asio::make_work_guard(io)) {
    for (unsigned i = 0; i < io_n; ++i) io_threads.emplace_back([this] { run_io(); });
  }
  LazyThreadPool tasks;
  LazyThreadPool blocking;
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard;
  std::vector<std::thread> io_threads;
  bool stopped = false;

  // A handler's exception comes out of run(); the context stays usable, so
  // the thread logs it and goes on with the next handler.
  void run_io() {
    bool done = false;
    while (!done)
      run_logged("runtime I/O handler", [&] {
        io.run();
        done = true;
      });
  }
};

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads, unsigned io_threads)
    : impl_(std::make_unique<Impl>(task_threads, blocking_threads, io_threads)) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::post_task(std::function<void()> work) {
  impl_->tasks.post([work = std::move(work)] { run_logged("runtime task", work); });
}
void Runtime::post_blocking(std::function<void()> work) {
  impl_->blocking.post([work = std::move(work)] { run_logged("runtime task", work); });
}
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
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  // Command tasks may block their worker (PowerShell, devices), so there are
  // never fewer than four however small the machine; blocking work waits on
  // devices and sockets rather than on a core, so its limit is not the cores'.
  // Never destroyed: detached loops (alarm, sync worker) may still hold it at exit.
  static auto* runtime = new Runtime(std::max(4u, cores), 32, 2);
  return *runtime;
}

}  // namespace cvl
