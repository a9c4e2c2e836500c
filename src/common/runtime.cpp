#include "common/runtime.hpp"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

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

  // The cause when the work cannot be taken: no thread could be started and
  // none is there to take it later (the system's thread limit).
  std::optional<std::string> post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    if (stopped_) return std::nullopt;
    queue_.push_back(std::move(work));
    if (queue_.size() > idle_ && threads_.size() < limit_) {
      try {
        threads_.emplace_back([this] { run(); });
      } catch (const std::system_error& e) {
        if (threads_.empty()) {
          queue_.pop_back();
          return std::string("cannot start a thread: ") + e.what();
        }
        // A started thread takes it once it is free.
        log_err(std::string("⚠️ cannot start another thread: ") + e.what());
      }
    } else {
      wake_.notify_one();
    }
    return std::nullopt;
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

// An I/O context and the threads that run it.
struct IoThreads {
  // One thread: the context keeps the completions a handler starts on that
  // thread instead of queueing them for a thread that is not there.
  boost::asio::io_context io;
  std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> guard{
      boost::asio::make_work_guard(io)};
  std::vector<std::thread> threads;

  explicit IoThreads(unsigned n) : io(n <= 1 ? 1 : BOOST_ASIO_CONCURRENCY_HINT_DEFAULT) {
    // A thread that cannot be made leaves the others to run the context.
    try {
      for (unsigned i = 0; i < std::max(1u, n); ++i) threads.emplace_back([this] { run(); });
    } catch (const std::system_error& e) {
      log_err(std::string("[ERROR] cannot start an I/O thread: ") + e.what());
    }
  }

  // A handler's exception comes out of run(); the context stays usable, so
  // the thread logs it and goes on with the next handler.
  void run() {
    bool done = false;
    while (!done)
      run_logged("runtime I/O handler", [&] {
        io.run();
        done = true;
      });
  }

  void stop() {
    guard.reset();
    io.stop();
    for (auto& t : threads) t.join();
    threads.clear();
  }
};

}  // namespace

struct Runtime::Impl {
  Impl(unsigned tasks_n, unsigned blocking_n, unsigned io_n, unsigned store_n, unsigned lan_n, unsigned http_n)
      : tasks(tasks_n), blocking(blocking_n), store(store_n), http(http_n), sync(1), main_io(io_n), lan(lan_n) {}
  LazyThreadPool tasks;
  LazyThreadPool blocking;
  LazyThreadPool store;
  LazyThreadPool http;
  LazyThreadPool sync;
  IoThreads main_io;
  IoThreads lan;
  bool stopped = false;
};

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads, unsigned io_threads, unsigned store_threads,
                 unsigned lan_threads, unsigned http_threads)
    : impl_(std::make_unique<Impl>(task_threads, blocking_threads, io_threads, store_threads, lan_threads,
                                   http_threads)) {}

Runtime::~Runtime() { shutdown(); }

std::optional<std::string> Runtime::post_task(std::function<void()> work) {
  return impl_->tasks.post([work = std::move(work)] { run_logged("runtime task", work); });
}
std::optional<std::string> Runtime::post_blocking(std::function<void()> work) {
  return impl_->blocking.post([work = std::move(work)] { run_logged("runtime task", work); });
}
std::optional<std::string> Runtime::post_store(std::function<void()> work) {
  return impl_->store.post([work = std::move(work)] { run_logged("runtime task", work); });
}
std::optional<std::string> Runtime::post_http(std::function<void()> work) {
  return impl_->http.post([work = std::move(work)] { run_logged("runtime task", work); });
}
std::optional<std::string> Runtime::post_sync(std::function<void()> work) {
  return impl_->sync.post([work = std::move(work)] { run_logged("runtime task", work); });
}
boost::asio::io_context& Runtime::io() { return impl_->main_io.io; }
boost::asio::io_context& Runtime::lan_io() { return impl_->lan.io; }

void Runtime::shutdown() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->lan.stop();
  impl_->main_io.stop();
  impl_->tasks.stop();
  impl_->blocking.stop();
  impl_->store.stop();
  impl_->http.stop();
  impl_->sync.stop();
  impl_->tasks.join();
  impl_->blocking.join();
  impl_->store.join();
  impl_->http.join();
  impl_->sync.join();
}

namespace {

// The cores this process may run on, which a container or a CPU set makes
// fewer than the machine's.
unsigned usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

Runtime& Runtime::instance() {
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  // Command tasks may block their worker (PowerShell, devices), so there are
  // never fewer than four however small the machine; blocking work waits on
  // devices and sockets rather than on a core, so its limit is not the cores'.
  // Never destroyed: detached loops (alarm, sync worker) may still hold it at exit.
  // The store's commands only wait on the database, so a few threads serve;
  // the LAN server gets two, as many as the shared I/O context, so that one
  // peer's costly frame does not hold the others; except where the process
  // has two cores or fewer: there the second thread mostly takes a core from
  // the page and the station's screens, and every write handed between the
  // two threads costs a wake-up. The page's HTTP requests wait on the network
  // too; a hanging cloud may hold all of theirs, and only theirs.
  static auto* runtime = new Runtime(std::max(4u, cores), 32, 2, 4, usable_cores() > 2 ? 2 : 1, 32);
  return *runtime;
}

}  // namespace cvl
