// The real corvella-manager as the demo manager against the cloud stand-in,
// with the SIP test tool on 127.0.0.1 as the phone system: a caller the demo
// restaurant does not know rings the station's SIP agent and gets the
// caller dialog and a line in the call history; the communication screen's
// setup wizard registers Generic SIP with another registrar and reaches its
// connected step. One station serves both cases.
#include <gtest/gtest.h>

#include <future>

#include "shell/sip_station.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// The communication screen's helpers for the scripts below, after the
// harness's page helpers: click the button with a text, open a tab.
constexpr const char* kCommunicationHelpers = R"JS(
const button = (scope, text) =>
  wait(() => [...document.querySelectorAll(scope + " button")].find((b) => b.textContent.trim() === text && !b.disabled),
       "button " + text);
const openScreen = async (tab) => {
  (await wait(() => document.querySelector("[data-nav=communication]"), "communication in the menu")).click();
  await wait(() => document.querySelector("[data-screen=communication]"), "communication screen");
  (await button("[data-screen=communication] [role=tablist]", tab)).click();
};
)JS";

// The caller dialog once the lookup is done; answers {title, number} or an error text.
constexpr const char* kUnknownCallerDialog = R"JS(
wait(() => document.querySelector(".cvl-caller[data-caller-state=unknown]"), "caller dialog").then((dialog) =>
  done({ title: dialog.querySelector(".cvl-caller-title").textContent.trim(),
         number: dialog.querySelector(".cvl-caller-number").textContent.trim() }),
  (e) => done(String(e.message)));
)JS";

// The history tab's row for a number, as its cells' texts, or an error text.
constexpr const char* kHistoryRow = R"JS(
(async () => {
  await openScreen("Call History");
  const row = await wait(() => [...document.querySelectorAll("[data-tab=history] tr[data-call]")]
    .find((r) => r.textContent.includes(NUMBER)), "history row");
  done([...row.cells].map((c) => c.textContent.trim()));
})().catch((e) => done(String(e.message)));
)JS";

class CallerIdStation : public ::testing::Test {
 protected:
  inline static std::string set_up_failures_;
  static void SetUpTestSuite() {
    const SetUpFailures caught(set_up_failures_);
    root_ = fs::temp_directory_path() / ("cvl-station-caller-id-" + std::to_string(getpid()));
    remove_station_folder(root_);
    fs::create_directories(root_ / "home");
    station_ = new SipStation(root_);
  }
  static void TearDownTestSuite() {
    delete station_;
    station_ = nullptr;
    if (!failed_) remove_station_folder(root_);
  }
  void SetUp() override {
    ASSERT_EQ(set_up_failures_, "");
    ASSERT_EQ(station_->failure(), "");
  }
  void TearDown() override { failed_ = failed_ || HasFailure(); }

  static json run(const std::string& script) {
    return station_->driver().execute_async(page_script_helpers(30s) + kCommunicationHelpers + script);
  }

  static inline fs::path root_;
  static inline SipStation* station_ = nullptr;
  static inline bool failed_ = false;
};

TEST_F(CallerIdStation, UnknownCallerGetsTheDialogAndLandsInTheHistory) {
  auto caller =
      std::async(std::launch::async, [] { return call_station(station_->agent_port(), "07700900999", 1, 1500); });
  const json dialog = run(kUnknownCallerDialog);
  const auto called = caller.get();
  ASSERT_TRUE(called) << called.error();
  // The tool fails a call that got no 100 or 180, or whose CANCEL got no 200 and 487.
  EXPECT_EQ(called->exit_code, 0) << called->out << called->err;
  ASSERT_TRUE(dialog.is_object()) << dialog.dump() << read_text_file(root_ / "driver.log");
  EXPECT_EQ(dialog["title"], "Unknown Customer");
  EXPECT_EQ(dialog["number"], "+447700900999");

  // The caller hung up while it rang: a missed call.
  const json row = run("const NUMBER = '+447700900999';" + std::string(kHistoryRow));
  ASSERT_TRUE(row.is_array()) << row.dump();
  EXPECT_EQ(row[1], "Missed") << row.dump();
  EXPECT_EQ(row[2], "+447700900999") << row.dump();
}

TEST_F(CallerIdStation, SetupWizardRegistersGenericSipAndReachesConnected) {
  SipRegistrarTool registrar(root_ / "wizard-registrar.log");
  const std::string script = R"JS(
(async () => {
  await openScreen("Dashboard");
  const wizard = "[data-section=wizard]";
  (await button("[data-screen=communication]", "Setup wizard")).click();
  (await wait(() => document.querySelector(wizard + " [data-provider=generic_sip]"), "Generic SIP")).click();
  const step = () => document.querySelector(wizard).textContent.match(/Step \d+ of \d+/)?.[0];
  const steps = [await wait(() => step()?.endsWith("of 8") && step(), "eight steps")];
  const next = async () => (await button(wizard, "Next")).click();
  const field = (type) => wait(() => document.querySelector(wizard + " input[type=" + type + "]"), type + " field");
  await next();
  type(await field("text"), "127.0.0.1");
  type(await field("number"), ")JS" +
                             std::to_string(registrar.port()) +
                             R"JS(");
  await next();
  await next();  // UDP, no extension
  type(await field("text"), "202");
  await next();
  type(await field("password"), "wizard-202");
  await next();
  (await button(wizard, "Test Connection")).click();
  const connected = await wait(() => document.querySelector(wizard + " [data-variant]"), "connected step");
  steps.push(step());
  const stored = JSON.parse(localStorage.getItem("cvl_communication_settings_v1"));
  done({ steps, variant: connected.dataset.variant, title: connected.querySelector("h4").textContent,
         sip: stored.providerConfigs.generic_sip, enabled: stored.enableCallerId });
})().catch((e) => done(String(e && e.message ? e.message : e)));
)JS";
  const json seen = run(script);
  ASSERT_TRUE(seen.is_object()) << seen.dump() << read_text_file(root_ / "wizard-registrar.log");
  EXPECT_EQ(seen["steps"], json::array({"Step 1 of 8", "Step 7 of 8"}));
  // Verified means the registrar answered the wizard's own REGISTER.
  EXPECT_EQ(seen["variant"], "verified");
  EXPECT_EQ(seen["title"], "Connected");
  EXPECT_EQ(seen["enabled"], true);
  const json& sip = seen["sip"];
  EXPECT_EQ(sip["server"], "127.0.0.1");
  EXPECT_EQ(sip["port"], registrar.port());
  EXPECT_EQ(sip["username"], "202");
  // The secret is stored sealed; the agent's local port the wizard did not ask for stays.
  EXPECT_EQ(sip["password"].get<std::string>().rfind("aes1:", 0), 0u) << sip.dump();
  EXPECT_EQ(sip["localPort"], station_->agent_port());
}

}  // namespace
}  // namespace cvl
