// System metrics: the Windows scripts' answers through a fake pwsh, the
// collector with a fake ping (no test ever pings outside this machine), and
// the Linux platform on this machine.
#include <gtest/gtest.h>

#include "devices/fake_tools.hpp"
#include "devices/system_metrics_probe.hpp"

namespace cvl::system_metrics {
namespace {

using test::FakeTools;
using test::ScopedEnv;

// "time<1ms" gives only an upper bound, so it yields no value instead of 0 or 1. An instance ID
// yields its two USB ids together or not at all: with VID but no PID, both stay empty.
TEST(SystemMetrics, PingTimesAndInstanceIds) {
  EXPECT_EQ(parse_ping_time("Reply from 127.0.0.1: bytes=32 time=14ms TTL=57"), 14.0);
  EXPECT_EQ(parse_ping_time("64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.045 ms"), 0.045);
  EXPECT_EQ(parse_ping_time("Reply from 127.0.0.1: bytes=32 time<1ms TTL=128"), std::nullopt);
  auto [v, p] = instance_id_usb_ids(R"(USB\VID_1A86&PID_7523\5&2A)");
  EXPECT_EQ(v, "1A86");
  EXPECT_EQ(p, "7523");
  auto [v2, p2] = instance_id_usb_ids(R"(USB\VID_1A86&REV_0001\5&2A)");
  EXPECT_EQ(v2, std::nullopt);
  EXPECT_EQ(p2, std::nullopt);
}

TEST(SystemMetrics, WindowsScriptsAndTheirFallbacks) {
  FakeTools tools({"pwsh", "ping"});
  // Usage is text where a number belongs. Only that field drops to 0; the total beside it is kept.
  tools.on("Win32_LogicalDisk", R"({"Total":237.5,"Free":100.25,"Used":137.25,"Usage":"x"})");
  tools.on("Get-NetIPAddress", "192.168.1.20\r\n");
  tools.on("ping -n 1 127.0.0.1", "Reply from 127.0.0.1: bytes=32 time=3ms TTL=128\r\n");
  // Version and Build carry different build numbers on purpose, so the check below shows that the
  // build is taken from the Build field.
  tools.on("Win32_OperatingSystem", R"({"Name":"Windows 11 Pro","Version":"10.0.22631","Build":"19045"})");
  tools.on("Get-Printer", R"([{"Name":"Kitchen","DriverName":"Generic / Text Only","Status":3},{"Name":"Bar"}])");
  // A single object instead of an array, which is what PowerShell's ConvertTo-Json gives for one
  // piped item; it has to become a list of one.
  tools.on("Get-PnpDevice -Class USB", R"({"Name":"Hub","Driver":"USB\\ROOT_HUB30\\4&1","Status":"OK"})");
  // An unreadable answer leaves just this driver list empty and doesn't fail the whole collection.
  tools.on("Get-NetAdapter", "not json");
  // The raw string keeps both backslashes and JSON decoding reduces each pair to one, so the first
  // id reads USB\VID_1A86&PID_7523\5&2A. The second entry has no name and no USB ids.
  tools.on(
      "Get-PnpDevice | Where-Object",
      R"([{"Name":"Serial","Class":"Ports","InstanceId":"USB\\VID_1A86&PID_7523\\5&2A"},{"InstanceId":"ACPI\\X"}])");
  auto platform = make_windows_metrics_platform();
  MetricsOptions options{"127.0.0.1", std::chrono::milliseconds(50)};
  auto m = collect_system_metrics(*platform, options);
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->disk.total, 237.5);
  EXPECT_EQ(m->disk.usage, 0);
  EXPECT_EQ(m->network.ip, "192.168.1.20");
  EXPECT_EQ(m->network.ping, 3.0);
  EXPECT_EQ(m->os.name, "Windows 11 Pro");
  EXPECT_EQ(m->os.build, "19045");
  EXPECT_FALSE(m->os.updates_available);
  ASSERT_EQ(m->drivers.printer.size(), 2u);
  // Status 3 is reported as "error", while the second printer, which has no status, counts as
  // "installed".
  EXPECT_EQ(m->drivers.printer[0].status, "error");
  // The driver's name comes from DriverName, with "Unknown" if it is absent; the printer's own
  // name goes to device_name.
  EXPECT_EQ(m->drivers.printer[0].name, "Generic / Text Only");
  EXPECT_EQ(m->drivers.printer[1].status, "installed");
  EXPECT_EQ(m->drivers.printer[1].name, "Unknown");
  EXPECT_EQ(m->drivers.printer[1].device_name, "Bar");
  ASSERT_EQ(m->drivers.usb.size(), 1u);
  EXPECT_EQ(m->drivers.usb[0].status, "ok");
  EXPECT_TRUE(m->drivers.network.empty());
  ASSERT_EQ(m->drivers.missing.size(), 2u);
  EXPECT_EQ(m->drivers.missing[0].vendor_id, "1A86");
  EXPECT_EQ(m->drivers.missing[1].device_name, "Unknown Device");
  EXPECT_EQ(m->drivers.missing[1].vendor_id, std::nullopt);
  // No prepared answer supplies the core count, so only a lower bound is checked.
  EXPECT_GT(m->cpu.cores, 0u);
}

// No answer is prepared for pwsh, so each value that depends on a script must take its fallback
// while the collection as a whole still succeeds.
TEST(SystemMetrics, FailedScriptsGiveTheirFallbacks) {
  FakeTools tools({"pwsh", "ping"});
  // The ping does answer, but without an exact time, so the result has no value.
  tools.on("ping", "Reply from 127.0.0.1: time<1ms\r\n");
  auto platform = make_windows_metrics_platform();
  auto m = collect_system_metrics(*platform, {"127.0.0.1", std::chrono::milliseconds(10)});
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->network.ip, "Unknown");
  EXPECT_EQ(m->network.ping, std::nullopt);
  EXPECT_EQ(m->os.name, "Unknown");
  EXPECT_EQ(m->os.build, "Unknown");
  // The mounted volumes, whatever this machine has.
  EXPECT_GE(m->disk.total, 0);
  // Free space must equal total minus used on whatever volumes exist; the tolerance allows for
  // floating-point rounding.
  EXPECT_NEAR(m->disk.free, m->disk.total - m->disk.used, 1e-9);
  EXPECT_TRUE(m->drivers.printer.empty());
  EXPECT_EQ(to_json(*m)["disk"]["read_speed"], nullptr);
}

// Memory, disk and system name come from the real machine, so they are only checked for being
// present. Ping and printers come from the fakes and can be compared exactly.
TEST(SystemMetrics, LinuxPlatformReadsThisMachine) {
  FakeTools tools({"ping", "lpstat"});
  // The Linux platform uses other ping options than the Windows one, so the answer is registered
  // under its own command line.
  tools.on("ping -c 1 -W 2 127.0.0.1", "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.1 ms\n");
  tools.on("lpstat -v", "device for Kitchen: socket://127.0.0.1:9100\n");
  auto platform = make_linux_metrics_platform();
  auto m = collect_system_metrics(*platform, {"127.0.0.1", std::chrono::milliseconds(50)});
  ASSERT_TRUE(m) << m.error();
  EXPECT_GT(m->memory.total, 0);
  EXPECT_GT(m->disk.total, 0);
  EXPECT_FALSE(m->os.name.empty());
  EXPECT_EQ(m->network.ping, 0.1);
  ASSERT_EQ(m->drivers.printer.size(), 1u);
  // The printer's name is the part of the lpstat line between "device for " and the colon.
  EXPECT_EQ(m->drivers.printer[0].device_name, "Kitchen");
}

}  // namespace
}  // namespace cvl::system_metrics
