/*
 * Tests the file cache for hot updates: which relative paths may be looked up or read, how a
 * download is answered in memory, and how one is streamed into a cached file. The fixture builds a
 * real folder tree with symbolic links, and a loopback server supplies the bodies and failures.
 * The refusal cases come with files that really exist outside the cache, so a refusal cannot be
 * mistaken for a missing file.
 */
#include "host/hot_update_cache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/loopback_http_server.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

using testing_support::CannedResponse;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::ScopedEnv;
using testing_support::TempDir;
namespace fs = std::filesystem;

class HotUpdateCache : public ::testing::Test {
 protected:
  // The cache is a subfolder of the temporary folder, which leaves room for secret.txt one level
  // above it, outside the cache but within reach of "..".
  HotUpdateCache() : cache_(dir_.path() / "updates") {
    fs::create_directories(cache_ / "v2" / "assets");
    // The explicit length is needed because the text contains a zero byte; without it the string
    // would stop after "<p>".
    std::ofstream(cache_ / "v2" / "index.html", std::ios::binary) << std::string("<p>\x00\xff", 5);
    std::ofstream(dir_.path() / "secret.txt") << "outside";
    // One link leads out of the cache and the other stays inside, so the tests can tell judging a
    // link by its destination from refusing links altogether.
    fs::create_symlink(dir_.path(), cache_ / "escape");
    fs::create_symlink(cache_ / "v2", cache_ / "current");
  }
  // Must stay declared before cache_, since members are initialised in declaration order and
  // cache_ is built from this path.
  TempDir dir_;
  fs::path cache_;
};

TEST_F(HotUpdateCache, RefusesPathsThatLeaveTheCacheEvenWhenTheFileExists) {
  const std::string outside = (dir_.path() / "secret.txt").string();
  // "v2/../../secret.txt" enters v2, climbs back to the cache and then out of it. The backslash,
  // drive letter and server share forms must be refused on Linux too, where they would otherwise
  // be ordinary file names.
  for (const std::string& p :
       {outside, std::string("../secret.txt"), std::string("v2/../../secret.txt"), std::string("..\\secret.txt"),
        std::string("C:\\Windows\\win.ini"), std::string("c:secret.txt"), std::string("\\\\server\\share\\x"),
        std::string("escape/secret.txt")}) {
    auto exists = check_hot_update_file_exists(cache_, p);
    ASSERT_FALSE(exists) << p;
    EXPECT_EQ(exists.error(), "Invalid path: outside cache directory") << p;
    auto read = read_hot_update_file(cache_, p);
    ASSERT_FALSE(read) << p;
    EXPECT_EQ(read.error(), "Invalid path: outside cache directory") << p;
  }
}

TEST_F(HotUpdateCache, ExistsOnlyForRegularFilesInside) {
  struct Case {
    const char* path;
    bool exists;
  };
  // A missing file, a folder and an empty path are successful answers of false, not errors. The
  // "current" link is accepted because it ends inside the cache.
  for (Case c : {Case{"v2/index.html", true}, Case{"current/index.html", true}, Case{"v2/assets", false},
                 Case{"v2/missing.js", false}, Case{"", false}, Case{"./v2/index.html", true}}) {
    auto r = check_hot_update_file_exists(cache_, c.path);
    ASSERT_TRUE(r) << c.path << ": " << r.error();
    EXPECT_EQ(*r, c.exists) << c.path;
  }
  // A cache folder that was never created answers false, it is not created.
  auto none = check_hot_update_file_exists(dir_.path() / "nothing", "a.js");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_FALSE(fs::exists(dir_.path() / "nothing"));
}

TEST_F(HotUpdateCache, ReadsBytesOrNamesThePathAsReceived) {
  auto bytes = read_hot_update_file(cache_, "v2/index.html");
  ASSERT_TRUE(bytes) << bytes.error();
  // Bytes come out as unsigned numbers: "<p>" is 60, 112, 62, and the last byte is 255 rather than
  // -1.
  EXPECT_EQ(bytes_to_json(*bytes).dump(), "[60,112,62,0,255]");

  // The doubled slash shows that the message repeats the caller's path instead of a normalised
  // one.
  auto missing = read_hot_update_file(cache_, "v2//gone.js");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "File not found in cache: v2//gone.js");
  auto folder = read_hot_update_file(cache_, "v2/assets");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Path is not a file: v2/assets");
}

TEST(HotUpdateFolder, IsUpdatesInTheApplicationDataFolder) {
  ScopedEnv env;
  // Set before the call so that the result does not depend on the home folder of whoever runs the
  // test.
  env.set("XDG_DATA_HOME", "/tmp/cvl-xdg");
  EXPECT_EQ(updates_dir(), fs::path("/tmp/cvl-xdg/com.corvella.manager/updates"));
}

TEST(DownloadFile, AnswersTheBodyOrTheStatusText) {
  LoopbackHttpServer server([](const RecordedRequest& r) {
    CannedResponse c;
    if (r.target == "/missing") {
      c.status = 404;
      c.reason = "Not Found";
    } else {
      c.body = std::string("\x01\x02\x00", 3);
    }
    return c;
  });
  auto ok = download_file(server.base_url() + "/app.zip");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, std::string("\x01\x02\x00", 3));
  EXPECT_EQ(server.requests().at(0).method, "GET");

  auto missing = download_file(server.base_url() + "/missing");
  ASSERT_FALSE(missing);
  // A failed status has its own wording, without the "Failed to download file:" prefix used for
  // the scheme, connection and size failures.
  EXPECT_EQ(missing.error(), "HTTP 404 Not Found: Request failed");

  auto local = download_file("file:///etc/passwd");
  ASSERT_FALSE(local);
  EXPECT_EQ(local.error(), "Failed to download file: unsupported URL scheme: only http and https are allowed");

  auto refused = download_file("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::refused_port()) + "/");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to download file: tcp connect error: connection refused");

  // A body past the bound is refused.
  EXPECT_EQ(*download_file(server.base_url() + "/app.zip", 3), std::string("\x01\x02\x00", 3));
  // The bound is inclusive: the three-byte body passes with a bound of 3 and fails with 2.
  EXPECT_EQ(download_file(server.base_url() + "/app.zip", 2).error(),
            "Failed to download file: the file is larger than 2 bytes");
}

// Streamed into the cache: a whole body replaces the file; a body over the
// bound (announced or not), a failed status or a path outside the cache
// leaves the file as it was and no temporary file beside it.
TEST_F(HotUpdateCache, DownloadsStreamIntoTheFileOnlyWhenTheWholeBodyArrived) {
  // 1 << 20 is 1048576 bytes, sixteen times the 65536-byte bound used for the refused downloads.
  const std::string big(1 << 20, 'x');
  LoopbackHttpServer server([&](const RecordedRequest& r) {
    CannedResponse c;
    if (r.target == "/missing") {
      c.status = 404;
      c.reason = "Not Found";
      c.body = "no such file";
    } else {
      c.body = r.target == "/small" ? std::string("\x01\x02\x00", 3) : big;
      // A chunked body carries no length in advance, so the bound can only be noticed while
      // reading; "/announced" sends the same body with its length known.
      c.chunked = r.target == "/streamed";
    }
    return c;
  });
  const fs::path target = cache_ / "v2" / "index.html";
  const std::string kept = std::string("<p>\x00\xff", 5);
  auto read = [](const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  auto only_the_target = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(cache_ / "v2")) names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before comparing. A
    // leftover temporary file would appear as an extra name.
    std::sort(names.begin(), names.end());
    return names == std::vector<std::string>{"assets", "index.html"};
  };

  const std::string too_large = "Failed to download file: the file is larger than 65536 bytes";
  struct Case {
    std::string url_path;
    std::string relative;
    std::string error;
  };
  // The refused downloads run before the successful one, because each compares index.html with its
  // original bytes.
  for (const Case& c : std::vector<Case>{
           {"/announced", "v2/index.html", too_large},
           {"/streamed", "v2/index.html", too_large},
           {"/missing", "v2/index.html", "HTTP 404 Not Found: Request failed"},
           {"/small", "escape/secret.txt", "Invalid path: outside cache directory"},
           {"/small", "../secret.txt", "Invalid path: outside cache directory"},
       }) {
    auto r = download_file_to(server.base_url() + c.url_path, cache_, c.relative, 64 * 1024);
    ASSERT_FALSE(r) << c.url_path << " " << c.relative;
    EXPECT_EQ(r.error(), c.error) << c.url_path;
    EXPECT_EQ(read(target), kept) << c.url_path;
    EXPECT_TRUE(only_the_target()) << c.url_path;
  }
  // Both "escape/secret.txt" and "../secret.txt" would have landed on this file.
  EXPECT_EQ(read(dir_.path() / "secret.txt"), "outside");

  auto small = download_file_to(server.base_url() + "/small", cache_, "v2/index.html", 64 * 1024);
  ASSERT_TRUE(small) << small.error();
  EXPECT_EQ(*small, 3u);
  EXPECT_EQ(read(target), std::string("\x01\x02\x00", 3));
  // The replaced file is readable and writable by its owner alone. The mask leaves only the nine
  // ordinary permission bits to compare.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // Within the bound, a streamed body of unknown length lands whole.
  auto streamed = download_file_to(server.base_url() + "/streamed", cache_, "v2/assets/app.js", 2 << 20);
  ASSERT_TRUE(streamed) << streamed.error();
  EXPECT_EQ(*streamed, big.size());
  EXPECT_EQ(read(cache_ / "v2" / "assets" / "app.js"), big);
  // The listing is not recursive, so app.js inside assets does not count; only strays directly in
  // v2 would.
  EXPECT_TRUE(only_the_target());
}

}  // namespace
}  // namespace cvl
