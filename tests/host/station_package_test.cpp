/*
 * Tests how a station learns what it is: the JSON package is parsed, searched for in a list of
 * candidate files, and combined with the command line to give the launch mode, window title and
 * page script. Parsing is strict, while the file search passes over unusable candidates and ends
 * in a built-in manager package. Values written into page script go through a character filter
 * first.
 */
#include "host/station_package.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/launch_mode.hpp"
#include "support/captured_output.hpp"

namespace cvl {
namespace {

// The expected package is compared only for accepted texts, so refused rows leave it empty.
struct PackageCase {
  const char* text;
  bool accepted;
  StationPackage expected;
};

TEST(StationPackage, AcceptedAndRefusedForms) {
  // Packages may be objects or arrays. An array is read by position as id, mode, channel,
  // productName, title and needs two to five strings; absent optional fields become empty. Unknown
  // keys are ignored, but a repeated key, a byte order mark or text after the value is refused.
  const PackageCase cases[] = {
      {R"({"id":"k1","mode":"kitchen","title":"Line"})", true, {"k1", "kitchen", "", "", "Line"}},
      {R"({"id":"k1","mode":"kitchen","extra":[1,2]})", true, {"k1", "kitchen", "", "", ""}},
      {R"(  {"id":"a","mode":"pos","channel":"c","productName":"P","title":"T"}  )", true, {"a", "pos", "c", "P", "T"}},
      {R"(["a","pos"])", true, {"a", "pos", "", "", ""}},
      {R"(["a","pos","c","P","T"])", true, {"a", "pos", "c", "P", "T"}},
      {R"(["a"])", false, {}},
      {R"(["a","b","c","d","e","f"])", false, {}},
      {R"(["a",5])", false, {}},
      {R"({"id":"a"})", false, {}},
      {R"({"id":"a","mode":"pos","id":"b"})", false, {}},
      {R"({"id":"a","mode":null})", false, {}},
      {R"({"id":"a","mode":"pos","title":3})", false, {}},
      {"\xEF\xBB\xBF{\"id\":\"a\",\"mode\":\"pos\"}", false, {}},
      {R"({"id":"a","mode":"pos"} x)", false, {}},
      {R"("pos")", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto r = parse_station_package(c.text);
    EXPECT_EQ(r.ok(), c.accepted) << c.text;
    if (r && c.accepted) EXPECT_EQ(*r, c.expected) << c.text;
  }
}

class StationPackageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("cvl-pkg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::string& text) {
    auto p = dir_ / name;
    // Binary mode writes the given bytes unchanged, including text that is not valid UTF-8.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::filesystem::path dir_;
};

TEST_F(StationPackageFiles, FirstUsableCandidateWinsAndLogs) {
  auto empty_mode = write("a.json", R"({"id":"x","mode":""})");
  auto invalid = write("b.json", "{nope");
  auto blank_mode = write("c.json", R"({"id":"kds","mode":" "})");
  auto later = write("d.json", R"({"id":"late","mode":"pos"})");
  cvl::testing_support::capture_stderr();
  // The missing file, the empty mode and the broken JSON are passed over. A mode of one space is
  // not empty and is not trimmed, so c.json wins and d.json has no effect.
  auto p = load_station_package_from({dir_ / "missing.json", empty_mode, invalid, blank_mode, later});
  auto log = cvl::testing_support::captured_stderr();
  EXPECT_EQ(p.id, "kds");
  EXPECT_EQ(p.mode, " ");
  // The mode itself is a space, which gives the two spaces after "mode=". The skipped candidates
  // leave no line in the log.
  EXPECT_EQ(log, "[station_package] loaded kds mode=  from " + blank_mode.string() + "\n");
}

TEST_F(StationPackageFiles, NoFileGivesTheManagerSilently) {
  cvl::testing_support::capture_stderr();
  auto p = load_station_package_from({dir_ / "missing.json", write("bad.json", "\xFF\xFE")});
  EXPECT_EQ(cvl::testing_support::captured_stderr(), "");
  EXPECT_EQ(p, (StationPackage{"manager", "admin", "windows-manager", "Corvella Manager", "Corvella Manager"}));
  // Compared as text, so the order of the keys is pinned along with their values.
  EXPECT_EQ(
      to_json(p).dump(),
      R"({"id":"manager","mode":"admin","channel":"windows-manager","productName":"Corvella Manager","title":"Corvella Manager"})");
}

TEST(StationPackage, CandidateOrder) {
  auto c = station_package_candidates("/opt/cvl/corvella-manager");
  // Further candidates may follow; only the first three and their order are fixed.
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c[0], "/opt/cvl/station_package.json");
  EXPECT_EQ(c[1], "/opt/cvl/resources/station_package.json");
  EXPECT_EQ(c[2], "station_package.json");
  // Without a program path there is no folder to search, so the list starts with the file in the
  // working directory.
  EXPECT_EQ(station_package_candidates("")[0], "station_package.json");
}

struct ModeCase {
  std::vector<std::string> args;
  StationPackage package;
  const char* mode;
  const char* title;
  const char* mode_script;
};

TEST(LaunchMode, ModeTitleAndPageValue) {
  StationPackage titled{"k1", "kitchen", "", "", "Pass Screen"};
  StationPackage plain{"p", "pos", "", "", ""};
  // The first --mode argument wins over later ones and over the package, even when empty, and its
  // value ends at a second "=", so "pos=x" gives "pos". The package title is used only when the
  // mode comes from the package: the same titled package gives "Pass Screen" without an argument
  // and "Corvella Kitchen Display" with one. Modes are case-sensitive, so "Kiosk" gets the general
  // title.
  const ModeCase cases[] = {
      {{"prog", "--mode=kitchen", "--mode=pos"},
       titled,
       "kitchen",
       "Corvella Kitchen Display",
       "window.__CVL_LAUNCH_MODE__='kitchen';"},
      {{"prog", "--mode=pos=x"}, plain, "pos", "Corvella POS and Tables", "window.__CVL_LAUNCH_MODE__='pos';"},
      {{"prog", "--mode=Kiosk"}, plain, "Kiosk", "Corvella Manager", "window.__CVL_LAUNCH_MODE__='Kiosk';"},
      {{"prog", "--mode=po s"}, plain, "po s", "Corvella Manager", "window.__CVL_LAUNCH_MODE__='pos';"},
      {{"prog", "--mode="}, titled, "", "Corvella Manager", ""},
      {{"prog"}, titled, "kitchen", "Pass Screen", "window.__CVL_LAUNCH_MODE__='kitchen';"},
      {{"prog"}, plain, "pos", "Corvella POS and Tables", "window.__CVL_LAUNCH_MODE__='pos';"},
      {{"prog", "--mode=customer"},
       plain,
       "customer",
       "Corvella Customer Display",
       "window.__CVL_LAUNCH_MODE__='customer';"},
      {{"prog", "--mode=tablet"}, plain, "tablet", "Corvella Tablet", "window.__CVL_LAUNCH_MODE__='tablet';"},
      {{"prog", "--mode=kiosk"}, plain, "kiosk", "Corvella Kiosk", "window.__CVL_LAUNCH_MODE__='kiosk';"},
      {{"prog", "--mode=admin"}, titled, "admin", "Corvella Manager", "window.__CVL_LAUNCH_MODE__='admin';"},
  };
  for (const auto& c : cases) {
    auto mode = resolve_launch_mode(c.args, c.package);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(main_window_title(c.args, c.package), c.title) << mode;
    // The script filters the mode but the title uses it as given: "po s" becomes 'pos' in the page
    // yet keeps the general title.
    EXPECT_EQ(launch_mode_script(mode), c.mode_script) << mode;
  }
}

TEST(LaunchMode, FilterKeepsOnlySafeCharacters) {
  EXPECT_EQ(filter_page_value("a-Z_9"), "a-Z_9");
  // Only ASCII letters, digits, "-" and "_" remain, here x, alert and 1. The result is placed
  // between single quotes in a script, where a surviving quote would end the string early.
  EXPECT_EQ(filter_page_value("x';alert(1);//\\ \"ü"), "xalert1");
  // When the filter leaves nothing, no script is produced at all, rather than an assignment of an
  // empty value.
  EXPECT_EQ(station_package_script("çü ''"), "");
  EXPECT_EQ(station_package_script("kitchen-2"), "window.__CVL_STATION_PACKAGE__='kitchen-2';");
}

}  // namespace
}  // namespace cvl
