// The window operations the window and display commands need from the
// desktop shell. Every call may come from any thread and is carried out on
// the shell's main thread before it returns. Failures are the shell's error
// texts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace cvl {

// One monitor as the windowing system reports it, in physical pixels.
struct MonitorInfo {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::optional<std::string> name;
};

// What a new window is made with.
struct WindowSpec {
  std::string label;
  std::string page;  // relative to the app's origin: "index.html?mode=customer"
  std::string title;
  bool fullscreen = false;
  bool decorated = true;
  bool resizable = true;
  // Inner sizes in logical pixels; 0 leaves the default.
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  virtual bool window_exists(std::string_view label) = 0;
  // The labels of the open windows, in the shell's own order.
  virtual std::vector<std::string> window_labels() = 0;
  virtual Status create_window(const WindowSpec& spec) = 0;

  virtual Result<bool> is_fullscreen(std::string_view label) = 0;
  virtual Status set_fullscreen(std::string_view label, bool on) = 0;
  virtual Status close_window(std::string_view label) = 0;
  virtual Status show_window(std::string_view label) = 0;
  virtual Status focus_window(std::string_view label) = 0;
  // Position and size in physical pixels.
  virtual Status move_window(std::string_view label, int x, int y) = 0;
  virtual Status resize_window(std::string_view label, int width, int height) = 0;
  // The monitors available to the window, in the system's order.
  virtual Result<std::vector<MonitorInfo>> monitors(std::string_view label) = 0;
};

}  // namespace cvl
