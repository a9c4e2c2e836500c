// The updater against loopback update servers, with a key pair made for each
// run: what is checked, what is staged, what is refused, and how a staged
// package is installed at the next start.
#include "shell/updater/updater.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <thread>

#include "common/process.hpp"
#include "common/runtime.hpp"
#include "common/text.hpp"
#include "shell/base64.hpp"
#include "shell/host_events.hpp"
#include "shell/updater/updater_apply.hpp"
#include "shell/updater/updater_manifest.hpp"
#include "shell/updater/updater_signature.hpp"
#include "shell/updater_facilities.hpp"
#include "support/fake_powershell.hpp"
#include "support/loopback_http_server.hpp"
#include "support/scoped_env.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using testing_support::CannedResponse;
using testing_support::FakePowerShell;
using testing_support::LoopbackHttpServer;
using testing_support::RecordedRequest;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using namespace std::chrono_literals;

// The %7B%7B and %7D%7D are percent-encoded double braces, so the placeholders travel as valid URL
// text. expand_endpoint fills them in: target linux-x86_64 and version 1.2.20 give a path ending
// in /linux-x86_64/1.2.20.
constexpr const char* kEndpointPath = "/api/updates/windows-manager/%7B%7Btarget%7D%7D/%7B%7Bcurrent_version%7D%7D";

// An Ed25519 key pair: the public half as the key setting, the private half
// signs statements.
class SigningKey {
 public:
  SigningKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

  // The setting is Base64 over the whole PEM text, header and footer lines included, not over the
  // raw key bytes.
  std::string public_setting() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key_.get());
    char* data = nullptr;
    // data points into the BIO's own buffer, so it has to be encoded before bio goes out of scope.
    long n = BIO_get_mem_data(bio.get(), &data);
    return base64_encode(std::string_view(data, static_cast<std::size_t>(n)));
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing, and OpenSSL signs with
    // it only through the one-shot EVP_DigestSign.
    EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
    unsigned char sig[64];
    // len goes in as the buffer's capacity and comes back as the number of bytes written; an
    // Ed25519 signature takes exactly 64.
    std::size_t len = sizeof sig;
    EVP_DigestSign(ctx.get(), sig, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
    return base64_encode(std::string_view(reinterpret_cast<const char*>(sig), len));
  }

  // The manifest signature of `bytes` offered as `version` for `target`.
  std::string sign_package(std::string_view bytes, std::string_view version, std::string_view target) const {
    TempDir dir;
    auto file = dir.path() / "p";
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream still open on the next line could leave the hash short of the last bytes.
    std::ofstream(file, std::ios::binary) << bytes;
    // The signature covers a statement of version, target and SHA-256 rather than the bytes
    // themselves, so changing one of the three makes it fail. The rejection cases further down
    // rely on that.
    return sign(update_statement(version, target, *sha256_file_hex(file)));
  }

  void write_private_pem(const fs::path& file) const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(file.c_str(), "w"), &BIO_free);
    // The null cipher writes the key unencrypted, so the signing script can read it without asking
    // for a passphrase.
    PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
  }

 private:
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// Gives an empty string when the file is missing, so a caller that must tell a missing file from
// an empty one has to check for existence itself.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A folder that does not exist sets ec and yields an empty list. The checks for an empty staging
// folder therefore also pass when the updater has not created it.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    names.push_back(it->path().filename().string());
  // Directory order is unspecified, so the names are sorted to let tests compare them with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

CannedResponse json_answer(const json& body) {
  CannedResponse r;
  r.headers = {{"Content-Type", "application/json"}};
  r.body = body.dump();
  return r;
}

json manifest(const std::string& version, const std::string& target, const std::string& url,
              const std::optional<std::string>& signature) {
  json entry = {{"url", url}};
  // Without a signature the field is left out altogether, not written as null, which is how the
  // "missing" case gets its error.
  if (signature) entry["signature"] = *signature;
  return {{"version", version},
          {"notes", "Faster printing"},
          {"pub_date", "2026-12-01T10:00:00Z"},
          {"platforms", {{target, entry}}}};
}

TEST(UpdateVersions, ComparePiecesNumericallyWithPreReleaseCut) {
  struct Case {
    const char* candidate;
    const char* running;
    bool newer;
  };
  // Pieces compare as numbers, so 1.10.0 beats 1.9.9. A suffix is cut first: 1.2.20-rc.1 counts as
  // 1.2.20 and is not newer than it. Absent pieces count as zero, making 1.2 equal to 1.2.0. In
  // 1..3 the empty piece is not taken as zero, or 0 against 2 would lose to 1.2.
  const Case cases[] = {
      {"1.2.21", "1.2.20", true},       {"1.2.21-beta", "1.2.20", true}, {"1.2.20", "1.2.20", false},
      {"1.2.20-rc.1", "1.2.20", false}, {"1.10.0", "1.9.9", true},       {"1.2", "1.2.0", false},
      {"1.2.0.1", "1.2", true},         {"1.2.19", "1.2.20", false},     {"", "0.0.1", false},
      {"1.x.5", "1.0.4", true},         {"2.0.0+build7", "1.99", true},  {"1..3", "1.2", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer) << c.candidate << " vs " << c.running;
}

TEST(UpdateManifest, ReadsTheRunningTargetsEntryAndRefusesUnsafeOrIncompleteOnes) {
  auto ok = parse_update_manifest(
      manifest("1.3.0", "linux-x86_64", "https://updates.example/p.bin", std::string("c2ln")).dump(), "linux-x86_64");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->version, "1.3.0");
  EXPECT_EQ(ok->notes, "Faster printing");
  EXPECT_EQ(ok->pub_date, "2026-12-01T10:00:00Z");
  EXPECT_EQ(ok->url, "https://updates.example/p.bin");
  EXPECT_EQ(ok->signature, "c2ln");

  // error is matched as a prefix, so the cases need not repeat parser details or the rest of a
  // refused URL.
  struct Case {
    std::string body;
    std::string error;
  };
  const Case bad[] = {
      {"not json", "invalid update manifest: "},
      {manifest("1.3.0", "windows-x86_64", "https://u/p", std::string("s")).dump(),
       "the update manifest has no package for linux-x86_64"},
      {manifest("1.3.0", "linux-x86_64", "http://updates.example/p", std::string("s")).dump(),
       "refused update package URL (https only): http://updates.example/p"},
      {manifest("1.3.0", "linux-x86_64", "file:///etc/passwd", std::string("s")).dump(), "refused update package URL"},
      {manifest("1.3.0\nversion: 9", "linux-x86_64", "https://u/p", std::string("s")).dump(), "invalid version"},
      {R"({"platforms":{}})", "missing field `version` in the update manifest"},
  };
  for (const auto& c : bad) {
    // The target is the same for each case, which is why a manifest that lists only windows-x86_64
    // fails even though its entry is well formed.
    auto r = parse_update_manifest(c.body, "linux-x86_64");
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
  // Loopback test servers may speak plain http.
  EXPECT_TRUE(is_allowed_update_url("http://127.0.0.1:8080/p"));
  // A private network address is not loopback, so plain http is refused there too.
  EXPECT_FALSE(is_allowed_update_url("http://10.0.0.1/p"));
}

TEST(UpdateEndpoints, DefaultEndpointsNameBothHostsAndTheBuiltInKeyIsAnEd25519Key) {
  ScopedEnv env;
  // Cleared first so that variables set in the developer's shell cannot replace the built-in
  // defaults under test.
  env.unset("CVL_UPDATE_PUBLIC_KEY").unset("CVL_PLATFORM");
  auto s = default_updater_settings();
  ASSERT_EQ(s.endpoints.size(), 2u);
  EXPECT_EQ(s.endpoints[0], std::string("https://api.corvella.app") + kEndpointPath);
  EXPECT_EQ(s.endpoints[1], std::string("https://updates.corvella.app") + kEndpointPath);
  EXPECT_EQ(expand_endpoint(s.endpoints[0], "linux-x86_64", "1.2.20"),
            "https://api.corvella.app/api/updates/windows-manager/linux-x86_64/1.2.20");
  EXPECT_EQ(s.current_version, "1.2.20");
  // An Ed25519 public key is 44 bytes in DER, which makes a PEM text of 113 bytes, and Base64
  // turns those into 152 characters.
  EXPECT_EQ(std::string(kDefaultUpdatePublicKey).size(), 152u);
  EXPECT_EQ(s.public_key, kDefaultUpdatePublicKey);
  EXPECT_TRUE(UpdateKey::from_setting(s.public_key));

  env.set("CVL_UPDATE_PUBLIC_KEY", "b3RoZXI=").set("CVL_PLATFORM", "windows");
  s = default_updater_settings();
  EXPECT_EQ(s.public_key, "b3RoZXI=");
  // Only the prefix is compared, because CVL_PLATFORM sets the system part while the rest of the
  // target is left open here.
  EXPECT_EQ(s.target.rfind("windows-", 0), 0u);
}

// An update server pair on loopback: the first endpoint may be made to fail;
// the second answers the manifest, and the package is served beside it.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The body is large so that the download may arrive in several pieces, which recorder adds up
    // again.
    package_ = std::string("#!/bin/sh\necho new program\n") + std::string(300'000, 'x');
    first_ = std::make_unique<LoopbackHttpServer>([](const RecordedRequest&) {
      CannedResponse r;
      r.status = 503;
      r.reason = "Service Unavailable";
      return r;
    });
    // The handler reads the package and the manifest at request time, so a test can change either
    // between calls without restarting the server. Both are read under m_, which offer and
    // serve_package also take.
    second_ = std::make_unique<LoopbackHttpServer>([this](const RecordedRequest& req) {
      if (req.target.rfind("/api/updates/", 0) == 0) {
        std::lock_guard lock(m_);
        if (manifest_status_ != 200) {
          CannedResponse r;
          r.status = manifest_status_;
          r.reason = "No Content";
          return r;
        }
        return json_answer(manifest_);
      }
      CannedResponse r;
      // Every other name under /files/ gets the same bytes. The name in the URL matters only for
      // the file name and type the updater derives from it.
      if (req.target.rfind("/files/", 0) != 0 || req.target == "/files/gone.bin") {
        r.status = 404;
        r.reason = "Not Found";
        return r;
      }
      std::lock_guard lock(m_);
      r.body = package_;
      return r;
    });
    // The failing server comes first, so each successful check in this fixture has gone through
    // the fallback. Both servers must exist by now, since their base URLs are needed.
    settings_.endpoints = {first_->base_url() + kEndpointPath, second_->base_url() + kEndpointPath};
    settings_.public_key = key_.public_setting();
    settings_.current_version = "1.2.20";
    // Fixed rather than taken from the machine, so manifests, signatures and expected paths agree
    // wherever the tests run.
    settings_.target = "linux-x86_64";
    settings_.staging_dir = dir_.path() / "updater";
    settings_.check_timeout = 3s;
    settings_.download_timeout = 5s;
  }

  std::string package_url(const std::string& name = "corvella-manager-1.3.0.bin") const {
    return second_->base_url() + "/files/" + name;
  }
  void serve_package(std::string bytes) {
    // Signatures made earlier cover the old bytes, so call this before good_signature or stage.
    std::lock_guard lock(m_);
    package_ = std::move(bytes);
  }
  // Offers 1.3.0 properly signed and stages it.
  fs::path stage(const std::string& name = "corvella-manager-1.3.0.bin") {
    // good_signature takes and releases m_ while the arguments are evaluated, before offer locks
    // it. Calling it with m_ already held would deadlock, as the mutex is not recursive.
    offer("1.3.0", good_signature(), package_url(name));
    // This updater is gone when stage returns; what apply_staged_update later finds comes from the
    // staging folder alone.
    Updater updater(settings_);
    auto staged = updater.install();
    EXPECT_TRUE(staged && *staged) << (staged ? "" : staged.error());
    return staged && *staged ? (*staged)->package : fs::path();
  }

  void offer(const std::string& version, const std::optional<std::string>& signature, std::string url = {}) {
    std::lock_guard lock(m_);
    // An empty url stands for the default package. The target is read from settings_, so a test
    // that changes it must do so before offering or signing.
    manifest_ = manifest(version, settings_.target, url.empty() ? package_url() : url, signature);
  }
  std::string good_signature(const std::string& version = "1.3.0") {
    std::lock_guard lock(m_);
    return key_.sign_package(package_, version, settings_.target);
  }

  // What the status sink saw, with DOWNLOADING pieces summed.
  struct Seen {
    std::vector<std::string> events;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
    std::string error;
  };
  // The sink keeps a reference to seen, so seen has to outlive the call it is passed to.
  UpdateStatusSink recorder(Seen& seen) {
    return [&seen](const UpdateStatus& s) {
      if (s.event == "DOWNLOADING") {
        seen.downloaded += s.chunk_length;
        seen.total = s.content_length;
        // A run of pieces is listed once: PENDING, three DOWNLOADING and DONE come out as three
        // events, while downloaded still holds the sum of all three pieces.
        if (!seen.events.empty() && seen.events.back() == "DOWNLOADING") return;
      }
      if (s.event == "ERROR") seen.error = s.error;
      seen.events.push_back(s.event);
    };
  }

  SigningKey key_;
  TempDir dir_;
  std::string package_;
  std::mutex m_;
  json manifest_;
  int manifest_status_ = 200;
  // The servers are declared after the mutex, package and manifest their handlers use, so they are
  // destroyed before them.
  std::unique_ptr<LoopbackHttpServer> first_;
  std::unique_ptr<LoopbackHttpServer> second_;
  UpdaterSettings settings_;
};

TEST_F(UpdaterTest, CheckFallsBackToTheSecondEndpointAndStagesAVerifiedPackage) {
  offer("1.3.0", good_signature());
  Updater updater(settings_);
  auto checked = updater.check();
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_TRUE(checked->should_update);
  ASSERT_TRUE(checked->manifest);
  EXPECT_EQ(checked->manifest->version, "1.3.0");
  for (auto* server : {first_.get(), second_.get()}) {
    ASSERT_FALSE(server->requests().empty());
    // Both servers saw the same expanded path, which shows that the first was really asked before
    // the second.
    EXPECT_EQ(server->requests()[0].target, "/api/updates/windows-manager/linux-x86_64/1.2.20");
  }

  Seen seen;
  auto staged = updater.install(recorder(seen));
  ASSERT_TRUE(staged) << staged.error();
  ASSERT_TRUE(*staged);
  EXPECT_EQ((*staged)->version, "1.3.0");
  EXPECT_EQ(seen.events, (std::vector<std::string>{"PENDING", "DOWNLOADING", "DONE"}));
  EXPECT_EQ(seen.downloaded, package_.size());
  EXPECT_EQ(seen.total, package_.size());
  // The exact list also shows that no partial download is left beside the package and its record.
  EXPECT_EQ(files_in(settings_.staging_dir),
            (std::vector<std::string>{"package-corvella-manager-1.3.0.bin", "pending.json"}));
  EXPECT_EQ(read_file((*staged)->package), package_);
  auto record = read_staged_record(settings_.staging_dir);
  // Two layers are tested: the outer one is whether reading worked, the inner one whether there
  // was a record.
  ASSERT_TRUE(record && *record);
  EXPECT_EQ((*record)->version, "1.3.0");
  EXPECT_EQ((*record)->target, "linux-x86_64");
}

TEST_F(UpdaterTest, NothingNewerMeansUpToDate) {
  // 204 from the endpoint, or a manifest that is not newer (also when it is
  // properly signed: an older version is never offered).
  struct Case {
    int status;
    std::string version;
  };
  for (const auto& c : {Case{204, ""}, Case{200, "1.2.20"}, Case{200, "1.2.19"}}) {
    {
      // The lock sits in its own block because offer and good_signature below take the same mutex.
      std::lock_guard lock(m_);
      manifest_status_ = c.status;
    }
    if (c.status == 200) offer(c.version, good_signature(c.version));
    Updater updater(settings_);
    Seen seen;
    auto checked = updater.check(recorder(seen));
    ASSERT_TRUE(checked) << checked.error();
    EXPECT_FALSE(checked->should_update) << c.version;
    EXPECT_EQ(seen.events, std::vector<std::string>{"UPTODATE"});
    Seen installing;
    auto staged = updater.install(recorder(installing));
    ASSERT_TRUE(staged) << staged.error();
    // Having nothing to install is a success with an empty value, not an error; callers must test
    // both layers.
    EXPECT_FALSE(*staged);
    EXPECT_EQ(installing.events, std::vector<std::string>{"UPTODATE"});
    EXPECT_TRUE(files_in(settings_.staging_dir).empty());
  }
}

TEST_F(UpdaterTest, BadMissingOrMisboundSignaturesAndFailedDownloadsStageNothing) {
  SigningKey other;
  struct Case {
    const char* name;
    std::optional<std::string> signature;
    std::string url;
    std::string error;
  };
  // Each signature is made here, before the loop, over the package served throughout. The first
  // four are well-formed signatures that differ from the right one in a single respect: key,
  // bytes, version or target.
  const Case cases[] = {
      {"another key", other.sign_package(package_, "1.3.0", "linux-x86_64"), "",
       "update signature verification failed"},
      {"other bytes", key_.sign_package("other bytes", "1.3.0", "linux-x86_64"), "",
       "update signature verification failed"},
      // An old signed package must not pass as a newer version or another platform's.
      {"older version's signature", good_signature("1.2.19"), "", "update signature verification failed"},
      {"other target", key_.sign_package(package_, "1.3.0", "windows-x86_64"), "",
       "update signature verification failed"},
      {"missing", std::nullopt, "", "the update has no signature"},
      {"not Base64", std::string("%%%"), "", "invalid update signature"},
      {"download 404", good_signature(), second_->base_url() + "/files/gone.bin",
       "update download failed: HTTP 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    offer("1.3.0", c.signature, c.url);
    Updater updater(settings_);
    Seen seen;
    auto staged = updater.install(recorder(seen));
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(), c.error);
    EXPECT_EQ(seen.events.back(), "ERROR");
    EXPECT_EQ(seen.error, c.error);
    EXPECT_TRUE(files_in(settings_.staging_dir).empty()) << ::testing::PrintToString(files_in(settings_.staging_dir));
  }

  // A key setting that is not an Ed25519 key fails closed before any download.
  offer("1.3.0", good_signature());
  // The text is valid Base64 but decodes to something other than PEM, so the failure comes from
  // reading the key and not from decoding the setting.
  auto broken = settings_;
  broken.public_key = base64_encode("not a key");
  Updater updater(broken);
  // The cases above already sent requests to this server, so only the difference counts.
  auto before = second_->requests().size();
  auto staged = updater.install();
  ASSERT_FALSE(staged);
  EXPECT_EQ(staged.error(), "invalid update public key: not a PEM public key");
  EXPECT_EQ(second_->requests().size(), before + 1);  // the manifest only
  EXPECT_TRUE(files_in(settings_.staging_dir).empty());
}

TEST_F(UpdaterTest, CheckFailsWhenNoEndpointAnswersUsefully) {
  {
    std::lock_guard lock(m_);
    // The first endpoint answers 503 and the second a manifest without platforms. The expected
    // error joins both reasons with "; " in endpoint order, so neither cause is lost.
    manifest_ = json{{"version", "1.3.0"}};  // no platforms
  }
  Updater updater(settings_);
  Seen seen;
  auto checked = updater.check(recorder(seen));
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(),
            "update check failed: HTTP 503 Service Unavailable; missing field `platforms` in the update manifest");
  EXPECT_EQ(seen.events, std::vector<std::string>{"ERROR"});
}

TEST_F(UpdaterTest, SigningScriptProducesSignaturesTheUpdaterAccepts) {
  if (!program_on_path("openssl")) GTEST_SKIP() << "no openssl tool";
  const char* source = std::getenv("CVL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  auto pem = dir_.path() / "private.pem";
  // The script signs with the same key pair whose public half is in settings_; another key would
  // fail verification.
  key_.write_private_pem(pem);
  auto file = dir_.path() / "package.bin";
  std::ofstream(file, std::ios::binary) << package_;
  ProcessOptions options;
  options.timeout = 10s;
  auto out = run_process(
      {std::string(source) + "/scripts/sign-update.sh", pem.string(), "1.3.0", "linux-x86_64", file.string()}, options);
  ASSERT_TRUE(out) << out.error();
  // run_process succeeding only means the script ran; its own failure shows in the exit code.
  ASSERT_EQ(out->exit_code, 0) << out->err;
  // The script's output is used as the signature, so the white space around it, such as a closing
  // line break, is trimmed first.
  offer("1.3.0", std::string(trim_ascii(out->out)));
  Updater updater(settings_);
  auto staged = updater.install();
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_TRUE(*staged);
}

TEST_F(UpdaterTest, LinuxStartReplacesTheExecutableWithAVerifiedStagedPackage) {
  ScopedEnv env;
  env.unset("CVL_PLATFORM");
  auto bin = dir_.path() / "bin";
  fs::create_directories(bin);
  auto exe = bin / "corvella-manager";
  // Run again before a step that expects the old program, because a successful apply overwrites
  // this file.
  auto reset_exe = [&] {
    std::ofstream(exe, std::ios::binary | std::ios::trunc) << "old program";
    ::chmod(exe.c_str(), 0755);
  };
  std::vector<std::string> exec_args;
  ApplyHooks hooks;
  hooks.executable = exe;
  hooks.argv = {exe.string(), "--mode=pos"};
  // Stands in for replacing the running process, which would end the test. It keeps the arguments
  // so they can be compared with the original argv.
  hooks.exec_program = [&](const fs::path& program, const std::vector<std::string>& args) {
    EXPECT_EQ(program, exe);
    exec_args = args;
  };

  reset_exe();
  stage();
  EXPECT_EQ(apply_staged_update(settings_, hooks), ApplyOutcome::replaced);
  EXPECT_EQ(read_file(exe), package_);
  // The package arrives as plain bytes without a mode, so the replacement has to be made
  // executable before it can be started.
  EXPECT_NE(fs::status(exe).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(exec_args, hooks.argv);
  EXPECT_TRUE(files_in(settings_.staging_dir).empty());
  // Nothing but the program may remain in its folder, so no temporary or backup copy is left
  // behind.
  EXPECT_EQ(files_in(bin), std::vector<std::string>{"corvella-manager"});

  // A package changed after staging is removed, and the program stays.
  reset_exe();
  // Cleared so that an empty list afterwards proves the new program was not started.
  exec_args.clear();
  auto package = stage();
  // Appending changes the hash after the download was already verified, so the refusal shows that
  // the package is checked again at apply time.
  std::ofstream(package, std::ios::binary | std::ios::app) << "tampered";
  EXPECT_EQ(apply_staged_update(settings_, hooks), ApplyOutcome::refused);
  EXPECT_EQ(read_file(exe), "old program");
  EXPECT_TRUE(exec_args.empty());
  EXPECT_TRUE(files_in(settings_.staging_dir).empty());

  // A folder that cannot take the new file: not applied, still staged.
  stage();
  auto unwritable = hooks;
  // The parent folder does not exist, so the new file cannot be placed there.
  unwritable.executable = dir_.path() / "missing" / "corvella-manager";
  EXPECT_EQ(apply_staged_update(settings_, unwritable), ApplyOutcome::not_applied);
  // The package and pending.json both remain, so a later start can try again.
  EXPECT_EQ(files_in(settings_.staging_dir).size(), 2u);

  // Once the running version has caught up, the record is stale and goes.
  auto caught_up = settings_;
  // Uses the package still staged by the step above. 1.3.0 is not newer than 1.3.0, so the record
  // is dropped and the program is left alone.
  caught_up.current_version = "1.3.0";
  EXPECT_EQ(apply_staged_update(caught_up, hooks), ApplyOutcome::nothing);
  EXPECT_TRUE(files_in(settings_.staging_dir).empty());
  EXPECT_EQ(read_file(exe), "old program");
}

TEST_F(UpdaterTest, WindowsStartRunsTheInstallerPassivelyAndEnds) {
  // Set before stage is called, because the manifest entry and the signature both take their
  // target from settings_.
  settings_.target = "windows-x86_64";
  TempDir record_dir;
  auto record = record_dir.path() / "installer-args";
  ScopedEnv env;
  // The script served below finds its output path in this variable. It writes a .tmp file and then
  // renames it, so the polling loop cannot read a half-written argument list.
  env.set("CVL_PLATFORM", "windows").set("UPDATER_TEST_RECORD", record.string());
  FakePowerShell fake({"msiexec"});
  // An .exe installer is the package itself; this one records its arguments.
  serve_package(
      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$UPDATER_TEST_RECORD.tmp\"\n"
      "/bin/mv \"$UPDATER_TEST_RECORD.tmp\" \"$UPDATER_TEST_RECORD\"\n");

  struct Case {
    std::string name;
    std::vector<std::string> args;  // after the program
  };
  // The empty second argument is a placeholder for the staged package's path, which is known only
  // after stage has run.
  const Case cases[] = {
      {"Corvella_1.3.0_x64.msi", {"/i", "", "/passive", "AUTOLAUNCHAPP=True"}},
      {"Corvella_1.3.0_x64-setup.exe", {"/P"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto package = stage(c.name);
    std::vector<int> exits;
    ApplyHooks hooks;
    // Records the exit code instead of ending the test process; exactly one call with 0 is
    // expected.
    hooks.exit_process = [&](int code) { exits.push_back(code); };
    EXPECT_EQ(apply_staged_update(settings_, hooks), ApplyOutcome::installer_started);
    EXPECT_EQ(exits, std::vector<int>{0});
    // The record must be gone once the installer has started, or the next start would find it and
    // could launch the installer again.
    EXPECT_FALSE(fs::exists(staged_record_path(settings_.staging_dir)));

    std::vector<std::string> seen;
    // The installer runs on its own after apply returns, so the loop polls for its arguments: 250
    // rounds of 20 ms, about five seconds at most.
    for (int i = 0; i < 250 && seen.size() < c.args.size(); ++i) {
      // The argument count tells the two kinds apart. The .msi case has four and is read from the
      // fake msiexec, the .exe case has one and is read from the script's record file.
      if (c.args.size() > 1) {
        auto runs = fake.runs();
        if (!runs.empty()) seen = runs[0].args;
      } else if (fs::exists(record)) {
        std::istringstream lines(read_file(record));
        for (std::string line; std::getline(lines, line);) seen.push_back(line);
      }
      if (seen.size() < c.args.size()) std::this_thread::sleep_for(20ms);
    }
    auto expected = c.args;
    if (expected.size() > 1) expected[1] = package.string();
    EXPECT_EQ(seen, expected);
  }
}

// Records events for the page, per window.
class RecordingEvents : public HostEvents {
 public:
  void emit_to(std::string_view label, std::string_view event, const json& payload) override {
    // Events may be emitted from another thread than the test's, so seen is guarded; readers take
    // m as well.
    std::lock_guard lock(m);
    seen.push_back(json{{"window", label}, {"event", event}, {"payload", payload}});
  }
  // Leaves the locking to emit_to, since taking m here too would deadlock. The "*" label makes a
  // broadcast differ from an event sent to one window.
  void emit_all(std::string_view event, const json& payload) override { emit_to("*", event, payload); }
  std::mutex m;
  std::vector<json> seen;
};

TEST_F(UpdaterTest, FacilitiesAnswerThePageAndSendStatusEventsToTheCallingWindow) {
  offer("1.3.0", good_signature());
  Runtime runtime(1, 1, 1);
  RecordingEvents events;
  FacilityRegistry registry(runtime, &events);
  Updater updater(settings_);
  register_updater_facilities(registry, updater);
  auto call = [&](const std::string& name) {
    std::promise<Result<json>> answer;
    FacilityCall c;
    c.name = name;
    c.args = json::object();
    c.window_label = "main";
    // The registry answers through a callback; the promise turns that into a plain return value by
    // blocking until the answer is in.
    c.answer = [&](Result<json> r) { answer.set_value(std::move(r)); };
    registry.invoke(std::move(c));
    return answer.get_future().get();
  };
  auto checked = call("updater.check");
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ((*checked)["shouldUpdate"], true);
  EXPECT_EQ((*checked)["version"], "1.3.0");
  EXPECT_EQ((*checked)["manifest"]["notes"], "Faster printing");
  // The page gets the manifest's readable fields, but the signature stays on the host side.
  EXPECT_FALSE((*checked)["manifest"].contains("signature"));

  auto installed = call("updater.install");
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, (json{{"installed", true}, {"version", "1.3.0"}}));
  std::lock_guard lock(events.m);
  // A lower bound, because each downloaded piece is an event of its own here; unlike recorder,
  // this sink does not merge them.
  ASSERT_GE(events.seen.size(), 3u);
  // The check ran first, so PENDING at the front also shows that a check which finds an update
  // sends no status. The window is the label of the calling page.
  EXPECT_EQ(events.seen.front(),
            (json{{"window", "main"}, {"event", "updater-status"}, {"payload", {{"status", "PENDING"}}}}));
  EXPECT_EQ(events.seen[1]["payload"]["status"], "DOWNLOADING");
  EXPECT_EQ(events.seen[1]["payload"]["contentLength"], package_.size());
  EXPECT_EQ(events.seen.back()["payload"], (json{{"status", "DONE"}}));
}

}  // namespace
}  // namespace cvl
