#include "common/log.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace cvl {

namespace {

using namespace std::chrono_literals;

constexpr auto kFlushEvery = 100ms;
// A burst larger than this wakes the writer early.
constexpr std::size_t kWakeAt = 64 * 1024;
// While the writer is stuck on its output, lines past this are dropped.
constexpr std::size_t kMostPending = 8 * 1024 * 1024;

// Consecutive lines for one stream share one run of text.
struct Run {
  std::FILE* stream;
  std::string text;
};

class Logger {
 public:
  static Logger& instance() {
    // Never destroyed: lines logged by other static destructors still arrive.
    static Logger* logger = new Logger();
    return *logger;
  }

  void log(std::FILE* stream, std::initializer_list<std::string_view> parts) {
    std::size_t size = 1;
    for (auto part : parts) size += part.size();
    std::unique_lock lock(mutex_);
    if (direct_) {
      write_direct(stream, parts, size);
      return;
    }
    if (pending_bytes_ + size > kMostPending) {
      ++dropped_;
      return;
    }
    bool first = pending_.empty();
    if (first || pending_.back().stream != stream) pending_.push_back({stream, {}});
    std::string& text = pending_.back().text;
    for (auto part : parts) text.append(part);
    text.push_back('\n');
    pending_bytes_ += size;
    ++logged_;
    if (first || pending_bytes_ >= kWakeAt) wake_.notify_one();
  }

  void flush() {
    std::unique_lock lock(mutex_);
    if (direct_) return;
    std::uint64_t target = logged_;
    if (written_ >= target) return;
    flush_wanted_ = true;
    wake_.notify_one();
    written_cv_.wait(lock, [&] { return written_ >= target || direct_; });
  }

  // Writes what is pending, then has every later line written at once by its
  // caller: at exit the writer thread may be gone at any moment, and in a
  // forked child it never existed.
  void go_direct() {
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    wake_.notify_one();
    // The batch the writer holds goes out before the rest.
    written_cv_.wait(lock, [&] { return !writing_; });
    note_dropped(pending_);
    write_runs(pending_);
    settle_direct();
    written_cv_.notify_all();
  }

 private:
  Logger() {
    std::atexit([] { Logger::instance().go_direct(); });
#if !defined(_WIN32)
    pthread_atfork([] { Logger::instance().mutex_.lock(); }, [] { Logger::instance().mutex_.unlock(); },
                   [] {
                     // The parent writes what was pending; the child has no
                     // writer, and no other thread to wake.
                     Logger& self = Logger::instance();
                     self.stopping_ = true;
                     self.writing_ = false;
                     self.settle_direct();
                     self.mutex_.unlock();
                   });
#endif
    writer_ = std::thread([this] { run(); });
    writer_.detach();
  }

  // The lines dropped since the last batch, said after it.
  void note_dropped(std::vector<Run>& runs) {
    if (dropped_ == 0) return;
    runs.push_back({stderr, "⚠️ " + std::to_string(dropped_) + " log lines dropped: the output did not keep up\n"});
    dropped_ = 0;
  }

  void settle_direct() {
    pending_.clear();
    pending_bytes_ = 0;
    written_ = logged_;
    direct_ = true;
  }

  // Sleeps while there is nothing to write, so an idle station has no timer;
  // once a line arrives, gathers for up to 100 ms and writes the batch.
  void run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      wake_.wait(lock, [&] { return !pending_.empty() || stopping_; });
      wake_.wait_for(lock, kFlushEvery, [&] { return flush_wanted_ || pending_bytes_ >= kWakeAt || stopping_; });
      if (stopping_) break;
      std::vector<Run> runs;
      runs.swap(pending_);
      note_dropped(runs);
      pending_bytes_ = 0;
      flush_wanted_ = false;
      std::uint64_t upto = logged_;
      writing_ = true;
      lock.unlock();
      write_runs(runs);
      lock.lock();
      writing_ = false;
      // A stop meanwhile settles the count itself.
      if (!stopping_) written_ = upto;
      written_cv_.notify_all();
    }
  }

  static void write_runs(const std::vector<Run>& runs) {
    std::FILE* last = nullptr;
    for (const auto& run : runs) {
      // Flushing at each change of stream keeps the order where both streams
      // go to one terminal.
      if (last != nullptr && last != run.stream) std::fflush(last);
      std::fwrite(run.text.data(), 1, run.text.size(), run.stream);
      last = run.stream;
    }
    if (last != nullptr) std::fflush(last);
  }

  static void write_direct(std::FILE* stream, std::initializer_list<std::string_view> parts, std::size_t size) {
    std::string text;
    text.reserve(size);
    for (auto part : parts) text.append(part);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_cv_;
  std::vector<Run> pending_;
  std::size_t pending_bytes_ = 0;
  std::uint64_t logged_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t dropped_ = 0;
  bool flush_wanted_ = false;
  bool writing_ = false;
  bool stopping_ = false;
  bool direct_ = false;
  std::thread writer_;
};

}  // namespace

void log_out(std::string_view line) { Logger::instance().log(stdout, {line}); }
void log_err(std::string_view line) { Logger::instance().log(stderr, {line}); }
void log_out_parts(std::initializer_list<std::string_view> parts) { Logger::instance().log(stdout, parts); }
void log_flush() { Logger::instance().flush(); }

std::string log_excerpt(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t cut = limit;
  // Back to the first byte of a UTF-8 character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "… (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace cvl
