// Card-terminal payments: a pseudo-terminal peer plays a serial terminal, the
// scripted HID backend a USB one, and the scan is a fixed device list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/json_reader.hpp"
#include "devices/fake_hid.hpp"
#include "payments/terminal_payment.hpp"
#include "support/pty_pair.hpp"

namespace cvl::payments {
namespace {

using drivers::DeviceInfo;
using drivers::DriverStatus;
using namespace std::chrono_literals;

// Builds one scan entry. The name and device type are fixed, and the ids go in as text exactly as
// given, prefix and letter case included.
DeviceInfo terminal(std::string vid, std::string pid, std::string vendor, std::string connection,
                    DriverStatus status = DriverStatus::installed()) {
  return DeviceInfo{std::move(vid),        std::move(pid), std::move(vendor), "Counter Terminal", "card_reader",
                    std::move(connection), status,         std::nullopt};
}

// The table of answers the page's tests read too, so the two readers cannot drift.
json terminal_answers() {
  const char* root = std::getenv("CVL_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/tests/devices/terminal_answers.json");
  std::stringstream text;
  text << in.rdbuf();
  auto table = parse_json_text(text.str());
  // A parse failure is recorded here but does not stop the caller; the empty object returned next
  // then trips the caller's check for empty lists.
  EXPECT_TRUE(table) << "tests/devices/terminal_answers.json: " << table.error();
  return table ? *table : json::object();
}

TEST(SerialAnswer, ReadsEveryAnswerOfTheSharedTable) {
  using Kind = SerialAnswer::Kind;
  json table = terminal_answers();
  // A missing key reads as an empty list, and a loop over no rows would pass without testing
  // anything, so emptiness ends the test first.
  ASSERT_FALSE(table.value("approved", json::array()).empty());
  for (const auto& row : table["approved"]) {
    std::string answer = row["answer"].get<std::string>();
    auto a = read_serial_answer(answer);
    EXPECT_EQ(a.kind, Kind::approved) << answer;
    std::optional<std::string> id;
    // A row whose transactionId is not a string expects an approval without an id.
    if (row["transactionId"].is_string()) id = row["transactionId"].get<std::string>();
    EXPECT_EQ(a.transaction_id, id) << answer;
  }
  for (auto [list, kind] : {std::pair{"declined", Kind::declined}, std::pair{"unknown", Kind::unknown}}) {
    ASSERT_FALSE(table.value(list, json::array()).empty()) << list;
    for (const auto& row : table[list]) {
      std::string answer = row.get<std::string>();
      auto a = read_serial_answer(answer);
      EXPECT_EQ(a.kind, kind) << list << ": " << answer;
      EXPECT_EQ(a.transaction_id, std::nullopt) << answer;
    }
  }
  EXPECT_EQ(read_serial_answer("  DECLINED \n").text, "DECLINED");
}

TEST(TerminalWireFormats, LinesReportsAndAmountLimits) {
  // The vendor name picks the request format, and amounts are written with two decimals. The
  // fixture's "Verifone" gets the same AMOUNT: form as "VeriFone Inc", so letter case and suffix
  // do not matter there.
  EXPECT_EQ(serial_payment_line("VeriFone Inc", 12.5), "AMOUNT:12.50\n");
  EXPECT_EQ(serial_payment_line("Ingenico", 3), "PAY;3.00\n");
  EXPECT_EQ(serial_payment_line("Acme", 0.29), "AMOUNT 0.29\n");
  // In binary floating point 0.29 * 100 falls just below 29, so cutting off the decimals would
  // charge 28. Rounding gives 29, which is 0x1D.
  EXPECT_EQ(usb_payment_report(*payment_minor_units(0.29)), (Bytes{1, 0, 0, 0, 0x1D, 0}));
  // The four amount bytes go high byte first: 12.34 becomes 1234 = 4 * 256 + 210, hence 4 and 210
  // before the closing 0.
  EXPECT_EQ(usb_payment_report(*payment_minor_units(12.34)), (Bytes{1, 0, 0, 4, 210, 0}));
  // This is the largest amount that fits four bytes; one minor unit more must be refused, or it
  // would wrap round to a tiny charge.
  EXPECT_EQ(*payment_minor_units(42949672.95), 4294967295u);
  EXPECT_EQ(payment_minor_units(42949672.96).error(), "Payment amount is too large for the terminal");
  // 0.004 is above zero but rounds to 0 minor units, so the check has to cover the rounded amount
  // too.
  for (double bad : {0.0, -5.0, 0.004})
    EXPECT_EQ(payment_minor_units(bad).error(), "Payment amount must be greater than zero") << bad;
  EXPECT_EQ(payment_minor_units(std::nan("")).error(), "Invalid payment amount");
}

class SerialTerminalTest : public ::testing::Test {
 protected:
  // The callbacks capture this and copy devices_ and ports_ when called, so a test can change
  // either list and the next payment sees it. scans_ and asked_ports_for_ show how far a payment
  // got.
  SerialTerminalTest() {
    access_.scan = [this] {
      ++scans_;
      return devices_;
    };
    access_.serial_ports = [this](const DeviceInfo& d) {
      asked_ports_for_.push_back(d.vendor_id);
      return ports_;
    };
    access_.answer_timeout = 700ms;
  }

  // The terminal reads the request, then answers in the given pieces.
  std::thread play(std::vector<std::string> pieces) {
    // The thread writes request_seen_ without a lock, so a test must join it before reading that
    // field and before the fixture goes away.
    return std::thread([this, pieces] {
      request_seen_ = pty_.read_device(150ms);
      for (const auto& p : pieces) {
        pty_.write_device(p);
        std::this_thread::sleep_for(80ms);
      }
    });
  }

  Result<hardware::PaymentResult> pay(std::string id = "0B00_0001", double amount = 12.5) {
    return process_terminal_payment({id, amount, "ord-9"}, access_);
  }

  // Must stay above ports_, whose initializer asks pty_ for its device name; members are
  // initialized in declaration order.
  testing_support::PtyPair pty_;
  std::vector<DeviceInfo> devices_{terminal("0B00", "0001", "Verifone", "serial")};
  std::vector<std::string> ports_{pty_.port_device()};
  std::vector<std::string> asked_ports_for_;
  std::string request_seen_;
  int scans_ = 0;
  TerminalAccess access_;
};

TEST_F(SerialTerminalTest, AnApprovalReadToItsLineEnd) {
  // The answer is split inside the word APPROVED, so a payment judged on the first piece alone
  // would fail.
  auto peer = play({"APPR", "OVED 778899\r\n"});
  auto r = pay();
  peer.join();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(request_seen_, "AMOUNT:12.50\n");
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->transaction_id, "778899");
  EXPECT_EQ(r->error, std::nullopt);
  EXPECT_EQ(r->terminal, "Verifone Counter Terminal");
  EXPECT_EQ(r->amount, 12.5);
  EXPECT_EQ(asked_ports_for_, (std::vector<std::string>{"0B00"}));
}

TEST_F(SerialTerminalTest, AnApprovalWithoutAnIdGetsTheHostsOwn) {
  auto peer = play({"OK\n"});
  auto r = pay();
  peer.join();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->success);
  EXPECT_EQ(r->transaction_id->rfind("TXN_ord-9_", 0), 0u);
}

TEST_F(SerialTerminalTest, ADeclineCarriesTheAnswer) {
  // The answer holds both words; the decline has to win, or a refused card would count as paid.
  auto peer = play({"OK DECLINED\n"});
  auto r = pay();
  peer.join();
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->success);
  EXPECT_EQ(r->transaction_id, std::nullopt);
  EXPECT_EQ(r->error, "OK DECLINED");
}

TEST_F(SerialTerminalTest, SilenceAndUnknownAnswersAreErrors) {
  {
    // With no pieces the peer reads the request and stays silent, so the error ends in an empty
    // text. Joining inside the block keeps this peer from taking the next payment's request.
    auto peer = play({});
    EXPECT_EQ(pay().error(), "Unknown terminal response: ");
    peer.join();
  }
  auto peer = play({"BUSY\n"});
  EXPECT_EQ(pay().error(), "Unknown terminal response: BUSY");
  peer.join();
}

TEST_F(SerialTerminalTest, OnlyTheTerminalsOwnSinglePortIsUsed) {
  ports_.clear();
  EXPECT_EQ(pay().error(), "No serial port found for terminal");
  ports_ = {pty_.port_device(), "/dev/ttyUSB9"};
  EXPECT_EQ(pay().error(), "Terminal has more than one serial port");
  // The pseudo-terminal was the first of the two ports, so an empty read shows that nothing was
  // sent before the refusal.
  EXPECT_EQ(pty_.read_device(50ms), "");
}

TEST_F(SerialTerminalTest, RefusalsBeforeAnyPort) {
  EXPECT_EQ(pay("0B00_0001", 0).error(), "Payment amount must be greater than zero");
  EXPECT_EQ(pay("0B00_0001", 50'000'000).error(), "Payment amount is too large for the terminal");
  EXPECT_EQ(pay("Unknown_Unknown").error(), "Terminal id does not name a USB device: Unknown_Unknown");
  // The amount and the form of the id are checked before the device scan, so none of the three
  // calls above triggers one.
  EXPECT_EQ(scans_, 0);
  EXPECT_EQ(pay("0b00_0001").error(), "Terminal not found");
  // Two identical devices share one id, and picking either could charge at the wrong counter.
  devices_.push_back(devices_.front());
  EXPECT_EQ(pay().error(), "Terminal id is ambiguous: 0B00_0001");
  devices_ = {terminal("0B00", "0001", "Verifone", "serial", DriverStatus::available())};
  EXPECT_EQ(pay().error(), "Terminal driver not installed");
  devices_ = {terminal("0B00", "0001", "Verifone", "bluetooth")};
  EXPECT_EQ(pay().error(), "Unsupported connection type: bluetooth");
  EXPECT_TRUE(asked_ports_for_.empty());
  EXPECT_EQ(pty_.read_device(50ms), "");
}

class UsbTerminalTest : public ::testing::Test {
 protected:
  UsbTerminalTest() {
    access_.scan = [this] { return devices_; };
    access_.hid = hid_;
    access_.answer_timeout = 500ms;
  }
  std::shared_ptr<test::FakeHid> hid_ = std::make_shared<test::FakeHid>();
  // The reference comes from hid_, so hid_ must be declared first.
  test::FakeHid::Device& device_ = hid_->attach(0x0801, 0x0001);
  std::vector<DeviceInfo> devices_{terminal("0x0801", "0001", "MagTek", "usb")};
  TerminalAccess access_;
};

TEST_F(UsbTerminalTest, ApprovesDeclinesOrFailsByTheAnswerReport) {
  // An answer needs a first byte of 2 and a second byte: 0 there approves, 5 declines. A wrong
  // first byte, a lone byte and a missing report share one error text.
  struct Case {
    std::optional<Bytes> answer;  // nullopt: no report in time
    std::optional<bool> success;  // nullopt: an error text
    std::string text;
  } cases[] = {
      {Bytes{2, 0}, true, ""},
      {Bytes{2, 5, 9}, false, "Payment declined by terminal"},
      {Bytes{3, 0}, std::nullopt, "Invalid USB terminal response format"},
      {Bytes{2}, std::nullopt, "Invalid USB terminal response format"},
      {std::nullopt, std::nullopt, "Invalid USB terminal response format"},
  };
  for (const auto& c : cases) {
    // A report left over from the case before would answer this payment. Closes are compared with
    // the count before the call because device_ lives through the whole loop.
    device_.reads.clear();
    if (c.answer) device_.reads.push_back(*c.answer);
    int closes_before = device_.closes;
    auto r = process_terminal_payment({"0x0801_0001", 0.29, "ord-1"}, access_);
    EXPECT_EQ(device_.closes, closes_before + 1);
    EXPECT_EQ(device_.written.back(), (Bytes{1, 0, 0, 0, 0x1D, 0}));
    EXPECT_EQ(device_.read_timeouts.back(), 500);
    if (!c.success) {
      EXPECT_EQ(r.error(), c.text);
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->success, *c.success);
    if (*c.success) {
      EXPECT_EQ(r->transaction_id->rfind("TXN_ord-1_", 0), 0u);
    } else {
      EXPECT_EQ(r->error, c.text);
    }
    EXPECT_EQ(r->method, "terminal");
    EXPECT_EQ(r->terminal, "MagTek Counter Terminal");
  }
}

TEST_F(UsbTerminalTest, LibraryAndIdFailures) {
  devices_ = {terminal("08G1", "0001", "MagTek", "usb")};
  EXPECT_EQ(process_terminal_payment({"08G1_0001", 1, "o"}, access_).error(), "Invalid vendor ID: 08G1");
  // The 0X prefix is accepted: the failure comes from opening, since just product 0x0001 is
  // attached.
  devices_ = {terminal("0801", "0X0002", "MagTek", "usb")};
  EXPECT_EQ(process_terminal_payment({"0801_0X0002", 1, "o"}, access_).error(),
            "Failed to open USB device: No HID devices with requested VID/PID found in the system.");
  hid_->init_error = "hid_init failed";
  EXPECT_EQ(process_terminal_payment({"0801_0X0002", 1, "o"}, access_).error(),
            "Failed to initialize HID API: hid_init failed");
  EXPECT_TRUE(device_.written.empty());
}

}  // namespace
}  // namespace cvl::payments
