// The local agent's Windows probes: fixed PowerShell scripts run by the
// agent's own runner. No script holds any text from a caller.
#include <initializer_list>

#include "common/process.hpp"
#include "common/text.hpp"
#include "network/local_agent.hpp"

namespace cvl {

namespace {

// Every script begins with an empty line.
std::string script(std::initializer_list<std::string_view> lines) {
  // The lines are copied into one owned string, so the views need to live only for the call. Two
  // lines a and b give an empty line, then a, then b, each closed by a newline.
  std::string out = "\n";
  for (auto line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

// A value put into a script: single-quoted, each "'" doubled.
std::string ps_quote(std::string_view value) {
  // O'Brien comes out as 'O''Brien'. The surrounding quotes are part of the result, so the script
  // line it goes into must not add its own.
  std::string out = "'";
  for (char c : value) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// The queries and changes each hand one script to run_agent_powershell and return its trimmed
// output as text; nothing here parses that text. No state is kept between calls.
class WindowsAgentPlatform : public LocalAgentPlatform {
 public:
  std::string os_name() override { return "windows"; }

  json os_version() override {
    // `ver` is built into cmd rather than being a program of its own, so it has to go through `cmd
    // /C`.
    auto r = run_process({"cmd", "/C", "ver"});
    // JSON null stands for a version that could not be read: the process did not run, or its
    // output is not UTF-8. The exit code is not looked at.
    if (!r || !is_valid_utf8(r->out)) return nullptr;
    return std::string(trim_ascii(r->out));
  }

  Result<std::string> printers() override {
    // With Stop, a failing cmdlet ends the script with a non-zero exit code, which comes back as
    // an error. ConvertTo-Json writes several printers as an array but a single one as a bare
    // object, and nothing for none.
    return run_agent_powershell(script({
        "$ErrorActionPreference='Stop'",
        "Get-Printer | Select-Object Name, DriverName, PortName, PrinterStatus, Type, Shared |",
        "  ConvertTo-Json -Compress -Depth 3",
    }));
  }

  Result<std::string> printer_drivers() override {
    // At most 40 drivers are listed, and the output does not say when there were more.
    return run_agent_powershell(script({
        "$ErrorActionPreference='Stop'",
        "Get-PrinterDriver | Select-Object Name, Manufacturer, PrinterEnvironment, MajorVersion, MinorVersion |",
        "  Select-Object -First 40 | ConvertTo-Json -Compress -Depth 3",
    }));
  }

  Result<std::string> spooler() override {
    // ToString gives names such as Running; ConvertTo-Json would write these enum values as
    // numbers.
    return run_agent_powershell(script({
        "$ErrorActionPreference='Stop'",
        "$s = Get-Service -Name Spooler -ErrorAction Stop",
        "@{ name=$s.Name; status=$s.Status.ToString(); startType=$s.StartType.ToString() } | ConvertTo-Json -Compress",
    }));
  }

  Result<std::string> print_queues() override {
    // Errors are passed over, so that one unreadable queue does not cost the whole snapshot. @()
    // keeps jobs an array even for one job or none. A printer reporting 25 jobs has jobCount 25
    // but lists only 20. Jobs nest inside printers, deeper than ConvertTo-Json's default depth of
    // 2 would write out.
    return run_agent_powershell(script({
        "$ErrorActionPreference='SilentlyContinue'",
        "$out = @()",
        "Get-Printer | ForEach-Object {",
        "  $p = $_",
        "  $jobs = @()",
        "  try {",
        "    $jobs = @(Get-PrintJob -PrinterName $p.Name -ErrorAction SilentlyContinue |",
        "      Select-Object -First 20 Id, DocumentName, JobStatus, Size |",
        "      ForEach-Object { @{ id=$_.Id; document=$_.DocumentName; status=$_.JobStatus.ToString(); size=$_.Size } "
        "})",
        "  } catch {}",
        "  $out += @{",
        "    name = $p.Name",
        "    printerStatus = $p.PrinterStatus.ToString()",
        "    jobCount = [int]$p.JobCount",
        "    driverName = $p.DriverName",
        "    portName = $p.PortName",
        "    jobs = $jobs",
        "  }",
        "}",
        "@{ printers = $out; mutation = $false; note = 'READ-ONLY queue snapshot; jobs are not cancelled' } | "
        "ConvertTo-Json -Compress -Depth 6",
    }));
  }

  Result<std::string> network() override {
    // -ErrorAction Stop overrides the script's SilentlyContinue for this call: a failed lookup has
    // to throw to reach the catch, or the next statement would still set $dnsOk to true.
    const std::string dns_line = "try { $null = Resolve-DnsName " + ps_quote(agent_dns_test_host()) +
                                 " -Type A -DnsOnly -ErrorAction Stop; $dnsOk = $true } catch {}";
    // The list holds only views, so dns_line is a named string that outlives the call.
    return run_agent_powershell(script({
        "$ErrorActionPreference='SilentlyContinue'",
        "$gw = (Get-NetRoute -DestinationPrefix '0.0.0.0/0' | Sort-Object RouteMetric | Select-Object -First 1)",
        "$dnsOk = $false",
        dns_line,
        "@{",
        "  hasDefaultRoute = [bool]$gw",
        "  interfaceAlias = if ($gw) { $gw.InterfaceAlias } else { $null }",
        "  dnsResolves = $dnsOk",
        "  note = 'No public IP or PII included'",
        "} | ConvertTo-Json -Compress",
    }));
  }

  Result<std::string> restart_spooler() override {
    // -Force restarts the service even when others depend on it. The status is read afresh after
    // two seconds and reported as found, so a success here does not by itself mean Running.
    return run_agent_powershell(script({
        "$ErrorActionPreference='Stop'",
        "Restart-Service -Name Spooler -Force",
        "Start-Sleep -Seconds 2",
        "$s = Get-Service -Name Spooler",
        "@{ name=$s.Name; status=$s.Status.ToString(); mutation=$true; action='restart_spooler' } | ConvertTo-Json "
        "-Compress",
    }));
  }

  Result<std::string> clear_print_queue() override {
    // Stop makes a failed removal jump to the catch before $removed++, so five jobs with one
    // failure report 4. The failure itself is not reported.
    return run_agent_powershell(script({
        "$ErrorActionPreference='SilentlyContinue'",
        "$removed = 0",
        "Get-Printer | ForEach-Object {",
        "  Get-PrintJob -PrinterName $_.Name -ErrorAction SilentlyContinue | ForEach-Object {",
        "    try { Remove-PrintJob -PrinterName $_.PrinterName -ID $_.Id -ErrorAction Stop; $removed++ } catch {}",
        "  }",
        "}",
        "@{ removedJobs = $removed; mutation = $true; action = 'clear_print_queue' } | ConvertTo-Json -Compress",
    }));
  }
};

}  // namespace

Result<std::string> run_agent_powershell(const std::string& text) {
  auto r = run_process({"powershell", "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", text});
  if (!r) return error("powershell failed: " + r.error());
  // A script that ran but failed is reported with its trimmed error output, apart from a process
  // that could not be run at all.
  if (r->exit_code != 0) return error("powershell exit: " + std::string(trim_ascii(utf8_lossy(r->err))));
  return std::string(trim_ascii(utf8_lossy(r->out)));
}

std::unique_ptr<LocalAgentPlatform> make_windows_agent_platform() { return std::make_unique<WindowsAgentPlatform>(); }

}  // namespace cvl
