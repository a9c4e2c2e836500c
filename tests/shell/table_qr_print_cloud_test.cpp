// The real corvella-manager as the demo manager against the cloud stand-in:
// on the growth screen's QR tab every table code is selected and printed.
// The page's print reaches the shell's print operation, which the test
// setting CVL_PRINT_TO_FILE sends to a PDF file: one page holding the codes,
// not the screen behind them. A private CUPS scheduler stands in for the
// station's.
#include <gtest/gtest.h>

#include "common/app_paths.hpp"
#include "common/process.hpp"
#include "shell/station_harness.hpp"
#include "support/cups_server.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// What a poppler tool prints for `pdf`, or "" when it failed.
std::string poppler(const std::string& tool, const fs::path& pdf) {
  ProcessOptions options;
  options.timeout = std::chrono::seconds(20);
  std::vector<std::string> argv = {tool, pdf.string()};
  if (tool == "pdftotext") argv.push_back("-");
  auto r = run_process(argv, options);
  return r && r->exit_code == 0 ? r->out : "";
}

TEST(StationWithCloud, TableQrCodesPrintThroughTheShellOnOnePage) {
  // The web process lists the printers before it prints; without a scheduler
  // that list never completes.
  testing_support::CupsServer cups;
  if (!cups.running()) GTEST_SKIP() << cups.why_not();
  Station station("cvl-table-qr-print");
  ASSERT_TRUE(station.standin().ready());
  const fs::path pdf = station.root() / "codes.pdf";
  ASSERT_EQ(station.start({.mode = "admin", .env = {{"CVL_PRINT_TO_FILE", pdf.string()}}}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "manager", 60s), "") << station.driver_log();

  ASSERT_EQ(click_text(driver, "[data-nav=growth]"), "");
  ASSERT_EQ(click_text(driver, ".cvl-gr [role=tab]", "Direct orders"), "");
  ASSERT_EQ(click_text(driver, ".cvl-gr [role=tab]", "QR codes"), "");
  ASSERT_TRUE(poll_until(30s, [&] {
    return driver.execute("return document.querySelector('[data-testid=qr-count]')?.textContent ?? null;") ==
           "5 QR code(s) — one per table";
  })) << driver.execute("return document.querySelector('.cvl-gr')?.textContent ?? null;").dump();
  ASSERT_EQ(click_text(driver, "button", "Select all"), "");
  ASSERT_EQ(click_text(driver, "button", "Print selected (5)"), "");

  // Written whole: cairo ends the file once the job has finished.
  ASSERT_TRUE(poll_until(30s, [&] {
    const std::string text = read_text_file(pdf);
    return text.rfind("%PDF", 0) == 0 && text.find("%%EOF") != std::string::npos;
  })) << station.driver_log();
  const std::string info = poppler("pdfinfo", pdf);
  EXPECT_NE(info.find("\nPages:           1\n"), std::string::npos) << info;
  // The codes and their captions, and nothing of the screen they were chosen on.
  const std::string text = poppler("pdftotext", pdf);
  EXPECT_NE(text.find("Harbour Street Kitchen"), std::string::npos) << text;
  EXPECT_NE(text.find("Scan to open the menu"), std::string::npos) << text;
  for (const char* table : {"Table 1", "Table 5"}) EXPECT_NE(text.find(table), std::string::npos) << text;
  EXPECT_EQ(text.find("Sync from Tables"), std::string::npos) << text;

  driver.delete_session();
}

}  // namespace
}  // namespace cvl
