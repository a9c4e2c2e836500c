// The real corvella-manager as the demo kiosk against the cloud stand-in: a
// guest places a takeaway cash order, opens the receipt and presses "Print
// Receipt"; window.print() reaches the shell's print operation, which the
// test setting CVL_PRINT_TO_FILE sends to a PDF file. A private CUPS
// scheduler stands in for the station's.
#include <gtest/gtest.h>

#include <fstream>

#include "common/app_paths.hpp"
#include "shell/station_harness.hpp"
#include "support/cups_server.hpp"

namespace cvl {
namespace {

namespace fs = std::filesystem;
using namespace cvl::testing;
using namespace std::chrono_literals;

// One guest's order, from the menu to the print button, inside the 5 s the
// confirmation stays. Answers "" or what went wrong.
constexpr const char* kOrderAndPrint = R"JS(
const done = arguments[arguments.length - 1];
const wait = async (find, what) => {
  for (let i = 0; i < 300; i++) {
    const found = find();
    if (found) return found;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("no " + what);
};
const type = (input, value) => {
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
  input.dispatchEvent(new Event("input", { bubbles: true }));
};
const byText = (selector, text) =>
  [...document.querySelectorAll(selector)].find((e) => (e.textContent || "").includes(text));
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
  const fs::path root = fs::temp_directory_path() / ("cvl-kiosk-print-" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "home");
  const fs::path pdf = root / "receipt.pdf";
  CloudStandin standin(root / "standin.log");
  ASSERT_TRUE(standin.ready());
  // The web process lists the printers before it prints; without a scheduler
  // that list never completes. CUPS_SERVER reaches the program through the driver.
  testing_support::CupsServer cups;
  if (!cups.running()) GTEST_SKIP() << cups.why_not();
  VirtualDisplay display(root);
  ASSERT_FALSE(display.display().empty());
  WebDriver driver({{"DISPLAY", display.display()},
                    {"HOME", (root / "home").string()},
                    {"XDG_DATA_HOME", (root / "home" / "data").string()},
                    {"XDG_CACHE_HOME", (root / "home" / "cache").string()},
                    {"XDG_CONFIG_HOME", (root / "home" / "config").string()},
                    {"CVL_PRINT_TO_FILE", pdf.string()}},
                   root / "driver.log");
  ASSERT_TRUE(driver.ready()) << read_text_file(root / "driver.log");
  const fs::path program = executable_path().parent_path().parent_path() / "src" / "shell" / "corvella-manager";
  std::string failure;
  ASSERT_FALSE(driver.new_session(program.string(), {"--automation", "--mode=kiosk"}, &failure).empty()) << failure;
  ASSERT_EQ(sign_in_demo_role(driver, "kiosk", 60s), "") << read_text_file(root / "driver.log");

  EXPECT_EQ(driver.execute_async(kOrderAndPrint, &failure), "") << failure;
  // A PDF with at least one page, written whole.
  EXPECT_TRUE(poll_until(30s, [&] {
    std::ifstream in(pdf, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.rfind("%PDF", 0) == 0 && text.find("%%EOF") != std::string::npos;
  })) << read_text_file(root / "driver.log");
  const auto created = standin.requests("/api/orders");
  EXPECT_FALSE(created.empty());
  driver.delete_session();
  if (const char* keep = std::getenv("CVL_KEEP_RECEIPT_PDF"); keep != nullptr && fs::exists(pdf))
    fs::copy_file(pdf, keep, fs::copy_options::overwrite_existing);
  if (!::testing::Test::HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace cvl
