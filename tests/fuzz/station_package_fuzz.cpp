// The station package file: any bytes read from station_package.json.
#include "fuzz/fuzz_input.hpp"
#include "host/station_package.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto package = cvl::parse_station_package(cvl::fuzz::input_text(data, size));
  if (package) (void)cvl::to_json(*package).dump();
  return 0;
}
