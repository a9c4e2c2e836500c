// The kitchen-alarm flag, a managed state under the key `alarm`. The alarm
// loop holds a second reference to the flags. `loop_alive` tells whether a
// beep loop exists, so that racing starts never add a second one.
#pragma once

#include <atomic>
#include <memory>

namespace cvl {

struct AlarmState {
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> loop_alive = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace cvl
