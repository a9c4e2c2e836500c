#include "common/runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Threads start as work arrives: work that waits for other work still gets a
// thread of its own, up to each pool's limit, and a fault in one piece of
// work leaves its thread serving the next.
TEST(Runtime, PoolsGrowToTheirLimitAndOutliveAFault) {
  cvl::Runtime runtime(3, 2, 1, 2, 1);
  struct Pool {
    const char* name;
    unsigned limit;
    std::optional<std::string> (cvl::Runtime::*post)(std::function<void()>);
  };
  for (const Pool& pool :
       {Pool{"tasks", 3, &cvl::Runtime::post_task}, Pool{"blocking", 2, &cvl::Runtime::post_blocking},
        Pool{"store", 2, &cvl::Runtime::post_store}}) {
    SCOPED_TRACE(pool.name);
    EXPECT_EQ((runtime.*pool.post)([] { throw std::runtime_error("broken"); }), std::nullopt);
    // Each piece waits until all have started (or gives up, so a failure
    // cannot hang the test).
    auto arrived = std::make_shared<std::atomic<unsigned>>(0);
    auto met = std::make_shared<std::atomic<unsigned>>(0);
    auto done = std::make_shared<std::promise<void>>();
    const unsigned limit = pool.limit;
    for (unsigned i = 0; i < limit; ++i)
      (runtime.*pool.post)([arrived, met, done, limit] {
        ++*arrived;
        const auto give_up = std::chrono::steady_clock::now() + 30s;
        while (*arrived < limit && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
        if (*arrived == limit && ++*met == limit) done->set_value();
      });
    EXPECT_EQ(done->get_future().wait_for(40s), std::future_status::ready);
  }
  runtime.shutdown();
}

}  // namespace
