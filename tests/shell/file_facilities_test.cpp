#include "shell/file_facilities.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "common/runtime.hpp"
#include "shell/base64.hpp"
#include "shell/open_facilities.hpp"
#include "shell/save_dialog.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;

class FileFacilities : public ::testing::Test {
 protected:
  FileFacilities() : runtime_(1, 2, 1), facilities_(runtime_, nullptr) {
    root_ = fs::temp_directory_path() / ("cvl-files-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "app");
    fs::create_directories(root_ / "local");
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "secret.txt") << "secret";
    folders_ = {root_ / "app", root_ / "local"};
    register_file_facilities(facilities_, folders_);
  }
  ~FileFacilities() override { fs::remove_all(root_); }

  Result<json> call(const std::string& name, const json& args) {
    std::promise<Result<json>> answer;
    facilities_.invoke({name, args, "main", [&](Result<json> r) { answer.set_value(std::move(r)); }});
    return answer.get_future().get();
  }

  fs::path root_;
  AppFolders folders_;
  Runtime runtime_;
  FacilityRegistry facilities_;
};

TEST_F(FileFacilities, RoundTripsBytesInBothFolders) {
  const std::string bytes("\x00\x01\xFE\xFFzip\n", 8);
  for (const char* base : {"appData", "localData"}) {
    SCOPED_TRACE(base);
    EXPECT_EQ(*call("fs.exists", {{"base", base}, {"path", "updates"}}), false);
    ASSERT_TRUE(call("fs.createDir", {{"base", base}, {"path", "updates/1.2.21"}}));
    auto written =
        call("fs.writeBinary", {{"base", base}, {"path", "updates/1.2.21/pkg.bin"}, {"data", base64_encode(bytes)}});
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*call("fs.exists", {{"base", base}, {"path", "updates\\1.2.21/./pkg.bin"}}), true);
    EXPECT_EQ(
        base64_decode(call("fs.readBinary", {{"base", base}, {"path", "updates/1.2.21/pkg.bin"}})->get<std::string>()),
        bytes);
  }
  // appData is the default; replacing a file leaves no partial files behind.
  ASSERT_TRUE(call("fs.writeBinary", {{"path", "updates/1.2.21/pkg.bin"}, {"data", base64_encode("new")}}));
  ASSERT_TRUE(call("fs.writeBinary", {{"path", "updates/notes.txt"}, {"data", ""}}));
  EXPECT_EQ(*call("fs.readDir", {{"path", "updates"}}),
            json::parse(R"([{"name":"1.2.21","isDirectory":true,"isFile":false},
                            {"name":"notes.txt","isDirectory":false,"isFile":true}])"));
  EXPECT_EQ(call("fs.readDir", {{"path", "updates/1.2.21"}})->size(), 1u);

  // A folder goes only when asked to go recursively.
  auto refused = call("fs.remove", {{"path", "updates"}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().rfind("failed to remove `updates`: ", 0), 0u) << refused.error();
  ASSERT_TRUE(call("fs.remove", {{"path", "updates/notes.txt"}}));
  ASSERT_TRUE(call("fs.remove", {{"path", "updates"}, {"recursive", true}}));
  EXPECT_EQ(*call("fs.exists", {{"path", "updates"}}), false);
  EXPECT_TRUE(fs::exists(root_ / "local" / "updates" / "1.2.21" / "pkg.bin"));

  EXPECT_EQ(call("fs.readBinary", {{"path", "missing.bin"}}).error(),
            "failed to read `missing.bin`: No such file or directory");
  EXPECT_EQ(call("fs.writeBinary", {{"path", "a.bin"}, {"data", "not base64!"}}).error(),
            "invalid args `data` for facility `fs.writeBinary`: not Base64 text");
  EXPECT_EQ(*call("path.appDataDir", json::object()), (root_ / "app").string());
  EXPECT_EQ(*call("path.localDataDir", json::object()), (root_ / "local").string());
  EXPECT_EQ(*call("path.join", {{"parts", {"/data/app", "updates", "", "x.bin"}}}), "/data/app/updates/x.bin");
}

TEST_F(FileFacilities, RefusesPathsOutsideTheFolders) {
  fs::create_symlink(root_ / "outside", root_ / "app" / "link");
  fs::create_symlink(root_ / "outside" / "secret.txt", root_ / "app" / "file-link");
  fs::create_directories(root_ / "app" / "real");
  struct Case {
    std::string facility;
    json args;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"fs.readBinary",
       {{"path", "../outside/secret.txt"}},
       "path refused: `..` is not allowed: `../outside/secret.txt`"},
      {"fs.readBinary",
       {{"path", "real/../../outside/secret.txt"}},
       "path refused: `..` is not allowed: `real/../../outside/secret.txt`"},
      {"fs.exists", {{"path", "real\\..\\x"}}, "path refused: `..` is not allowed: `real\\..\\x`"},
      {"fs.readBinary",
       {{"path", (root_ / "outside" / "secret.txt").string()}},
       "path refused: absolute paths are not allowed: `" + (root_ / "outside" / "secret.txt").string() + "`"},
      {"fs.exists",
       {{"path", "\\\\server\\share"}},
       "path refused: absolute paths are not allowed: `\\\\server\\share`"},
      {"fs.exists", {{"path", "C:\\Windows"}}, "path refused: absolute paths are not allowed: `C:\\Windows`"},
      {"fs.readBinary",
       {{"path", "link/secret.txt"}},
       "path refused: symbolic links are not allowed: `link/secret.txt`"},
      {"fs.readBinary", {{"path", "file-link"}}, "path refused: symbolic links are not allowed: `file-link`"},
      {"fs.writeBinary",
       {{"path", "link/new.txt"}, {"data", ""}},
       "path refused: symbolic links are not allowed: `link/new.txt`"},
      {"fs.createDir", {{"path", "link/sub"}}, "path refused: symbolic links are not allowed: `link/sub`"},
      {"fs.readDir", {{"path", "link"}}, "path refused: symbolic links are not allowed: `link`"},
      {"fs.remove", {{"path", "link"}, {"recursive", true}}, "path refused: symbolic links are not allowed: `link`"},
      {"fs.remove", {{"path", ""}, {"recursive", true}}, "path refused: `` is the application folder itself"},
      {"fs.remove", {{"path", "./"}, {"recursive", true}}, "path refused: `./` is the application folder itself"},
      {"fs.exists", {{"path", std::string("a\0b", 3)}}, "path refused: a NUL character is not allowed"},
      {"fs.exists", {{"base", "home"}, {"path", "x"}}, "unknown base folder `home`: expected appData or localData"},
      {"fs.exists",
       {{"path", 5}},
       "invalid args `path` for facility `fs.exists`: invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.facility, c.args);
    ASSERT_FALSE(answer) << c.facility << " " << c.args.dump();
    EXPECT_EQ(answer.error(), c.error);
  }
  // Nothing outside was read, written or removed.
  EXPECT_TRUE(fs::exists(root_ / "outside" / "secret.txt"));
  EXPECT_FALSE(fs::exists(root_ / "outside" / "new.txt"));
  EXPECT_FALSE(fs::exists(root_ / "outside" / "sub"));
  EXPECT_TRUE(fs::exists(root_ / "app"));
}

// Records what would have been opened.
class RecordingLauncher : public BrowserLauncher {
 public:
  std::vector<std::string> opera_candidates() override { return {}; }
  bool exists(const std::string&) override { return false; }
  Status start(const std::string&, const std::string&) override { return ok_status(); }
  Status open_default(const std::string& target) override {
    opened.push_back(target);
    return ok_status();
  }
  std::vector<std::string> opened;
};

TEST_F(FileFacilities, OpensWebAndMailLinksAndOwnFilesOnly) {
  RecordingLauncher launcher;
  register_open_facilities(facilities_, launcher, folders_);
  std::ofstream(root_ / "app" / "report.csv") << "a,b\n";
  const std::string mail = "mailto:help@corvella.app?subject=%5BCorvella%5D&body=Staff%3A%20Ann%20%26%20Bo";
  EXPECT_TRUE(call("shell.openUrl", {{"url", "https://example.com/a?b=1&c=2"}}));
  EXPECT_TRUE(call("shell.openUrl", {{"url", mail}}));
  EXPECT_TRUE(call("shell.openPath", {{"path", "report.csv"}}));
  // The page's window.open, handed over by the bridge script.
  EXPECT_TRUE(call("window.open", {{"url", "https://example.com/w"}}));
  for (const std::string refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:", "mailto:a@b\n--x"}) {
    EXPECT_EQ(call("shell.openUrl", {{"url", refused}}).error(),
              "only http, https and mailto links can be opened: `" + refused + "`");
    EXPECT_EQ(call("window.open", {{"url", refused}}).error(),
              "only http, https and mailto links can be opened: `" + refused + "`");
  }
  EXPECT_EQ(call("shell.openPath", {{"path", "../outside/secret.txt"}}).error(),
            "path refused: `..` is not allowed: `../outside/secret.txt`");
  EXPECT_EQ(call("shell.openPath", {{"path", "gone.csv"}}).error(),
            "failed to open `gone.csv`: no such file or folder");
  EXPECT_EQ(launcher.opened,
            (std::vector<std::string>{"https://example.com/a?b=1&c=2", mail, (root_ / "app" / "report.csv").string(),
                                      "https://example.com/w"}));
}

// Answers the save dialog as a user would.
class ScriptedChooser : public SaveChooser {
 public:
  std::optional<fs::path> choose_save_path(std::string_view label, const SaveRequest& request) override {
    seen_label = std::string(label);
    seen = request;
    return answer;
  }
  std::optional<fs::path> answer;
  std::string seen_label;
  SaveRequest seen;
};

TEST_F(FileFacilities, SaveDialogWritesThePagesBytesWhereTheUserChose) {
  ScriptedChooser chooser;
  register_save_dialog(facilities_, chooser);
  chooser.answer = root_ / "outside" / "inventory_export_2026-12-15.csv";
  const json args = {{"defaultPath", "exports/inventory_export_2026-12-15.csv"},
                     {"filters", {{{"name", "CSV Files"}, {"extensions", {"csv"}}}}},
                     {"data", base64_encode("\"Name\"\n\"Flour\"\n")}};
  EXPECT_EQ(*call("dialog.save", args), chooser.answer->string());
  EXPECT_EQ(chooser.seen_label, "main");
  EXPECT_EQ(chooser.seen.default_name, "inventory_export_2026-12-15.csv");
  ASSERT_EQ(chooser.seen.filters.size(), 1u);
  EXPECT_EQ(chooser.seen.filters[0].name, "CSV Files");
  EXPECT_EQ(chooser.seen.filters[0].extensions, std::vector<std::string>{"csv"});
  std::ifstream in(*chooser.answer);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "\"Name\"\n\"Flour\"\n");

  chooser.answer.reset();  // cancelled
  EXPECT_EQ(*call("dialog.save", args), nullptr);
  chooser.answer = root_ / "no-such-folder" / "x.csv";
  EXPECT_EQ(call("dialog.save", args).error(),
            "failed to write `" + chooser.answer->string() + "`: No such file or directory");
  EXPECT_EQ(call("dialog.save", {{"data", base64_encode("x")}, {"filters", {{{"name", "CSV"}}}}}).error(),
            "invalid args `filters` for facility `dialog.save`: missing field `extensions`");
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {std::string("\xFB\xFF\x00", 3), "+/8A"}};
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes);
  }
  for (const char* bad : {"Zg=", "Zg", "Z===", "Zg=a", "Zm9v\n", "Zm9*", "=Zg=", "Zg==Zg=="})
    EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace cvl
