/*
 * Holds the process-wide backend in a mutex-guarded slot, filled with hidapi by the first request
 * that finds it empty; callers share ownership, so a replaced backend lives until they let go.
 */
#include "devices/hid_backend.hpp"

#include <mutex>

namespace cvl {

namespace {

std::mutex& backend_mutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<HidBackend>& backend_slot() {
  static std::shared_ptr<HidBackend> slot;
  return slot;
}

}  // namespace

std::shared_ptr<HidBackend> hid_backend() {
  std::lock_guard lock(backend_mutex());
  auto& slot = backend_slot();
  if (!slot) slot = make_hidapi_backend();
  return slot;
}

void set_hid_backend(std::shared_ptr<HidBackend> backend) {
  std::lock_guard lock(backend_mutex());
  backend_slot() = std::move(backend);
}

}  // namespace cvl
