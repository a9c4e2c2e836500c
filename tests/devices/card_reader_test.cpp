/*
 * Checks how a magnetic stripe track becomes a masked card record and how a reader is found to
 * take it from. Parsing is tried on plain strings first. The same track then goes through a fake
 * HID backend for USB readers and through a pseudo-terminal for serial ones. Failures are compared
 * by their full text, so a changed message shows up here.
 */
#include "devices/card_reader.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake_hid.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;

const std::string kVisaTrack = "%B4000123456781111^DOE/JANE ^2512101000000000000?";

TEST(CardTrack, ParsesAStandardTrackOne) {
  // The junk before the start sentinel and the second track after the end sentinel are ignored.
  // After the second caret, 2512 is year then month and becomes 12/25, and the space that pads the
  // name is dropped.
  auto card = parse_card_data(";junk" + kVisaTrack + ";4000123456781111=2512?");
  ASSERT_TRUE(card.ok()) << card.error();
  EXPECT_EQ(card->card_number, "****1111");
  EXPECT_EQ(card->card_type, "Visa");
  EXPECT_EQ(card->expiry_date, "12/25");
  EXPECT_EQ(card->holder_name, "DOE/JANE");

  const std::pair<char, const char*> schemes[] = {{'5', "MasterCard"}, {'3', "American Express"}, {'6', "Unknown"}};
  for (auto [digit, scheme] : schemes) {
    std::string track = kVisaTrack;
    // Index 2 is the first account digit, after % and B. It alone changes, so it alone decides the
    // scheme.
    track[2] = digit;
    EXPECT_EQ(parse_card_data(track)->card_type, scheme) << digit;
  }
}

TEST(CardTrack, AMisreadIsInvalidNeverASampleCard) {
  // The last entry passes its length, 19, because it holds a zero byte at which a plain C string
  // would end. The escape \000 takes three octal digits, so the 1111 after it stays text.
  const std::string misreads[] = {
      "",
      "B4000123456781111^DOE/JANE ^2512?",         // no start sentinel
      "%B4000123456781111^DOE/JANE ^2512",         // no end sentinel
      "%B4000123456781111^DOE/JANE?",              // two fields
      "%^DOE^2512?",                               // no format code
      "%B123^DOE^2512?",                           // account shorter than four
      "%B4000ABCD1111^DOE^2512?",                  // not digits
      "%B40001234567811\xC3\xA9^DOE^2512?",        // a cut would split a character
      "%B4000123456781111^DOE^25?",                // expiry shorter than four
      "%B4000123456781111^DOE^\xE2\x82\xAC\x31?",  // expiry not digits
      "%?",
      std::string("%B4000\0001111^A^2512?", 19),
  };
  for (const auto& track : misreads) EXPECT_EQ(parse_card_data(track).error(), "Invalid card data") << track;
}

TEST(CardReader, UsbReadersAreProbedByVendor) {
  auto hid = std::make_shared<test::FakeHid>();
  // A port is configured too, but the connection is usb, so the HID devices are probed.
  const auto devices = std::vector<hardware::DeviceConfig>{{"card_reader", "usb", "magnetic_stripe", "COM4"}};
  EXPECT_EQ(read_card(*hid, devices).error(), "No card reader found or card not swiped");

  auto& second = hid->attach(0x0ACD, 0x0001);
  auto& first = hid->attach(0x0801, 0x0001);  // enumerated later, probed first
  second.reads.push_back(test::bytes_of(kVisaTrack.substr(0, 50)));
  auto card = read_card(*hid, devices);
  ASSERT_TRUE(card.ok()) << card.error();
  EXPECT_EQ(card->card_number, "****1111");
  EXPECT_EQ(first.read_calls, 1);  // nothing swiped there: on to the next vendor
  EXPECT_EQ(first.closes, 1);
  EXPECT_EQ(second.closes, 1);  // closed at the end of the command

  // A swipe that cannot be parsed counts as an answer: the command fails with it and does not
  // report that no card was swiped.
  first.reads.push_back(test::bytes_of("%E?"));
  EXPECT_EQ(read_card(*hid, devices).error(), "Invalid card data");
  first.reads.push_back(error("Input/output error"));
  EXPECT_EQ(read_card(*hid, devices).error(), "Failed to read card data: Input/output error");
  hid->open_error = "Permission denied";
  EXPECT_EQ(read_card(*hid, devices).error(), "Failed to open card reader: Permission denied");
  // The open error is still set, so this answer and the next are given before a device is opened.
  EXPECT_EQ(read_card(*hid, {}).error(), "Card reader not found");
  EXPECT_EQ(read_card(*hid, {{"card_reader", "bluetooth", "magnetic_stripe", {}}}).error(),
            "Unsupported card reader connection: bluetooth");
}

TEST(CardReader, SerialReaders) {
  testing_support::PtyPair reader;
  auto hid = std::make_shared<test::FakeHid>();
  const std::vector<hardware::DeviceConfig> devices{{"card_reader", "serial", "magnetic_stripe", reader.port_device()}};
  // The writer needs its own thread because read_card blocks until data comes or its limits run
  // out. The delay lets the read begin first.
  auto swipe = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(50ms);
    reader.write_device(kVisaTrack.substr(0, 20));  // a swipe arrives in pieces
    std::this_thread::sleep_for(20ms);
    reader.write_device(kVisaTrack.substr(20) + "\r\n");
  });
  auto card = read_card(*hid, devices, {1000ms, 1000ms});
  // Waits for the writer to finish, so that it no longer uses the terminal when the next read
  // starts.
  swipe.get();
  ASSERT_TRUE(card.ok()) << card.error();
  EXPECT_EQ(card->expiry_date, "12/25");

  EXPECT_EQ(read_card(*hid, devices, {100ms, 100ms}).error(), "No data received from card reader");
  EXPECT_EQ(read_card(*hid, {{"card_reader", "serial", "magnetic_stripe", {}}}).error(), "Serial port not specified");
  // This path can be opened as a file but is not a terminal, so it is refused as a serial line.
  EXPECT_EQ(read_card(*hid, {{"card_reader", "serial", "magnetic_stripe", "/dev/full"}}).error(),
            "Failed to open serial port: not a serial device");
}

}  // namespace
}  // namespace cvl
