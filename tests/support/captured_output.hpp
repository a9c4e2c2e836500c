// Captures of standard output and standard error around the buffered logger:
// lines logged before a capture are written out before it starts, and lines
// logged during it are written out before it is read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/log.hpp"

namespace cvl::testing_support {

inline void capture_stdout() {
  log_flush();
  ::testing::internal::CaptureStdout();
}
inline void capture_stderr() {
  log_flush();
  ::testing::internal::CaptureStderr();
}
inline std::string captured_stdout() {
  log_flush();
  return ::testing::internal::GetCapturedStdout();
}
inline std::string captured_stderr() {
  log_flush();
  return ::testing::internal::GetCapturedStderr();
}

}  // namespace cvl::testing_support
