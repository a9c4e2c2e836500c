// Opening links in a browser: Opera when installed, else the default
// browser. The URL always travels as one argument, never through a shell.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace cvl {

class BrowserLauncher {
 public:
  virtual ~BrowserLauncher() = default;
  // Opera's possible install paths, in order of preference.
  virtual std::vector<std::string> opera_candidates() = 0;
  virtual bool exists(const std::string& path) = 0;
  // Starts `program` with `url` as its only argument, without waiting.
  virtual Status start(const std::string& program, const std::string& url) = 0;
  // Hands `url` to the system's URL handler, without waiting.
  virtual Status open_default(const std::string& url) = 0;
};

// The Windows candidates, built from %LOCALAPPDATA% (empty when unset).
std::vector<std::string> windows_opera_candidates(const std::string& local_app_data);

// The launcher of this platform.
std::unique_ptr<BrowserLauncher> make_browser_launcher();

// The body of open_url_prefer_opera: "opera" or "default", or the error texts.
Result<std::string> open_url_prefer_opera(const std::string& url, BrowserLauncher& launcher);

}  // namespace cvl
