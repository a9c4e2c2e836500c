// What host code may ask of the desktop shell. The shell implements it on
// the GTK main thread; tests use a fake. Calls may come from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace cvl {

class ShellApi {
 public:
  virtual ~ShellApi() = default;

  // Runs `work` on the main thread and waits until it has run.
  virtual void run_on_main(std::function<void()> work) = 0;

  virtual bool has_window(std::string_view label) = 0;
  // False when the window does not exist or refused.
  virtual bool set_window_title(std::string_view label, std::string_view title) = 0;
  // Evaluates `script` once in the document the window holds (or is about to
  // hold, when the first page is still loading). Not repeated on reloads.
  virtual bool evaluate_script_once(std::string_view label, std::string script) = 0;
};

}  // namespace cvl
