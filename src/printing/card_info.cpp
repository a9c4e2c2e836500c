/*
 * Converts card details to and from a JSON object with the same four keys in both directions, so a
 * key renamed on one side must be renamed on the other.
 */
#include "printing/card_info.hpp"

namespace cvl::hardware {

json to_json(const CardInfo& card) {
  json j = json::object();
  j["card_number"] = card.card_number;
  j["card_type"] = card.card_type;
  j["expiry_date"] = card.expiry_date;
  j["holder_name"] = card.holder_name;
  return j;
}

Result<CardInfo> read_json_record(const json& value, CardInfo*) {
  CVL_TRY(f, FieldReader::open(value, "struct CardInfo"));
  CardInfo card;
  f.required("card_number", card.card_number);
  f.required("card_type", card.card_type);
  f.required("expiry_date", card.expiry_date);
  f.required("holder_name", card.holder_name);
  return f.finish(std::move(card));
}

}  // namespace cvl::hardware
