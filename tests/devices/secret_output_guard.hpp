// Captures standard output and error for the life of a test and, at its end,
// fails the test if any of the given secret texts was written to either.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvl::test {

class SecretOutputGuard {
 public:
  explicit SecretOutputGuard(std::vector<std::string> secrets) : secrets_(std::move(secrets)) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
  }
  ~SecretOutputGuard() {
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    for (const auto& s : secrets_) {
      EXPECT_EQ(out.find(s), std::string::npos) << "secret on standard output: " << s;
      EXPECT_EQ(err.find(s), std::string::npos) << "secret on standard error: " << s;
    }
  }
  SecretOutputGuard(const SecretOutputGuard&) = delete;
  SecretOutputGuard& operator=(const SecretOutputGuard&) = delete;

 private:
  std::vector<std::string> secrets_;
};

}  // namespace cvl::test
