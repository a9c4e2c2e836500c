// The phone system of the page's saved telephony configuration: the one
// server the AMI socket may reach, and which the HTTP facility admits beside
// its own scope. The page hands it over ("telephony.setPhoneSystem"); until
// then there is none.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace cvl {

struct PhoneSystemAddress {
  std::string host;
  std::uint16_t port = 0;
};

class PhoneSystemServer {
 public:
  void set(std::optional<PhoneSystemAddress> address) {
    std::lock_guard lock(mutex_);
    address_ = std::move(address);
  }
  std::optional<PhoneSystemAddress> get() const {
    std::lock_guard lock(mutex_);
    return address_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<PhoneSystemAddress> address_;
};

}  // namespace cvl
