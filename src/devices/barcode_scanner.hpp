// The barcode scanner: a one-shot read, and the continuous reader that hands
// every code to a callback in the background. Both reach the scanner as a USB
// HID device of a known vendor, opened by path, outside the HID session
// registry; a code is the letters and digits of one report.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "devices/hardware.hpp"
#include "devices/hid_backend.hpp"

namespace cvl {

// The ASCII letters and digits of the report, decoded as UTF-8 with invalid
// sequences replaced; everything else (padding, modifiers, line ends) goes.
std::string barcode_from_report(const Bytes& report);

// Reads one code, waiting up to `wait` per scanner found.
Result<std::string> scan_barcode(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices,
                                 std::chrono::milliseconds wait = std::chrono::milliseconds(10000));

// "Barcode scanned: " and the code masked to its last four characters.
void on_barcode_scanned(const std::string& code);

struct BarcodeReaderTiming {
  std::chrono::milliseconds read_wait{1000};
  // After a failed read the reader rests instead of spinning on a device
  // that fails at once (an unplugged scanner).
  std::chrono::milliseconds failure_pause{1000};
  // That many failed reads in a row: the scanner is gone; the reader closes
  // it and ends, so that a later start can open a replugged one.
  int failures_before_stopping = 30;
};

// Runs at most one continuous reader at a time.
class BarcodeReaderSlot {
 public:
  using OnCode = std::function<void(const std::string&)>;

  explicit BarcodeReaderSlot(OnCode on_code = on_barcode_scanned, BarcodeReaderTiming timing = {});
  ~BarcodeReaderSlot();  // stops and joins the reader

  // Opens the scanner and starts the reader; with a reader already running
  // it answers success and starts nothing.
  Status start(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices);
  bool running() const { return running_; }
  void stop();

  // The slot the command uses; it lives for the whole process.
  static BarcodeReaderSlot& instance();

 private:
  void run(std::unique_ptr<HidDevice> device);

  OnCode on_code_;
  BarcodeReaderTiming timing_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace cvl
