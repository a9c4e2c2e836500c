/*
 * Reads barcodes from USB HID scanners, either once for a waiting caller or continuously on a
 * reader thread. Both ways take the configured scanner entry as permission to look, then pick the
 * attached device by the known vendor ids, and reduce each report to its letters and digits. The
 * slot runs at most one reader at a time, which ends on stop or after repeated read failures.
 */
#include "devices/barcode_scanner.hpp"

#include "common/log.hpp"
#include "common/text.hpp"
#include "devices/counter_device_lists.hpp"

namespace cvl {

namespace {
constexpr std::size_t kScannerReportBuffer = 64;
}

// Drops whatever is not an ASCII letter or digit, including the replacement characters for invalid
// bytes: a report of 02 "A1-2" 0D gives "A12". A report with none gives an empty string, which
// callers treat as no scan.
std::string barcode_from_report(const Bytes& report) {
  std::string text = utf8_lossy(std::string_view(reinterpret_cast<const char*>(report.data()), report.size()));
  std::string code;
  for (char c : text)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) code.push_back(c);
  return code;
}

Result<std::string> scan_barcode(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices,
                                 std::chrono::milliseconds wait) {
  const auto* scanner = first_device_of_type(devices, "barcode_scanner");
  if (scanner == nullptr) return error("Barcode scanner not found");
  if (scanner->connection != "usb") return error("Unsupported barcode scanner connection: " + scanner->connection);
  auto initialised = backend.init();
  if (!initialised) return error("Failed to initialize HID API: " + initialised.error());
  auto attached = backend.enumerate();
  for (auto vendor : kScannerVendorIds) {
    auto entry = first_device_with_vendor(attached, vendor);
    if (!entry) continue;
    auto device = backend.open_path(entry->path);
    if (!device) return error("Failed to open barcode scanner: " + device.error());
    auto report = (*device)->read(kScannerReportBuffer, static_cast<int>(wait.count()));
    if (!report) return error("Failed to read barcode data: " + report.error());
    auto code = barcode_from_report(*report);
    // Without a code the next vendor is tried with the full wait again, so the call can last
    // longer than `wait`.
    if (!code.empty()) return code;
  }
  return error("No barcode scanner found or no barcode scanned");
}

void on_barcode_scanned(const std::string& code) { log_out("Barcode scanned: " + masked_for_log(code)); }

BarcodeReaderSlot::BarcodeReaderSlot(OnCode on_code, BarcodeReaderTiming timing)
    : on_code_(std::move(on_code)), timing_(timing) {}

BarcodeReaderSlot::~BarcodeReaderSlot() { stop(); }

BarcodeReaderSlot& BarcodeReaderSlot::instance() {
  static auto* slot = new BarcodeReaderSlot();  // its reader runs for the life of the process
  return *slot;
}

Status BarcodeReaderSlot::start(HidBackend& backend, const std::vector<hardware::DeviceConfig>& devices) {
  const auto* scanner = first_device_of_type(devices, "barcode_scanner");
  if (scanner == nullptr) return error("Barcode scanner not found");
  if (scanner->connection != "usb") return error("No compatible barcode scanner found");
  std::lock_guard lock(mutex_);
  // A second start while a reader runs succeeds and leaves that reader and its device as they are.
  if (running_) return ok_status();
  auto initialised = backend.init();
  if (!initialised) return error("Failed to initialize HID API: " + initialised.error());
  auto attached = backend.enumerate();
  for (auto vendor : kScannerVendorIds) {
    auto entry = first_device_with_vendor(attached, vendor);
    if (!entry) continue;
    auto device = backend.open_path(entry->path);
    if (!device) return error("Failed to open barcode scanner: " + device.error());
    // Assigning to a std::thread that is still joinable ends the process. Joining under the lock
    // cannot deadlock, as a reader no longer takes the mutex once it has cleared running_.
    if (thread_.joinable()) thread_.join();  // the last reader has ended
    stopping_ = false;
    running_ = true;
    thread_ = std::thread(&BarcodeReaderSlot::run, this, std::move(device).value());
    return ok_status();
  }
  return error("No compatible barcode scanner found");
}

// Joins outside the lock because the reader takes the mutex on each round. A read in progress is
// not interrupted, so this can take about as long as read_wait. Not to be called from on_code_,
// which runs on the thread being joined.
void BarcodeReaderSlot::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BarcodeReaderSlot::run(std::unique_ptr<HidDevice> device) {
  int failures = 0;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    auto report = device->read(kScannerReportBuffer, static_cast<int>(timing_.read_wait.count()));
    if (!report) {
      // Counts failures in a row, as a good read resets the count: with a limit of 3, two failures
      // each lead to a pause and the third ends the reader.
      if (++failures >= timing_.failures_before_stopping) {
        log_err("⚠️ Barcode reader stopped: " + report.error());
        break;
      }
      std::unique_lock lock(mutex_);
      // Waits on the condition so that stop() cuts the pause short.
      wake_.wait_for(lock, timing_.failure_pause, [&] { return stopping_; });
      continue;
    }
    failures = 0;
    auto code = barcode_from_report(*report);
    if (!code.empty()) on_code_(code);
  }
  // The device is released before running_ is cleared, so that a new start does not open it while
  // this reader still holds it.
  device.reset();
  running_ = false;
}

}  // namespace cvl
