// The facility channel beside the command table: routing in the bridge
// endpoint, the registry's answers and the host's event script.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <future>
#include <thread>

#include "common/dispatcher.hpp"
#include "common/managed_states.hpp"
#include "common/runtime.hpp"
#include "host/command_table.hpp"
#include "shell/bridge_endpoint.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/facility_registry.hpp"

namespace cvl {
namespace {

const std::string kChannelSecret = "a1b2c3";
constexpr const char* kAppUri = "cvl://localhost/index.html";

class FacilityChannel : public ::testing::Test {
 protected:
  FacilityChannel()
      : commands_(host_command_table()),
        runtime_(1, 2, 1),
        dispatcher_(commands_, states_, runtime_, nullptr),
        facilities_(runtime_, nullptr),
        endpoint_(dispatcher_, kChannelSecret, &facilities_) {}

  // Posts `name` with `args` as the page would and waits for the answer text.
  std::string post(const std::string& name, const json& args, const std::string& uri = kAppUri) {
    std::promise<std::string> reply;
    const std::string message = kChannelSecret + "\n" + json{{"name", name}, {"args", args}}.dump();
    endpoint_.handle(message, uri, "customer-mini", [&](std::string text) { reply.set_value(std::move(text)); });
    return reply.get_future().get();
  }

  CommandRegistry commands_;
  ManagedStates states_;
  Runtime runtime_;
  Dispatcher dispatcher_;
  FacilityRegistry facilities_;
  BridgeEndpoint endpoint_;
};

TEST_F(FacilityChannel, PrefixedNamesReachTheFacilityWithTheCallingWindow) {
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id ran_on;
  facilities_.add_blocking("echo", [&](const FacilityCall& call) -> Result<json> {
    ran_on = std::this_thread::get_id();
    CVL_TRY(text, facility_arg<std::string>(call, "text"));
    EXPECT_EQ(call.runtime, &runtime_);
    return json{{"window", call.window_label}, {"text", text}};
  });
  EXPECT_EQ(post("facility:echo", {{"text", "hi"}}), R"({"ok":true,"value":{"window":"customer-mini","text":"hi"}})");
  EXPECT_NE(ran_on, caller);  // on the blocking pool

  // Errors of the channel itself, and of arguments.
  EXPECT_EQ(post("facility:nope", json::object()), R"({"ok":false,"error":"facility nope not found"})");
  EXPECT_EQ(
      post("facility:echo", {{"text", 5}}),
      R"({"ok":false,"error":"invalid args `text` for facility `echo`: invalid type: integer `5`, expected a string"})");
  EXPECT_EQ(post("facility:echo", json::array()),
            R"({"ok":false,"error":"invalid args `text` for facility `echo`: missing required key text"})");
  // The command table never sees facility names, and facilities never see commands.
  EXPECT_EQ(post("echo", json::object()), R"({"ok":false,"error":"command echo not found"})");
  EXPECT_EQ(post("facility:get_app_version", json::object()),
            R"({"ok":false,"error":"facility get_app_version not found"})");
  // The same checks as commands: only the app's own document may call.
  EXPECT_EQ(post("facility:echo", {{"text", "hi"}}, "https://example.com/"),
            R"({"ok":false,"error":"bridge call refused"})");
}

TEST_F(FacilityChannel, AFailingBodyStillAnswersOnce) {
  facilities_.add_blocking("throws", [](const FacilityCall&) -> Result<json> { throw std::runtime_error("boom"); });
  facilities_.add("direct", [](FacilityCall call) { call.answer(json(call.name)); });
  EXPECT_EQ(post("facility:throws", json::object()), R"({"ok":false,"error":"facility throws failed: boom"})");
  EXPECT_EQ(post("facility:direct", json::object()), R"({"ok":true,"value":"direct"})");
}

// The page side of the bridge, run in a bare JavaScript context with a
// stand-in message handler that records what the script posts.
class PageScript : public ::testing::Test {
 protected:
  PageScript() : context_(jsc_context_new()) {
    run("var window = this; window.top = window; var posted = [];"
        "window.webkit = {messageHandlers: {cvl_bridge: {postMessage: function (m) {"
        "  posted.push(m);"
        "  return window.reply === undefined ? new Promise(function () {}) : Promise.resolve(window.reply); }}}};");
    run(bridge_user_script(kChannelSecret));
  }
  ~PageScript() override { g_object_unref(context_); }

  json run(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
    if (JSCException* e = jsc_context_get_exception(context_)) {
      ADD_FAILURE() << jsc_exception_get_message(e) << " in " << script;
      jsc_context_clear_exception(context_);
    }
    json out;
    if (jsc_value_is_string(value)) {
      char* text = jsc_value_to_string(value);
      out = json::parse(text, nullptr, false);
      g_free(text);
    }
    g_object_unref(value);
    return out;
  }

  JSCContext* context_;
};

TEST_F(PageScript, OffersTheFacilitiesOnAFrozenGlobal) {
  EXPECT_EQ(run("JSON.stringify([Object.keys(__CVL_HOST__), Object.isFrozen(__CVL_HOST__),"
                " Object.isFrozen(__CVL_HOST__.http), typeof __CVL_HOST__.http.fetch])"),
            json::parse(R"([["invoke","call","facility","listen","http"],true,true,"function"])"));
  run("__CVL_HOST__.facility('fs.exists', {path: 'a'}); __CVL_HOST__.http.fetch({url: 'u'});"
      "window.__CVL_HOST__ = null; __CVL_HOST__.listen = null;");
  EXPECT_EQ(run("JSON.stringify(posted)"),
            json::array({kChannelSecret + "\n{\"name\":\"facility:fs.exists\",\"args\":{\"path\":\"a\"}}",
                         kChannelSecret + "\n{\"name\":\"facility:http.fetch\",\"args\":{\"url\":\"u\"}}"}));
  EXPECT_EQ(run("JSON.stringify(typeof __CVL_HOST__.listen)"), "function");
}

TEST_F(PageScript, CallRejectsWithTheTextAndItsKindWhereInvokeRejectsWithTheText) {
  run(std::string("window.reply = ") +
      json(bridge_answer_text(error("Port 1 zaten kullanımda.", "already_running"))).dump() +
      "; var got = [];"
      "__CVL_HOST__.call('x').catch(function (e) { got.push(e); });"
      "__CVL_HOST__.invoke('x').catch(function (e) { got.push(e); });");
  run(std::string("window.reply = ") + json(bridge_answer_text(error("command x not found"))).dump() +
      "; __CVL_HOST__.call('x').catch(function (e) { got.push(e); });");
  EXPECT_EQ(run("JSON.stringify(got)"), json::parse(R"([{"error":"Port 1 zaten kullanımda.","code":"already_running"},
      "Port 1 zaten kullanımda.", {"error":"command x not found"}])"));
}

TEST_F(PageScript, HostEventsReachTheListenersAndOnlyFromTheHost) {
  run("var got = []; var off = __CVL_HOST__.listen('window-resized', function (p) { got.push(['a', p]); });"
      "__CVL_HOST__.listen('window-resized', function () { throw new Error('listener fault'); });"
      "__CVL_HOST__.listen('window-resized', function (p) { got.push(['b', p.width]); });"
      "__CVL_HOST__.listen('other', function (p) { got.push(['other', p]); });");
  run(bridge_event_script(kChannelSecret, "window-resized", json{{"width", 1024}, {"height", 600}}));
  // A page script does not know the key.
  run("__CVL_HOST__.__emit('guess', 'window-resized', '{}'); off();");
  run(bridge_event_script(kChannelSecret, "window-resized", json{{"width", 5}}));
  // Names and payloads are quoted as data.
  run(bridge_event_script(kChannelSecret, "other", json("');got.push('injected');('\"</script>\u2028")));
  EXPECT_EQ(run("JSON.stringify(got)"), json::parse(R"([["a",{"width":1024,"height":600}],["b",1024],["b",5],
      ["other","');got.push('injected');('\"</script>\u2028"]])"));
}

}  // namespace
}  // namespace cvl
