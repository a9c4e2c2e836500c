/*
 * Follows serial settings through two conversions: from the stored configuration to line settings,
 * and from those to a termios record. The first test runs a table of accepted, missing and
 * unusable values; the second inspects the resulting flag bits and speeds. No device is opened, so
 * the tests need no serial port.
 */
#include "devices/serial_line_settings.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

// Rows are filled by position: four configured values, then the four settings expected from them.
struct SettingsCase {
  std::optional<std::uint8_t> data_bits;
  std::optional<std::uint8_t> stop_bits;
  std::optional<std::string> parity;
  std::optional<std::string> flow;
  int want_data_bits;
  int want_stop_bits;
  SerialParity want_parity;
  SerialFlowControl want_flow;
};

TEST(SerialLineSettings, FollowTheConfigRules) {
  // Unusable values fall back one by one instead of failing: data bits 4 and 9 become 8, and stop
  // bits 0 and 3 become 1. Parity and flow names are case-sensitive, so "Even" and "Hardware" both
  // give none.
  const SettingsCase cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, 8, 1, SerialParity::none, SerialFlowControl::none},
      {5, 2, "even", "software", 5, 2, SerialParity::even, SerialFlowControl::software},
      {6, 1, "odd", "hardware", 6, 1, SerialParity::odd, SerialFlowControl::hardware},
      {7, 0, "Even", "Hardware", 7, 1, SerialParity::none, SerialFlowControl::none},
      {8, 3, "none", "xon", 8, 1, SerialParity::none, SerialFlowControl::none},
      {4, std::nullopt, "ODD", std::nullopt, 8, 1, SerialParity::none, SerialFlowControl::none},
      {9, 2, "", "", 8, 2, SerialParity::none, SerialFlowControl::none},
  };
  for (const auto& c : cases) {
    hardware::SerialConfig config{"COM3", 19200, c.data_bits, c.stop_bits, c.parity, c.flow, std::nullopt};
    auto s = serial_line_settings(config);
    // In the trace, -1 and "-" stand for a value that was not configured.
    SCOPED_TRACE(testing::Message() << "data " << (c.data_bits ? int(*c.data_bits) : -1) << " parity "
                                    << c.parity.value_or("-"));
    EXPECT_EQ(s.baud_rate, 19200u);
    EXPECT_EQ(s.data_bits, c.want_data_bits);
    EXPECT_EQ(s.stop_bits, c.want_stop_bits);
    EXPECT_EQ(s.parity, c.want_parity);
    EXPECT_EQ(s.flow_control, c.want_flow);
    EXPECT_EQ(s.timeout, std::chrono::milliseconds(1000));
  }
  // A configured time-out replaces the default of 1000 ms seen in the table.
  hardware::SerialConfig timed{"COM3", 9600, {}, {}, {}, {}, 250};
  EXPECT_EQ(serial_line_settings(timed).timeout, std::chrono::milliseconds(250));
}

TEST(SerialLineSettings, TermiosCarriesEverySetting) {
  termios t{};
  SerialLineSettings s;
  s.baud_rate = 115200;
  s.data_bits = 7;
  s.stop_bits = 2;
  s.parity = SerialParity::odd;
  s.flow_control = SerialFlowControl::hardware;
  ASSERT_TRUE(configure_termios(s, t).ok());
  // The character size is a field of several bits, so it is masked and compared as a whole;
  // testing the CS7 bit alone would also pass for CS8 on Linux.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & PARENB);
  EXPECT_TRUE(t.c_cflag & PARODD);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & IXON);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B115200));
  // Neither echo nor line assembly may be on, or the driver would alter or hold back the device's
  // bytes.
  EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));

  s = serial_8n1(9600, std::chrono::milliseconds(500));
  s.flow_control = SerialFlowControl::software;
  ASSERT_TRUE(configure_termios(s, t).ok());  // the same record again: earlier flags must go
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(t.c_cflag & (CSTOPB | PARENB | PARODD | CRTSCTS));
  // Compared with both bits, because a plain truth test would pass with only one direction
  // enabled.
  EXPECT_TRUE((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B9600));

  // termios takes speeds from a fixed set of constants, and a rate outside it is an error, not
  // rounded to a neighbour.
  s.baud_rate = 12345;
  EXPECT_EQ(configure_termios(s, t).error(), "unsupported baud rate 12345");
}

}  // namespace
}  // namespace cvl
