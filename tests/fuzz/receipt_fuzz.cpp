// A receipt request as the page sends it, read and rendered to ESC/POS.
#include "common/json_reader.hpp"
#include "fuzz/fuzz_input.hpp"
#include "printing/receipt_renderer.hpp"
#include "printing/receipt_request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = cvl::parse_json_text(cvl::fuzz::input_text(data, size), /*refuse_duplicates=*/false);
  if (!parsed) return 0;
  auto receipt = cvl::read_json<cvl::OrderReceipt>(*parsed);
  if (!receipt) return 0;
  (void)cvl::render_receipt(*receipt);
  return 0;
}
