// The host's first managed state, under the argument key `state`: three maps
// keyed by text, made empty at start and only read afterwards, so readers on
// any thread need no lock. `get_kitchen_orders` reads the order map.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "store/order_records.hpp"

namespace cvl {

// The value type of the third map: four texts and one 64-bit number.
struct AppStateRecord {
  std::string first;
  std::string second;
  std::string third;
  std::string fourth;
  std::int64_t number = 0;
};

struct AppState {
  std::unordered_map<std::string, Product> product_map;
  std::unordered_map<std::string, Order> order_map;
  std::unordered_map<std::string, AppStateRecord> record_map;
};

}  // namespace cvl
