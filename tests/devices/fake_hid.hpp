// A scripted HID backend: attached devices with queued input reports, and a
// record of every report written, open and close.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devices/hid_backend.hpp"

namespace cvl::test {

// Every backend call except `init`, and every handle call, takes the one `mutex`, so code under
// test may read on one thread while another writes. A test that touches a Device or the public
// fields while such a thread runs has to lock `mutex` itself. The object must already be owned by
// a std::shared_ptr when a device is opened, because opening calls `shared_from_this`.
class FakeHid : public HidBackend, public std::enable_shared_from_this<FakeHid> {
 public:
  struct Device {
    HidDeviceEntry entry;
    std::deque<Result<Bytes>> reads;  // an empty queue reads as a time-out
    std::vector<Bytes> written;
    std::string write_error;  // non-empty: every write fails with it
    std::string read_error;   // non-empty: reads fail with it once the queue is empty
    bool waits = false;       // an empty queue sleeps for the time-out, as a device would
    int opens = 0;
    int closes = 0;
    int read_calls = 0;
    std::vector<int> read_timeouts;
  };

  // The reference stays valid when more devices are attached, since the vector holds each Device
  // through its own unique_ptr. A default path uses the number of devices already attached: the
  // third one gets /dev/hidraw2, even if the first two were given paths of their own.
  Device& attach(std::uint16_t vendor, std::uint16_t product, std::string path = "") {
    std::lock_guard lock(mutex);
    if (path.empty()) path = "/dev/hidraw" + std::to_string(devices.size());
    devices.push_back(std::make_unique<Device>());
    devices.back()->entry = {path, vendor, product};
    return *devices.back();
  }

  Status init() override {
    if (!init_error.empty()) return error(init_error);
    return ok_status();
  }
  std::vector<HidDeviceEntry> enumerate() override {
    std::lock_guard lock(mutex);
    std::vector<HidDeviceEntry> out;
    for (auto& d : devices) out.push_back(d->entry);
    return out;
  }
  Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor, std::uint16_t product) override {
    std::lock_guard lock(mutex);
    for (auto& d : devices)
      if (d->entry.vendor_id == vendor && d->entry.product_id == product) return open_locked(*d);
    return error("No HID devices with requested VID/PID found in the system.");
  }
  Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) override {
    std::lock_guard lock(mutex);
    for (auto& d : devices)
      if (d->entry.path == path) return open_locked(*d);
    return error("Failed to open a device with path '" + path + "'");
  }

  std::mutex mutex;
  std::vector<std::unique_ptr<Device>> devices;
  std::string init_error;
  std::string open_error;  // non-empty: every open fails with it

 private:
  class Handle : public HidDevice {
   public:
    Handle(std::shared_ptr<FakeHid> hid, Device* d) : hid_(std::move(hid)), d_(d) {}
    ~Handle() override {
      std::lock_guard lock(hid_->mutex);
      ++d_->closes;
    }
    Status write(const Bytes& report) override {
      std::lock_guard lock(hid_->mutex);
      if (!d_->write_error.empty()) return error(d_->write_error);
      d_->written.push_back(report);
      return ok_status();
    }
    // Queued results come first, errors included; `read_error` and `waits` matter once the queue
    // has run dry.
    Result<Bytes> read(std::size_t max, int timeout_ms) override {
      std::unique_lock lock(hid_->mutex);
      ++d_->read_calls;
      d_->read_timeouts.push_back(timeout_ms);
      if (d_->reads.empty()) {
        if (!d_->read_error.empty()) return error(d_->read_error);
        if (d_->waits) {
          // Sleeping with the mutex held would block writes and closes for the whole time-out. A
          // report queued during the sleep is left for the next read, as this one still returns
          // empty.
          lock.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
        }
        return Bytes{};
      }
      auto r = std::move(d_->reads.front());
      d_->reads.pop_front();
      // The cut bytes are lost: a 64-byte report read with a `max` of 8 yields its first 8 bytes,
      // and the next read starts on the next report.
      if (r && r->size() > max) r->resize(max);
      return r;
    }

   private:
    std::shared_ptr<FakeHid> hid_;
    Device* d_;
  };

  // The caller must hold `mutex`, which is not recursive, so locking again here would deadlock. A
  // refused open is not counted in `opens`.
  Result<std::unique_ptr<HidDevice>> open_locked(Device& d) {
    if (!open_error.empty()) return error(open_error);
    ++d.opens;
    return std::unique_ptr<HidDevice>(new Handle(shared_from_this(), &d));
  }
};

inline Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace cvl::test
