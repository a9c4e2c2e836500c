// The real corvella-manager as the demo kiosk against the cloud stand-in: a
// guest places a takeaway cash order, opens the receipt and presses "Print
// Receipt"; window.print() reaches the shell's print operation, which the
// test setting CVL_PRINT_TO_FILE sends to a PDF file. A private CUPS
// scheduler stands in for the station's.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/station_harness.hpp"
#include "support/cups_server.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// One guest's order, from the menu to the print button, inside the 5 s the
// confirmation stays. Answers "" or what went wrong; runs after the page
// helpers, which wait 15 s for each step.
constexpr const char* kOrderAndPrint = R"JS(
(async () => {
  const card = await wait(() => byText(".cvl-menu-card", "Cloudy lemonade"), "menu card");
  card.querySelector(".cvl-menu-card-add").click();
  type(await wait(() => document.querySelector("input[name=customerName]"), "name field"), "Ava");
  type(document.querySelector("input[name=customerPhone]"), "07700 900123");
  await new Promise((r) => setTimeout(r, 100));
  document.querySelector(".cvl-kiosk-checkout").click();
  (await wait(() => document.querySelector(".cvl-kiosk-place"), "place button")).click();
  (await wait(() => byText(".cvl-kiosk-success button", "View Receipt"), "confirmation")).click();
  const print = await wait(() => byText(".cvl-kiosk-receipt button", "Print Receipt"), "receipt");
  // window.print() may hold the page until the job is written: answer first.
  setTimeout(() => print.click(), 0);
  done("");
})().catch((e) => done(String(e && e.message ? e.message : e)));
)JS";

TEST(StationWithCloud, KioskReceiptPrintsThroughTheShell) {
  // The web process lists the printers before it prints; without a scheduler
  // that list never completes. CUPS_SERVER reaches the program through the driver.
  testing_support::CupsServer cups;
  if (!cups.running()) GTEST_SKIP() << cups.why_not();
  Station station("cvl-kiosk-print");
  ASSERT_TRUE(station.standin().ready());
  const fs::path pdf = station.root() / "receipt.pdf";
  ASSERT_EQ(station.start({.mode = "kiosk", .env = {{"CVL_PRINT_TO_FILE", pdf.string()}}}), "");
  WebDriver& driver = station.driver();
  ASSERT_EQ(sign_in_demo_role(driver, "kiosk", 60s), "") << station.driver_log();

  std::string failure;
  EXPECT_EQ(driver.execute_async(page_script_helpers(15s) + kOrderAndPrint, &failure), "") << failure;
  // A PDF with at least one page, written whole.
  EXPECT_TRUE(poll_until(30s, [&] {
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.rfind("%PDF", 0) == 0 && text.find("%%EOF") != std::string::npos;
  })) << station.driver_log();
  const auto created = station.standin().requests("/api/orders");
  EXPECT_FALSE(created.empty());
  driver.delete_session();
  if (const char* keep = std::getenv("CVL_KEEP_RECEIPT_PDF"); keep != nullptr && fs::exists(pdf))
    fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace cvl
