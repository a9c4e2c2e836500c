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
  CVL_TRY(r, ObjectReader::open(value, "struct CardInfo"));
  CardInfo card;
  CVL_TRY(card_number, r.required<std::string>("card_number"));
  CVL_TRY(card_type, r.required<std::string>("card_type"));
  CVL_TRY(expiry_date, r.required<std::string>("expiry_date"));
  CVL_TRY(holder_name, r.required<std::string>("holder_name"));
  card.card_number = std::move(card_number);
  card.card_type = std::move(card_type);
  card.expiry_date = std::move(expiry_date);
  card.holder_name = std::move(holder_name);
  return card;
}

}  // namespace cvl::hardware
