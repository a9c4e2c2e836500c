#include "network/local_agent.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/process.hpp"
#include "support/cups_server.hpp"
#include "support/loopback_listener.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;

// A platform whose probes answer what the test sets.
struct ScriptedPlatform : LocalAgentPlatform {
  Result<std::string> answer = std::string();
  int calls = 0;
  std::string os_name() override { return "windows"; }
  json os_version() override { return "Microsoft Windows [Version 10.0.19045.4046]"; }
  Result<std::string> probe() {
    ++calls;
    return answer;
  }
  Result<std::string> printers() override { return probe(); }
  Result<std::string> printer_drivers() override { return probe(); }
  Result<std::string> spooler() override { return probe(); }
  Result<std::string> print_queues() override { return probe(); }
  Result<std::string> network() override { return probe(); }
  Result<std::string> restart_spooler() override { return probe(); }
  Result<std::string> clear_print_queue() override { return probe(); }
};

std::string dump(const LocalAgentResult& r) { return to_json(r).dump(); }

TEST(LocalAgent, ActionListAndAllowLists) {
  json list = local_agent_list_actions();
  ASSERT_EQ(list.size(), 17u);
  EXPECT_EQ(list.front(), "get_pos_version");
  EXPECT_EQ(list[14], "get_last_print_status");
  EXPECT_EQ(list.back(), "clear_print_queue");

  ScriptedPlatform p;
  for (const char* name : {"restart_spooler", "clear_print_queue", "LIST_PRINTERS", "list_printers ", ""}) {
    EXPECT_EQ(
        dump(local_agent_run(name, p)),
        json({{"action", name}, {"success", false}, {"data", json::object()}, {"error", "Action not allowlisted"}})
            .dump());
  }
  for (const char* name : {"list_printers", "Restart_Spooler", "rm -rf /"}) {
    EXPECT_EQ(dump(local_agent_run_mutation(name, p)), json({{"action", name},
                                                             {"success", false},
                                                             {"data", {{"mutation", true}}},
                                                             {"error", "Mutation not allowlisted"}})
                                                           .dump());
  }
  EXPECT_EQ(p.calls, 0);  // nothing ran
}

TEST(LocalAgent, FixedAnswers) {
  ScriptedPlatform p;
  EXPECT_EQ(
      dump(local_agent_run("get_desktop_version", p)),
      R"({"action":"get_desktop_version","success":true,"data":{"version":"1.2.20","product":"Corvella Desktop"},"error":null})");
  EXPECT_EQ(local_agent_run("get_device_info", p).data.dump(),
            R"j({"os":"windows","arch":"x86_64","windows_ver":"Microsoft Windows [Version 10.0.19045.4046]",)j"
            R"j("appVersion":"1.2.20","mutation":false,"note":"Device identifier hash not included (PII-safe)"})j");
  EXPECT_EQ(
      local_agent_run("get_local_app_status", p).data.dump(),
      R"({"pos":"running","appVersion":"1.2.20","sqlite":"local-first","local_agent":)"
      R"("diagnostics_plus_manager_mutations","mutation":false,"note":"Cloud sync / SignalR detail is checked by )"
      R"(server tools, not local agent"})");
  EXPECT_EQ(local_agent_run("get_last_print_status", p).data["last_print"], "unknown");
  EXPECT_EQ(p.calls, 0);
}

TEST(LocalAgent, ProbeOutputsBecomeTheActionData) {
  struct Case {
    const char* action;
    Result<std::string> output;
    const char* data;
  };
  const Case cases[] = {
      {"list_printers", std::string(),
       R"({"printers":{"printers":[],"note":"No printers returned"},"mutation":false})"},
      {"list_printers", error("powershell exit: boom"),
       R"({"printers":{"error":"powershell exit: boom","printers":[]},"mutation":false})"},
      {"get_printer_info", std::string(R"({"Name":"Bar"})"), R"({"printers":{"Name":"Bar"},"mutation":false})"},
      {"list_printers", std::string("garbage"), R"({"printers":{"raw":"garbage","parsed":false},"mutation":false})"},
      {"get_printer_status", std::string("[]"),
       R"({"printers":[],"mutation":false,"note":"Status from Windows Get-Printer; queue depth not cleared or mutated"})"},
      {"get_printer_driver", std::string(), R"({"drivers":{"drivers":[]},"mutation":false})"},
      {"get_printer_driver", error("e"), R"({"drivers":{"error":"e","drivers":[]},"mutation":false})"},
      {"get_spooler_status", std::string(), R"({"spooler":{"raw":""},"mutation":false,"canRestart":true})"},
      {"get_spooler_status", error("e"),
       R"({"spooler":{"error":"e","status":"unknown"},"mutation":false,"canRestart":true})"},
      {"get_print_queue_status", std::string(), R"({"printers":[],"mutation":false})"},
      {"get_print_queue_status", error("e"), R"({"error":"e","mutation":false})"},
      {"get_print_queue_status", std::string(R"({"printers":[1]})"), R"({"printers":[1]})"},
      {"get_network_status", error("e"), R"({"network":{"error":"e"},"mutation":false})"},
      {"get_network_status", std::string("x"), R"({"network":{"raw":"x"},"mutation":false})"},
  };
  for (const auto& c : cases) {
    ScriptedPlatform p;
    p.answer = c.output;
    auto r = local_agent_run(c.action, p);
    EXPECT_TRUE(r.success);
    EXPECT_FALSE(r.error.has_value());
    EXPECT_EQ(r.data.dump(), c.data) << c.action;
  }

  ScriptedPlatform p;
  p.answer = std::string(R"({"removedJobs":3,"mutation":true,"action":"clear_print_queue"})");
  EXPECT_EQ(dump(local_agent_run_mutation("clear_print_queue", p)),
            R"({"action":"clear_print_queue","success":true,"data":{"removedJobs":3,"mutation":true,"action":)"
            R"("clear_print_queue"},"error":null})");
  p.answer = std::string("done");
  EXPECT_EQ(local_agent_run_mutation("restart_spooler", p).data.dump(), R"({"raw":"done","mutation":true})");
  p.answer = error("powershell exit: Access is denied.");
  EXPECT_EQ(
      dump(local_agent_run_mutation("restart_spooler", p)),
      R"({"action":"restart_spooler","success":false,"data":{"mutation":true},"error":"powershell exit: Access is denied."})");
}

// Fake `powershell` and `cmd` on PATH: they record their arguments (NUL
// separated) and print what the test asks for.
class FakeWindowsTools : public ::testing::Test {
 protected:
  FakeWindowsTools() {
    dir_ = fs::temp_directory_path() / ("cvl-agent-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    const std::string fake =
        "#!/bin/sh\n"
        "printf '%s\\0' \"$@\" > \"$CVL_FAKE_DIR/$(basename \"$0\").args\"\n"
        "[ -f \"$CVL_FAKE_DIR/$(basename \"$0\").err\" ] && cat \"$CVL_FAKE_DIR/$(basename \"$0\").err\" >&2\n"
        "cat \"$CVL_FAKE_DIR/$(basename \"$0\").out\"\n"
        "exit $(cat \"$CVL_FAKE_DIR/$(basename \"$0\").rc\" 2>/dev/null || echo 0)\n";
    for (const char* tool : {"powershell", "cmd"}) {
      std::ofstream(dir_ / tool) << fake;
      fs::permissions(dir_ / tool, fs::perms::owner_all);
      write(std::string(tool) + ".out", "");
    }
    old_path_ = ::getenv("PATH");
    ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    ::setenv("CVL_FAKE_DIR", dir_.c_str(), 1);
    ::setenv("CVL_PLATFORM", "windows", 1);
  }
  ~FakeWindowsTools() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("CVL_PLATFORM");
    ::unsetenv("CVL_FAKE_DIR");
    fs::remove_all(dir_);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::vector<std::string> args(const std::string& tool) {
    std::ifstream in(dir_ / (tool + ".args"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> out;
    std::string all = ss.str(), item;
    for (char c : all) {
      if (c == '\0') {
        out.push_back(item);
        item.clear();
      } else {
        item += c;
      }
    }
    return out;
  }

  fs::path dir_;
  std::string old_path_;
};

TEST_F(FakeWindowsTools, ReadActionsRunTheFixedScripts) {
  write("powershell.out", "  {\"Name\":\"Kitchen\",\"PortName\":\"USB001\"}\r\n");
  auto r = local_agent_run("list_printers");  // platform chosen at run time
  EXPECT_EQ(r.data.dump(), R"({"printers":{"Name":"Kitchen","PortName":"USB001"},"mutation":false})");
  auto a = args("powershell");
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(a.begin(), a.begin() + 5),
            (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"}));
  EXPECT_EQ(a[5],
            "\n$ErrorActionPreference='Stop'\n"
            "Get-Printer | Select-Object Name, DriverName, PortName, PrinterStatus, Type, Shared |\n"
            "  ConvertTo-Json -Compress -Depth 3\n");

  ::setenv("CVL_AGENT_DNS_TEST_HOST", "name.example'; Remove-Item x", 1);  // not a plain host name: ignored
  (void)local_agent_run("get_network_status");
  ::unsetenv("CVL_AGENT_DNS_TEST_HOST");
  EXPECT_NE(args("powershell")[5].find(
                "try { $null = Resolve-DnsName 'example.com' -Type A -DnsOnly -ErrorAction Stop; $dnsOk = $true } "
                "catch {}\n"),
            std::string::npos);

  write("cmd.out", "\r\nMicrosoft Windows [Version 10.0.22631.3155]\r\n");
  EXPECT_EQ(local_agent_run("get_os_version").data["windows_ver"], "Microsoft Windows [Version 10.0.22631.3155]");
  EXPECT_EQ(args("cmd"), (std::vector<std::string>{"/C", "ver"}));
  write("cmd.out", "Microsoft Windows [S\xfcr\xfcm 10.0]");  // a non-UTF-8 code page
  EXPECT_TRUE(local_agent_run("get_os_version").data["windows_ver"].is_null());
}

TEST_F(FakeWindowsTools, RunnerFailuresAreReportedInside) {
  write("powershell.rc", "1");
  write("powershell.err", "  Get-Printer : access denied \n");
  EXPECT_EQ(local_agent_run("get_printer_driver").data.dump(),
            R"({"drivers":{"error":"powershell exit: Get-Printer : access denied","drivers":[]},"mutation":false})");
  auto m = local_agent_run_mutation("restart_spooler");
  EXPECT_FALSE(m.success);
  EXPECT_EQ(m.error, "powershell exit: Get-Printer : access denied");
  EXPECT_NE(args("powershell")[5].find("Restart-Service -Name Spooler -Force\nStart-Sleep -Seconds 2\n"),
            std::string::npos);

  fs::remove(dir_ / "powershell");
  ::setenv("PATH", (dir_.string() + ":/nonexistent").c_str(), 1);
  auto missing = local_agent_run_mutation("clear_print_queue");
  EXPECT_FALSE(missing.success);
  ASSERT_TRUE(missing.error.has_value());
  EXPECT_EQ(missing.error->rfind("powershell failed: ", 0), 0u) << *missing.error;
}

TEST(LocalAgentLinux, AnswersFromTheSystem) {
  ::unsetenv("CVL_PLATFORM");
  auto os = local_agent_run("get_os_version");
  EXPECT_EQ(os.data["os"], "linux");
  ASSERT_TRUE(os.data["windows_ver"].is_string());
  EXPECT_EQ(os.data["windows_ver"].get<std::string>().rfind("Linux ", 0), 0u);

  ::setenv("CVL_AGENT_DNS_TEST_HOST", "localhost", 1);  // resolved locally, nothing leaves the machine
  auto net = local_agent_run("get_network_status").data["network"];
  ::unsetenv("CVL_AGENT_DNS_TEST_HOST");
  EXPECT_TRUE(net["hasDefaultRoute"].is_boolean());
  EXPECT_EQ(net["dnsResolves"], true);
  EXPECT_EQ(net["note"], "No public IP or PII included");

  // A CUPS server that cannot be reached: the error is inside the data.
  ::setenv("CUPS_SERVER", "127.0.0.1:1", 1);
  auto printers = local_agent_run("list_printers");
  ::unsetenv("CUPS_SERVER");
  EXPECT_TRUE(printers.success);
  ASSERT_TRUE(printers.data["printers"].contains("error")) << printers.data.dump();
  EXPECT_EQ(printers.data["printers"]["error"].get<std::string>().rfind("lpstat exit: ", 0), 0u);
  EXPECT_EQ(printers.data["printers"]["printers"], json::array());
}

// The printer actions against a private CUPS scheduler: a raw queue that is
// stopped, so that the job sent to it waits, then is cleared.
TEST(LocalAgentLinux, PrinterActionsReadAndClearARealQueue) {
  ::unsetenv("CVL_PLATFORM");
  testing_support::CupsServer cups;
  if (!cups.running()) GTEST_SKIP() << cups.why_not();
  testing_support::LoopbackListener device;
  const std::string uri = "socket://127.0.0.1:" + std::to_string(device.port());
  ASSERT_TRUE(cups.add_raw_queue("Kitchen", uri));
  ASSERT_TRUE(run_process({"cupsdisable", "Kitchen"}).ok());
  ProcessOptions job;
  job.input = std::string("ticket\n");
  auto sent = run_process({"lp", "-d", "Kitchen"}, job);
  ASSERT_TRUE(sent && sent->exit_code == 0);

  auto printers = local_agent_run("list_printers");
  EXPECT_TRUE(printers.success);
  EXPECT_EQ(printers.data["printers"].dump(), json({{"Name", "Kitchen"},
                                                    {"DriverName", "Local Raw Printer"},
                                                    {"PortName", uri},
                                                    {"PrinterStatus", "Offline"},
                                                    {"Type", "Local"},
                                                    {"Shared", true}})  // CUPS shares a new queue unless told otherwise
                                                  .dump());
  EXPECT_EQ(local_agent_run("get_printer_driver").data["drivers"]["Name"], "Local Raw Printer");

  auto queues = local_agent_run("get_print_queue_status").data;
  ASSERT_EQ(queues["printers"].size(), 1u) << queues.dump();
  EXPECT_EQ(queues["printers"][0]["name"], "Kitchen");
  EXPECT_EQ(queues["printers"][0]["jobCount"], 1);
  EXPECT_EQ(queues["printers"][0]["jobs"][0]["status"], "Queued");
  EXPECT_EQ(queues["mutation"], false);

  auto cleared = local_agent_run_mutation("clear_print_queue");
  EXPECT_TRUE(cleared.success);
  EXPECT_EQ(cleared.data.dump(), R"({"removedJobs":1,"mutation":true,"action":"clear_print_queue"})");
  EXPECT_EQ(local_agent_run("get_print_queue_status").data["printers"][0]["jobCount"], 0);
}

}  // namespace
}  // namespace cvl
