// What the shell does when a window's page process ends (a crash, an
// out-of-memory kill, WebKit's own memory limit, or an end asked for through
// the API): the log line that says why, whether the page loads again by
// itself, and the small page of the host's own shown instead once it keeps
// ending. The page's own storage (session, cart, settings) and the store
// live outside that process, so a reload finds them as they were.
#pragma once

#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace cvl {

enum class PageProcessEnd { crashed, memory_limit, ended_by_api };

// How often a window's page may end before it stops loading again by itself.
class PageRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMostEnds = 3;
  static constexpr std::chrono::seconds kWindow{60};

  // Counts an end at `now`: true when the page loads again by itself, false
  // when this is the third end within a minute.
  bool reload_after_end(Clock::time_point now);

 private:
  std::deque<Clock::time_point> ends_;
};

// The one line logged for an end of the page of window `label`.
std::string page_end_line(std::string_view label, PageProcessEnd end, bool reloading);

// One of the page's languages ("en", "de", "fr", "es", "it", "tr", "ar", "ckb").
bool is_page_language(std::string_view code);

// The host's own page shown after the third end within a minute: what
// happened and a "Reload" button that loads `app_url` again, in the station's
// language (English when it is not one of the page's).
std::string stopped_page_html(std::string_view language, std::string_view app_url);

}  // namespace cvl
