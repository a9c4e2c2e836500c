// hidapi (hidraw) as the HID backend. The library is initialised once per
// process; enumeration and opening share one lock because hidapi keeps
// global state for them, while reports on open devices run in parallel.
#include <hidapi/hidapi.h>

#include <cwchar>
#include <mutex>

#include "devices/hid_backend.hpp"

namespace cvl {

namespace {

std::mutex& library_mutex() {
  static std::mutex m;
  return m;
}

// Encodes hidapi's wide error text as UTF-8, taking each wchar_t as one whole code point, as on
// Linux; a null text gives the fallback. U+00E9 takes the two-byte branch and comes out as C3 A9.
std::string narrow(const wchar_t* text, const char* fallback) {
  if (text == nullptr) return fallback;
  std::string out;
  for (; *text != 0; ++text) {
    auto c = static_cast<std::uint32_t>(*text);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Owns the handle of a successful open and closes it on destruction. Neither write nor read takes
// library_mutex(), so a read waiting out its time-out does not hold up enumeration or another
// open.
class HidapiDevice final : public HidDevice {
 public:
  explicit HidapiDevice(hid_device* device) : device_(device) {}
  ~HidapiDevice() override { hid_close(device_); }

  Status write(const Bytes& report) override {
    if (hid_write(device_, report.data(), report.size()) < 0)
      return error(narrow(hid_error(device_), "hid_write failed"));
    return ok_status();
  }

  Result<Bytes> read(std::size_t max, int timeout_ms) override {
    // The buffer starts at `max` bytes and is cut to the count hidapi returns; a time-out returns
    // 0 and so yields an empty vector, not an error.
    Bytes buffer(max);
    int n = hid_read_timeout(device_, buffer.data(), buffer.size(), timeout_ms);
    if (n < 0) return error(narrow(hid_error(device_), "hid_read_timeout failed"));
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }

 private:
  hid_device* device_;
};

class HidapiBackend final : public HidBackend {
 public:
  Status init() override {
    std::lock_guard lock(library_mutex());
    // The flag is set only after a success, so a failed hid_init is tried again on the next call.
    if (!initialised_) {
      if (hid_init() != 0) return error(narrow(hid_error(nullptr), "hid_init failed"));
      initialised_ = true;
    }
    return ok_status();
  }

  std::vector<HidDeviceEntry> enumerate() override {
    std::lock_guard lock(library_mutex());
    std::vector<HidDeviceEntry> out;
    // Vendor and product 0 act as wildcards and list every HID device.
    hid_device_info* list = hid_enumerate(0, 0);
    // The entries are copied before the list is freed, because the path text belongs to the list;
    // a null path becomes an empty string.
    for (auto* d = list; d != nullptr; d = d->next)
      out.push_back({d->path != nullptr ? d->path : "", d->vendor_id, d->product_id});
    hid_free_enumeration(list);
    return out;
  }

  Result<std::unique_ptr<HidDevice>> open(std::uint16_t vendor_id, std::uint16_t product_id) override {
    std::lock_guard lock(library_mutex());
    // The null serial number accepts any unit with these ids.
    hid_device* d = hid_open(vendor_id, product_id, nullptr);
    // With no handle to ask, the cause comes from hidapi's global error; it is read while the lock
    // is still held, before another open can overwrite it.
    if (d == nullptr) return error(narrow(hid_error(nullptr), "hid_open failed"));
    return std::unique_ptr<HidDevice>(new HidapiDevice(d));
  }

  Result<std::unique_ptr<HidDevice>> open_path(const std::string& path) override {
    std::lock_guard lock(library_mutex());
    hid_device* d = hid_open_path(path.c_str());
    if (d == nullptr) return error(narrow(hid_error(nullptr), "hid_open_path failed"));
    return std::unique_ptr<HidDevice>(new HidapiDevice(d));
  }

 private:
  // Read and written only under library_mutex().
  bool initialised_ = false;
};

}  // namespace

std::shared_ptr<HidBackend> make_hidapi_backend() {
  // One instance serves the whole process, so initialised_ survives when the backend slot is
  // cleared and filled again.
  static auto backend = std::make_shared<HidapiBackend>();
  return backend;
}

}  // namespace cvl
