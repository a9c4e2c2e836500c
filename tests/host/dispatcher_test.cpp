/*
 * Exercises command dispatch from a name and JSON arguments to an answer, pins the exact error
 * texts callers receive, and fixes the order of the host command table. The fixture registers the
 * host commands plus one small handler, and its helper turns the callback-style dispatcher into a
 * blocking call. The URL opening rule is tested apart from dispatch, against a fake launcher that
 * records what would have been started.
 */
#include "common/dispatcher.hpp"

#include <gtest/gtest.h>

#include <future>

#include "common/runtime.hpp"
#include "host/browser_launcher.hpp"
#include "host/command_table.hpp"
#include "host/host_commands.hpp"

namespace cvl {
namespace {

// Holds nothing because the handler only asks whether a state of this type is managed under "db".
struct DbState {};

class DispatcherTest : public ::testing::Test {
 protected:
  // The registry starts from the command table and the handlers are attached afterwards;
  // update_order_status is then given a local handler that needs no database.
  DispatcherTest() : registry_(host_command_table()), runtime_(2, 2, 1) {
    register_host_commands(registry_);
    // The lookups run in a fixed order, state, then orderId, then status, and the first failure is
    // returned. The error texts expected below depend on that order.
    registry_.define("update_order_status", [](CommandContext& ctx) -> Result<json> {
      auto db = ctx.state<DbState>("db");
      if (!db) return db.take_error();
      auto id = ctx.arg<std::string>("orderId");
      if (!id) return id.take_error();
      auto status = ctx.arg<std::string>("status");
      if (!status) return status.take_error();
      return json(*id + ":" + *status);
    });
  }

  // Blocks until the dispatcher answers. The callback must run exactly once: with no answer get()
  // waits forever, and a second set_value would throw. The promise is captured by reference, so
  // the wait also keeps it in scope until the answer has been set.
  Result<json> call(const std::string& name, json args) {
    std::promise<Result<json>> answer;
    Dispatcher d(registry_, states_, runtime_, nullptr);
    d.invoke({name, std::move(args), "main", [&](Result<json> r) { answer.set_value(std::move(r)); }});
    return answer.get_future().get();
  }

  CommandRegistry registry_;
  ManagedStates states_;
  // Declared last so that it is destroyed first, while the registry and states that dispatched
  // work may use still exist.
  Runtime runtime_;
};

TEST_F(DispatcherTest, FrameworkTexts) {
  // Names are matched exactly, including case and trailing blanks. The name is echoed unchanged,
  // which is why the next expectation has two spaces before "not found".
  EXPECT_EQ(call("Get_App_Version", json::object()).error(), "command Get_App_Version not found");
  EXPECT_EQ(call("get_app_version ", json::object()).error(), "command get_app_version  not found");
  EXPECT_EQ(call("get_secure_key", json::object()).error(), "command get_secure_key not found");
  // Both the state and the status argument are missing here; the state error is reported because
  // the handler asks for the state first.
  EXPECT_EQ(call("update_order_status", {{"orderId", "o1"}}).error(),
            "state not managed for field `db` on command `update_order_status`. You must call `.manage()` before "
            "using this command");
  // Each call builds a new Dispatcher over the same states_, so the state managed here is seen by
  // the calls that follow.
  states_.manage(std::make_shared<DbState>());
  EXPECT_EQ(call("update_order_status", {{"orderId", "o1"}}).error(),
            "invalid args `status` for command `update_order_status`: command update_order_status missing required "
            "key status");
  // A number is not converted to text. Since orderId is read before status, its type error is the
  // one returned.
  EXPECT_EQ(call("update_order_status", {{"orderId", 7}, {"status", "x"}}).error(),
            "invalid args `orderId` for command `update_order_status`: invalid type: integer `7`, expected a string");
  EXPECT_EQ(*call("update_order_status", {{"orderId", "o1"}, {"status", "Ready"}}), "o1:Ready");
}

TEST_F(DispatcherTest, HostInformation) {
  // The version is pinned as a literal, so raising the application version means changing this
  // line too.
  EXPECT_EQ(*call("get_app_version", json::object()), "1.2.20");
  EXPECT_EQ(call("open_url_prefer_opera", {{"url", "ftp://x"}}).error(), "Only http(s) URLs allowed");
}

TEST(CommandTable, MatchesTheHostContract) {
  const auto& table = host_command_table();
  // This has to be an ASSERT: the loop below indexes expected by the table's size, and a longer
  // table would read past the array.
  ASSERT_EQ(table.size(), 78u);
  const char* expected[] = {"get_products",
                            "get_product_by_id",
                            "update_product_availability",
                            "sync_products_from_backend",
                            "get_orders",
                            "create_order_local_first",
                            "create_reservation_local_first",
                            "update_order_status",
                            "sync_with_wordpress",
                            "get_kitchen_orders",
                            "play_notification_sound",
                            "start_kitchen_alarm",
                            "stop_kitchen_alarm",
                            "trigger_sync_now",
                            "get_sync_queue_size",
                            "get_sync_queue_status",
                            "list_pending_sync_items",
                            "mark_sync_item_synced",
                            "mark_sync_item_failed",
                            "mark_sync_entity_synced",
                            "enqueue_print_job",
                            "list_pending_print_jobs",
                            "mark_print_job_printed",
                            "mark_print_job_failed",
                            "get_args",
                            "get_device_mode",
                            "get_station_package",
                            "ensure_station_shortcuts",
                            "print_receipt",
                            "open_cash_drawer",
                            "print_test_page",
                            "reset_printer_cache",
                            "list_windows_printers",
                            "scan_escpos_network_printers",
                            "check_hardware_status",
                            "local_agent_run",
                            "local_agent_run_mutation",
                            "local_agent_list_actions",
                            "scan_barcode",
                            "read_card",
                            "read_scale_weight",
                            "start_continuous_barcode_scanning",
                            "print_barcode",
                            "print_label",
                            "scan_hardware_devices",
                            "install_hardware_driver",
                            "auto_install_all_drivers",
                            "get_device_recommendations",
                            "check_driver_status",
                            "scan_printer_ports",
                            "process_terminal_payment",
                            "teya_create_payment",
                            "teya_get_payment",
                            "send_serial_command",
                            "read_serial_response",
                            "send_usb_command",
                            "read_usb_response",
                            "open_serial_port",
                            "close_serial_port",
                            "get_app_version",
                            "get_system_metrics",
                            "download_file",
                            "close_window",
                            "toggle_fullscreen",
                            "exit_fullscreen",
                            "enter_fullscreen",
                            "open_customer_display_window",
                            "open_customer_mini_display_window",
                            "move_window_to_secondary_monitor",
                            "list_monitors",
                            "start_local_websocket_server",
                            "get_local_ip_address",
                            "broadcast_order",
                            "broadcast_order_status_update",
                            "read_hot_update_file",
                            "check_hot_update_file_exists",
                            "restart_app",
                            "open_url_prefer_opera"};
  // Position matters as well as the name, so inserting a command in the middle shifts each later
  // row. The message counts rows from one while the index counts from zero.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].name, expected[i]) << "row " << i + 1;
  // These are zero-based indexes: 31 is reset_printer_cache, 37 is local_agent_list_actions and 77
  // is open_url_prefer_opera. Moving rows means updating them; the thread of the other rows is not
  // checked.
  for (std::size_t row : {31u, 37u, 77u}) EXPECT_EQ(table[row].runs_on, RunsOn::main_thread) << table[row].name;
}

// Stands in for the file system and process start, so no browser is opened and the choice depends
// only on the paths listed in present.
class FakeLauncher : public BrowserLauncher {
 public:
  std::vector<std::string> present;
  // Holds just the latest start, replaced each time: element 0 is the program, or "default", and
  // element 1 is the URL.
  std::vector<std::string> started;
  std::vector<std::string> opera_candidates() override {
    // Uses the real candidate list with a fixed local data folder, so the order under test is the
    // one the host code produces.
    return windows_opera_candidates("C:\\Users\\a\\AppData\\Local");
  }
  bool exists(const std::string& p) override { return std::find(present.begin(), present.end(), p) != present.end(); }
  Status start(const std::string& program, const std::string& url) override {
    started = {program, url};
    return ok_status();
  }
  Status open_default(const std::string& url) override {
    started = {"default", url};
    return ok_status();
  }
};

TEST(OpenUrl, PrefersOperaInCandidateOrder) {
  FakeLauncher l;
  // The prefix check is case-sensitive and does not trim, so an upper-case scheme or a leading
  // space is refused like a foreign scheme.
  for (const char* bad : {"ftp://x", "HTTPS://x", " https://x"})
    EXPECT_EQ(open_url_prefer_opera(bad, l).error(), "Only http(s) URLs allowed");
  // Both programs exist, so the candidate order decides. The order of this list has no effect
  // because exists() only tests membership.
  l.present = {"C:\\Program Files (x86)\\Opera\\opera.exe",
               "C:\\Users\\a\\AppData\\Local\\Programs\\Opera\\launcher.exe"};
  EXPECT_EQ(*open_url_prefer_opera("https://a.example/?x=1&y=2", l), "opera");
  EXPECT_EQ(l.started[0], "C:\\Program Files (x86)\\Opera\\opera.exe");
  // With no candidate present the URL goes to the default browser, and its query string must
  // arrive unchanged, ampersands included.
  l.present.clear();
  EXPECT_EQ(*open_url_prefer_opera("http://a.example/?x=1&y=2&z", l), "default");
  EXPECT_EQ(l.started[1], "http://a.example/?x=1&y=2&z");
}

}  // namespace
}  // namespace cvl
