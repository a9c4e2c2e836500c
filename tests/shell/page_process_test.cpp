// What the shell does when a window's page process ends: the line it logs
// for each kind of end, when it stops loading the page by itself, and the
// host's own page shown then.
#include "shell/page_process.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

using namespace std::chrono_literals;

struct EndCase {
  PageProcessEnd end;
  bool reloading;
  std::string line;
};

class PageEndLine : public ::testing::TestWithParam<EndCase> {};

TEST_P(PageEndLine, SaysWhyAndWhatFollows) {
  EXPECT_EQ(page_end_line("main", GetParam().end, GetParam().reloading), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, PageEndLine,
    ::testing::Values(
        EndCase{PageProcessEnd::crashed, true,
                "⚠️ the page of window main ended: its process crashed or was killed; loading it again"},
        EndCase{PageProcessEnd::memory_limit, true,
                "⚠️ the page of window main ended: its process went over its memory limit; loading it again"},
        EndCase{PageProcessEnd::ended_by_api, true,
                "⚠️ the page of window main ended: its process was ended on request; loading it again"},
        EndCase{PageProcessEnd::crashed, false,
                "⚠️ the page of window main ended: its process crashed or was killed; it ended 3 times within a "
                "minute, so the window shows a Reload button instead"}));

TEST(PageRestarts, TheThirdEndWithinAMinuteStopsTheReloads) {
  PageRestarts restarts;
  const auto t = PageRestarts::Clock::time_point{} + 1h;
  EXPECT_TRUE(restarts.reload_after_end(t));
  EXPECT_TRUE(restarts.reload_after_end(t + 20s));
  EXPECT_FALSE(restarts.reload_after_end(t + 59s));

  // Ends spread wider than a minute reload each time.
  PageRestarts spread;
  EXPECT_TRUE(spread.reload_after_end(t));
  EXPECT_TRUE(spread.reload_after_end(t + 40s));
  EXPECT_TRUE(spread.reload_after_end(t + 60s));  // the first has left the minute
  EXPECT_TRUE(spread.reload_after_end(t + 101s));
  EXPECT_FALSE(spread.reload_after_end(t + 110s));
}

struct StoppedPageCase {
  std::string language;
  std::string shown;  // the language the page is in
  std::string dir;
  std::string button;
};

class StoppedPage : public ::testing::TestWithParam<StoppedPageCase> {};

TEST_P(StoppedPage, SpeaksTheStationsLanguageWithAReloadButton) {
  const auto& c = GetParam();
  // Back to the address the window showed, its query kept.
  const std::string html = stopped_page_html(c.language, "cvl://localhost/index.html?mode=customer&x=1");
  EXPECT_NE(html.find("<html lang=\"" + c.shown + "\" dir=\"" + c.dir + "\">"), std::string::npos) << html;
  EXPECT_NE(
      html.find("<a id=\"cvl-reload\" role=\"button\" href=\"cvl://localhost/index.html?mode=customer&amp;x=1\">" +
                c.button + "</a>"),
      std::string::npos)
      << html;
  EXPECT_EQ(html.find("<script"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Languages, StoppedPage,
                         ::testing::Values(StoppedPageCase{"en", "en", "ltr", "Reload"},
                                           StoppedPageCase{"de", "de", "ltr", "Neu laden"},
                                           StoppedPageCase{"ar", "ar", "rtl", "إعادة التحميل"},
                                           StoppedPageCase{"ckb", "ckb", "rtl", "دووبارە بارکردنەوە"},
                                           // Not one of the page's: English.
                                           StoppedPageCase{"pt", "en", "ltr", "Reload"},
                                           StoppedPageCase{"", "en", "ltr", "Reload"}));

TEST(StoppedPage, TextsAreEscaped) {
  // The French title carries an apostrophe.
  EXPECT_NE(stopped_page_html("fr", "cvl://localhost/").find("<h1>La page s&#39;est arrêtée</h1>"), std::string::npos);
  EXPECT_TRUE(is_page_language("tr"));
  EXPECT_FALSE(is_page_language("EN"));
}

}  // namespace
}  // namespace cvl
