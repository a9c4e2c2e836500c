// The kitchen-alarm flag, a managed state under the key `alarm`. The alarm
// loop holds a second reference to the flag.
#pragma once

#include <atomic>
#include <memory>

namespace cvl {

struct AlarmState {
  std::shared_ptr<std::atomic<bool>> running = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace cvl
