/*
 * Checks how a weight is obtained from a scale, first by parsing single answers and then through
 * read_scale_weight. The connection named in the device entry selects the route: USB reads come
 * from a fake HID layer, serial ones from a pseudo-terminal with the test playing the scale.
 * Failures are compared by their exact text.
 */
#include "devices/scale_reader.hpp"

#include <gtest/gtest.h>

#include <future>

#include "fake_hid.hpp"
#include "support/pty_pair.hpp"

namespace cvl {
namespace {

using namespace std::chrono_literals;

TEST(ScaleAnswers, SerialAnswerRules) {
  auto r = scale_reading_from_answer("  1.250 KG \r\n");
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ(r->weight, 1.25);
  EXPECT_EQ(r->unit, "kg");
  EXPECT_TRUE(r->stable);
  // An answer without a unit counts as kilograms.
  EXPECT_EQ(scale_reading_from_answer("0.5\r\n")->unit, "kg");
  EXPECT_EQ(scale_reading_from_answer(" \r\n").error(), "Invalid scale response format");
  // "nan" and "inf" are here because common float parsers accept them, yet neither is a weight. A
  // decimal comma is refused as well.
  for (const char* bad : {"abc g", "1,25 kg", "nan kg", "inf"})
    EXPECT_EQ(scale_reading_from_answer(bad).error(), "Failed to parse weight: invalid float literal") << bad;
}

TEST(ScaleAnswers, HidReportRules) {
  // The first bytes hold the weight with the lowest byte first: 0x10, 0x27 is 0x2710, or 10000 mg,
  // giving 0.01 kg. The 1 in the sixth byte marks the reading as unstable.
  auto r = scale_reading_from_report({0x10, 0x27, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00});  // 10000 mg
  ASSERT_TRUE(r.ok());
  EXPECT_DOUBLE_EQ(r->weight, 0.01);
  EXPECT_FALSE(r->stable);
  EXPECT_TRUE(scale_reading_from_report({0x40, 0x42, 0x0F, 0x00, 0x00, 0x00})->stable);
  EXPECT_DOUBLE_EQ(scale_reading_from_report({0x40, 0x42, 0x0F, 0x00, 0x00, 0x00})->weight, 1.0);
  // Five bytes are too short, while the six-byte reports above are accepted.
  EXPECT_EQ(scale_reading_from_report({1, 2, 3, 4, 5}).error(), "Invalid scale data length");
}

TEST(Scale, UsbScales) {
  auto hid = std::make_shared<test::FakeHid>();
  const std::vector<hardware::DeviceConfig> devices{{"scale", "usb", "hid", {}}};
  EXPECT_EQ(read_scale_weight(*hid, devices).error(), "No compatible scale found");
  auto& scale = hid->attach(0x0EB8, 0xF000);
  scale.reads.push_back(Bytes{0x10, 0x27, 0, 0, 0, 0, 0, 0});
  auto r = read_scale_weight(*hid, devices, {50ms});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_DOUBLE_EQ(r->weight, 0.01);
  EXPECT_EQ(r->timestamp.size(), 32u);  // "2026-12-15T09:50:53.123456+00:00"
  // The time-out passed by the caller reaches the HID read unchanged.
  EXPECT_EQ(scale.read_timeouts.back(), 50);
  EXPECT_EQ(scale.closes, 1);
  // Only one report is queued: the first call consumes it and fails on its length, the second
  // finds nothing to read.
  scale.reads.push_back(Bytes{1, 2});
  EXPECT_EQ(read_scale_weight(*hid, devices).error(), "Invalid scale data length");
  EXPECT_EQ(read_scale_weight(*hid, devices).error(), "No compatible scale found");  // nothing weighed
  EXPECT_EQ(read_scale_weight(*hid, {}).error(), "Scale not found");
  EXPECT_EQ(read_scale_weight(*hid, {{"scale", "bluetooth", "hid", {}}}).error(),
            "Unsupported scale connection: bluetooth");
}

TEST(Scale, SerialScalesAreAskedForTheWeight) {
  testing_support::PtyPair scale;
  auto hid = std::make_shared<test::FakeHid>();
  const std::vector<hardware::DeviceConfig> devices{{"scale", "serial", "text", scale.port_device()}};
  // read_scale_weight blocks until the scale answers, so the scale's side has to run on another
  // thread.
  auto device = std::async(std::launch::async, [&] {
    auto request = scale.read_device(300ms);
    scale.write_device(" 0.750 KG\r\n");
    return request;
  });
  auto r = read_scale_weight(*hid, devices, {1000ms});
  EXPECT_EQ(device.get(), "W\r\n");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_DOUBLE_EQ(r->weight, 0.75);
  EXPECT_EQ(r->unit, "kg");

  // Nobody plays the scale any more, so the call runs into its time-out.
  EXPECT_EQ(read_scale_weight(*hid, devices, {100ms}).error(), "No data received from scale");
  EXPECT_EQ(read_scale_weight(*hid, {{"scale", "serial", "text", {}}}).error(), "Serial port not specified");
  EXPECT_EQ(read_scale_weight(*hid, {{"scale", "serial", "text", "COM"}}).error(),
            "Failed to open scale serial port: not a serial device");
}

}  // namespace
}  // namespace cvl
