// A swiped card: what the card reader answers, and the optional `card_info`
// of a receipt request. `to_json` writes its keys in field order; the reader
// takes the form the page sends back ("missing field `card_number`", ...).
#pragma once

#include <string>

#include "common/json.hpp"
#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace cvl::hardware {

struct CardInfo {
  std::string card_number;  // "****" and the last four characters
  std::string card_type;
  std::string expiry_date;  // "MM/YY"
  std::string holder_name;
};

json to_json(const CardInfo& card);
Result<CardInfo> read_json_record(const json& value, CardInfo*);

}  // namespace cvl::hardware
