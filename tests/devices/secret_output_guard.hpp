// Captures standard output and error for the life of a test and, at its end,
// fails the test if any of the given secret texts was written to either.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/captured_output.hpp"

namespace cvl::test {

class SecretOutputGuard {
 public:
  explicit SecretOutputGuard(std::vector<std::string> secrets) : secrets_(std::move(secrets)) {
    cvl::testing_support::capture_stdout();
    cvl::testing_support::capture_stderr();
  }
  ~SecretOutputGuard() {
    std::string out = cvl::testing_support::captured_stdout();
    std::string err = cvl::testing_support::captured_stderr();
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
