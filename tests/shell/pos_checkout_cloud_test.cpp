// The real corvella-manager as the demo cashier's till against the cloud
// stand-in, with the receipt printer (and its cash drawer) on one
// pseudo-terminal, the kitchen printer on a loopback listener and a card
// terminal on a second pseudo-terminal. One station serves every case; each
// case sells to its own customer, so the cloud's orders tell the cases apart.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "shell/station_harness.hpp"
#include "support/loopback_listener.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// ESC p 0 with the pulse times: the receipt printer kicks its drawer.
const std::string kDrawerKick("\x1B\x70\x00\x19\xFA", 5);

// The sale scripts, after the harness's page helpers; `job` is the sale:
// {products, name, phone, reward, cardPart (split bill: the card leg), total}.
// `sell` fills the cart and the customer and opens the payment dialog;
// `pay` fills the dialog and presses "Process Payment". Each answers "" or
// what went wrong.
constexpr const char* kSaleHelpers = R"JS(
const settle = () => new Promise((r) => setTimeout(r, 100));
const sell = async () => {
  for (const name of job.products) {
    (await wait(() => byText(".cvl-pos .cvl-product", name), name)).click();
    await settle();
  }
  setValue(await wait(() => document.querySelector("input[name=customer_name]"), "name field"), job.name, "input");
  setValue(document.querySelector("input[name=customer_phone]"), job.phone, "input");
  if (job.reward) {
    const offered = () => {
      const select = document.querySelector(".cvl-pos-loyalty select");
      return select && [...select.options].some((o) => o.value === job.reward && !o.disabled) ? select : null;
    };
    setValue(await wait(offered, "reward " + job.reward), job.reward, "change");
    await settle();
  }
  document.querySelector(".cvl-pos-pay").click();
};
const pay = async () => {
  await wait(() => document.querySelector(".cvl-checkout"), "payment dialog");
  const total = document.querySelector("[data-testid=checkout-total]").textContent;
  if (job.total && total !== job.total) throw new Error("total " + total);
  if (job.cardPart) {
    const split = document.querySelector(".cvl-checkout-section .cvl-checkout-toggle input");
    if (!split.checked) split.click();
    const card = await wait(
      () => [...document.querySelectorAll(".cvl-split-leg")].find((l) => l.querySelector("select").value === "card"),
      "card leg",
    );
    setValue(card.querySelector("input"), job.cardPart, "input");
    await wait(() => document.querySelector(".cvl-split-left--done"), "a fully split bill");
  } else {
    (await wait(() => document.querySelector(".cvl-checkout-method[data-method=cash]"), "cash tile")).click();
  }
  if (job.reward) {
    const confirm = await wait(() => document.querySelector(".cvl-checkout-reward input"), "reward confirmation");
    if (!confirm.checked) confirm.click();
  }
  // The dialog takes the editor's legs one render later.
  await new Promise((r) => setTimeout(r, 300));
  (await wait(() => document.querySelector(".cvl-checkout-pay:not([disabled])"), "pay button")).click();
};
)JS";

struct Station {
  fs::path root;
  testing_support::PtyPair receipt_printer;
  testing_support::PtyPair terminal;
  testing_support::LoopbackListener kitchen;
  std::unique_ptr<CloudStandin> standin;
  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<WebDriver> driver;
  CloudStandin::Session manager;
  bool ready = false;
};

class PosCheckout : public ::testing::Test {
 protected:
  inline static std::string set_up_failures_;
  static void SetUpTestSuite() {
    const SetUpFailures caught(set_up_failures_);
    station_ = std::make_unique<Station>();
    Station& s = *station_;
    s.root = fs::temp_directory_path() / ("cvl-pos-checkout-" + std::to_string(getpid()));
    remove_station_folder(s.root);
    fs::create_directories(s.root / "home");
    if (!s.receipt_printer.ready() || !s.terminal.ready() || !s.kitchen.listening()) return;
    s.standin = std::make_unique<CloudStandin>(s.root / "standin.log");
    if (!s.standin->ready()) return;
    s.manager = CloudStandin::sign_in("manager");
    // The card terminal: a pax on a serial line.
    auto saved = http_request(
        "PUT", CloudStandin::url() + "/api/settings?tenantId=" + s.manager.tenant,
        {{"terminalProvider", "pax"}, {"terminalConnectionType", "serial"}, {"terminalPort", s.terminal.port_device()}},
        s.manager.token);
    if (saved.status != 200) {
      ADD_FAILURE() << "the terminal settings were refused: " << saved.body.dump();
      return;
    }
    s.display = std::make_unique<VirtualDisplay>(s.root);
    if (s.display->display().empty()) return;
    auto env = private_station_env(s.root, s.display->display());
    // The receipt printer's serial line, as the station's COM3.
    env["CVL_PORT_MAP"] = "COM3=" + s.receipt_printer.port_device();
    s.driver = std::make_unique<WebDriver>(env, s.root / "driver.log");
    if (!s.driver->ready()) {
      ADD_FAILURE() << read_text_file(s.root / "driver.log");
      return;
    }
    if (const std::string started = start_station(*s.driver, {"--automation", "--mode=pos"}); !started.empty()) {
      ADD_FAILURE() << started;
      return;
    }
    const json ports = {{"receiptPrinterPort", "COM3"},
                        {"kitchenPrinterPort", "127.0.0.1:" + std::to_string(s.kitchen.port())},
                        {"autoPrintPOS", true},
                        {"posPrintKitchenTicket", true}};
    s.driver->execute("localStorage.setItem('print_settings', " + json(ports.dump()).dump() + "); return true;");
    const std::string signed_in = sign_in_demo_role(*s.driver, "cashier", 60s);
    if (!signed_in.empty()) {
      ADD_FAILURE() << signed_in << read_text_file(s.root / "driver.log");
      return;
    }
    // Every toast the till shows, kept for the failure messages.
    s.driver->execute(
        "window.__posToasts = []; new MutationObserver(() => { for (const m of "
        "document.querySelectorAll('.cvl-toast-message:not([data-kept])')) { m.dataset.kept = '1'; "
        "window.__posToasts.push(m.textContent); } }).observe(document.body, {childList: true, subtree: true}); "
        "return true;");
    s.ready = poll_until(
        60s, [&] { return s.driver->execute("return !!document.querySelector('.cvl-pos .cvl-product');") == true; });
    if (!s.ready) ADD_FAILURE() << "the till shows no products";
  }

  static void TearDownTestSuite() {
    if (!station_) return;
    if (station_->driver) station_->driver->delete_session();
    const fs::path root = station_->root;
    const bool keep = ::testing::UnitTest::GetInstance()->failed_test_count() > 0;
    station_.reset();
    if (!keep) remove_station_folder(root);
  }

  void SetUp() override {
    ASSERT_EQ(set_up_failures_, "");
    ASSERT_TRUE(station_ && station_->ready) << "the station did not start";
    // A case that stopped half-way leaves neither its dialog nor its cart to the next one,
    // nor what it printed.
    driver().execute(
        "document.querySelector('.cvl-checkout .cvl-button--ghost:not([disabled])')?.click();"
        "[...document.querySelectorAll('.cvl-pos-actions button')].find(b => b.textContent === 'Clear Cart')?.click();"
        "return true;");
    station_->receipt_printer.read_device(std::chrono::milliseconds(1));
  }

  WebDriver& driver() { return *station_->driver; }

  // Runs the helpers with `job`, then `body`; "" or what went wrong.
  std::string run_sale(const json& job, const std::string& body) {
    std::string failure;
    const json answer = driver().execute_async(page_script_helpers() + "const job = " + job.dump() + ";" +
                                                   kSaleHelpers + "(async () => {" + body +
                                                   "})().then(() => done(''), (e) => done(String(e && e.message "
                                                   "? e.message : e)));",
                                               &failure);
    return answer.is_string() ? answer.get<std::string>() : answer.dump() + " " + failure;
  }

  // The toasts shown so far, oldest first.
  std::string toasts() { return driver().execute("return window.__posToasts || [];").dump(); }

  // The cloud's orders for one customer.
  json orders_of(const std::string& customer) {
    const auto& [token, tenant] = station_->manager;
    auto answer = http_request("GET", CloudStandin::url() + "/api/orders?tenantId=" + tenant, nullptr, token);
    json found = json::array();
    if (answer.body.is_array())
      for (const auto& order : answer.body)
        if (order.value("customerName", json()) == customer) found.push_back(order);
    return found;
  }

  // The one order of `customer` once the cloud has it paid; empty after 60 s.
  json paid_order_of(const std::string& customer, std::chrono::milliseconds limit = 60s) {
    json order;
    poll_until(limit, [&] {
      const json orders = orders_of(customer);
      if (orders.size() != 1 || !orders[0].value("paymentReceived", false)) return false;
      order = orders[0];
      return true;
    });
    return order;
  }

  // What the receipt printer's line carries until the drawer kick (or 60 s).
  std::string receipt_line_until_kick() {
    std::string bytes;
    for (int i = 0; i < 600 && bytes.find(kDrawerKick) == std::string::npos; ++i)
      bytes += station_->receipt_printer.read_device(std::chrono::milliseconds(100));
    return bytes;
  }

  // The terminal reads one sale line and answers it with `verdict`.
  std::string answer_sale(const std::string& verdict, int tries = 900) {
    std::string line;
    for (int i = 0; i < tries && line.find('\n') == std::string::npos; ++i)
      line += station_->terminal.read_device(std::chrono::milliseconds(100));
    if (!line.empty()) station_->terminal.write_device(verdict + "\r\n");
    return line;
  }

  static inline std::unique_ptr<Station> station_;
};

TEST_F(PosCheckout, CashSalePrintsTheTicketsAndKicksTheDrawerAfterTheReceipt) {
  const std::size_t tickets_before = station_->kitchen.wait_for_connections(0, 0ms).size();
  std::string line;
  // A joining thread: a failed assertion still waits for the device side to finish.
  std::jthread printer([&] { line = receipt_line_until_kick(); });
  const std::string sold = run_sale(
      {{"products", {"Cloudy lemonade", "Cola"}}, {"name", "Nia Cash"}, {"phone", "07700 900301"}, {"total", "£4.30"}},
      "await sell(); await pay();");
  printer.join();
  ASSERT_EQ(sold, "");

  const json order = paid_order_of("Nia Cash");
  ASSERT_FALSE(order.is_null()) << orders_of("Nia Cash").dump() << toasts();
  EXPECT_EQ(order.value("paymentMethod", ""), "cash");
  // The kitchen ticket at the network printer; the receipt, then the kick, on the receipt printer's line.
  const auto tickets = station_->kitchen.wait_for_connections(tickets_before + 1, 30s);
  ASSERT_EQ(tickets.size(), tickets_before + 1);
  EXPECT_NE(tickets.back().find("Cloudy lemonade"), std::string::npos);
  const auto kick = line.find(kDrawerKick);
  ASSERT_NE(kick, std::string::npos) << line;
  EXPECT_NE(line.substr(0, kick).find("Cola"), std::string::npos) << "the receipt prints before the drawer opens";
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.cvl-pos-line').length;"), 0);
}

TEST_F(PosCheckout, SplitBillChargesTheCardPartOnTheTerminalAndTheCashPartOpensTheDrawer) {
  // 3 × £3.50 + 6 × £2.50 = £25.50: £20 on the card, £5.50 in cash.
  const json job = {{"products",
                     {"Skin-on fries", "Skin-on fries", "Skin-on fries", "Cloudy lemonade", "Cloudy lemonade",
                      "Cloudy lemonade", "Cloudy lemonade", "Cloudy lemonade", "Cloudy lemonade"}},
                    {"name", "Sam Split"},
                    {"phone", "07700 900302"},
                    {"total", "£25.50"},
                    {"cardPart", "20"}};
  std::string sale, line;
  std::jthread terminal([&] { sale = answer_sale("APPROVED TXN250001"); });
  std::jthread printer([&] { line = receipt_line_until_kick(); });
  const std::string sold = run_sale(job, "await sell(); await pay();");
  terminal.join();
  printer.join();
  ASSERT_EQ(sold, "");
  EXPECT_EQ(sale, "SALE 20.00\n") << toasts();

  const json order = paid_order_of("Sam Split");
  ASSERT_FALSE(order.is_null()) << orders_of("Sam Split").dump() << toasts();
  EXPECT_EQ(order.value("paymentLegs", json()),
            json::parse(R"([{"method":"cash","amount":5.5},{"method":"card","amount":20}])"))
      << order.dump();
  const auto kick = line.find(kDrawerKick);
  ASSERT_NE(kick, std::string::npos) << line;
  EXPECT_NE(line.substr(0, kick).find("cash \xC2\xA3"
                                      "5.50 / card \xC2\xA3"
                                      "20.00"),
            std::string::npos)
      << line;
}

TEST_F(PosCheckout, DeclinedCardKeepsTheOrderAndTheRetryPaysItAndRedeemsTheRewardOnce) {
  const auto redeemed = [] { return station_->standin->requests("/api/loyalty/redeem-reward").size(); };
  const std::size_t redeemed_before = redeemed();
  const json job = {{"products", {"Skin-on fries", "Cola"}},
                    {"name", "Ava Thompson"},
                    {"phone", "07700 900123"},
                    {"reward", "rw-drink"},
                    {"total", "£5.30"},
                    {"cardPart", "5.30"}};

  std::string sale;
  // A decline worded round an approval word is still a decline.
  std::jthread declined([&] { sale = answer_sale("FAILED OK"); });
  ASSERT_EQ(run_sale(job, "await sell(); await pay();"), "");
  declined.join();
  EXPECT_EQ(sale, "SALE 5.30\n") << toasts();
  // The cart comes back and the dialog opens again; the order waits unpaid, the reward untouched.
  ASSERT_TRUE(poll_until(30s, [&] {
    return driver().execute(
               "return !!document.querySelector('.cvl-checkout .cvl-checkout-pay:not([disabled])') && "
               "document.querySelectorAll('.cvl-pos-line').length === 2;") == true;
  }));
  json orders = orders_of("Ava Thompson");
  ASSERT_EQ(orders.size(), 1u) << orders.dump();
  EXPECT_FALSE(orders[0].value("paymentReceived", true));
  EXPECT_EQ(redeemed(), redeemed_before);

  std::jthread approved([&] { sale = answer_sale("APPROVED TXN250002"); });
  ASSERT_EQ(run_sale(job, "await pay();"), "");
  approved.join();
  EXPECT_EQ(sale, "SALE 5.30\n");
  const json order = paid_order_of("Ava Thompson");
  ASSERT_FALSE(order.is_null()) << orders_of("Ava Thompson").dump() << toasts();
  EXPECT_EQ(order.value("id", ""), orders[0].value("id", "")) << "the retry charged the order it kept";
  EXPECT_TRUE(poll_until(10s, [&] { return redeemed() == redeemed_before + 1; })) << redeemed();
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(redeemed(), redeemed_before + 1);
  EXPECT_EQ(orders_of("Ava Thompson").size(), 1u);
}

TEST_F(PosCheckout, CardSaleWhileTheCloudIsAwayIsPaidThereOnceItIsBack) {
  Station& s = *station_;
  const json job = {{"products", {"Cola", "Cola"}},
                    {"name", "Ola Offline"},
                    {"phone", "07700 900303"},
                    {"total", "£3.60"},
                    {"cardPart", "3.60"}};
  std::string sale;
  std::string sold;
  {
    struct Resume {
      CloudStandin& standin;
      ~Resume() { standin.resume(); }
    } resume{*s.standin};
    // The cart is filled while the cloud still answers; the payment runs without it.
    ASSERT_EQ(run_sale(job, "await sell(); await wait(() => document.querySelector('.cvl-checkout'), 'dialog');"), "");
    s.standin->pause();
    std::jthread terminal([&] { sale = answer_sale("APPROVED TXN250003"); });
    sold = run_sale(job, "await pay();");
    terminal.join();
    ASSERT_EQ(sold, "");
    EXPECT_EQ(sale, "SALE 3.60\n") << toasts();
    // The sale is done at the till: the cart is empty again.
    EXPECT_TRUE(poll_until(30s, [&] {
      return driver().execute("return document.querySelectorAll('.cvl-pos-line').length === 0;") == true;
    }));
  }
  // The connection is back: the outbox drain creates the order, and the kept payment follows it.
  driver().execute("window.dispatchEvent(new Event('online')); return true;");
  const json order = paid_order_of("Ola Offline", 90s);
  ASSERT_FALSE(order.is_null()) << orders_of("Ola Offline").dump() << toasts();
  EXPECT_EQ(order.value("paymentMethod", ""), "card");
}

TEST_F(PosCheckout, CashSaleWhileTheCloudHangsPrintsAndKicksTheDrawerBeforeItAnswers) {
  const auto outage = [](const std::string& mode) {
    return http_request("POST", CloudStandin::url() + "/__standin/outage", json{{"mode", mode}}).status;
  };
  struct Back {
    decltype(outage)& set;
    ~Back() { set("none"); }
  } back{outage};
  // The cloud accepts every connection from here on and never answers.
  ASSERT_EQ(outage("hang"), 204);
  std::string line;
  std::jthread printer([&] { line = receipt_line_until_kick(); });
  const std::string sold =
      run_sale({{"products", {"Cola"}}, {"name", "Hana Hang"}, {"phone", "07700 900304"}, {"total", "£1.80"}},
               "await sell(); await pay();");
  printer.join();
  ASSERT_EQ(sold, "");
  // Both came while the cloud had not answered a single request (the order reaching it later is the
  // outbox's business, tested in the browser).
  EXPECT_EQ(driver().execute("return document.querySelectorAll('.cvl-pos-line').length;"), 0);
  const auto kick = line.find(kDrawerKick);
  ASSERT_NE(kick, std::string::npos) << line << toasts();
  EXPECT_NE(line.substr(0, kick).find("Cola"), std::string::npos) << "the receipt prints before the drawer opens";
}

}  // namespace
}  // namespace cvl
