#include "common/json_reader.hpp"

#include <gtest/gtest.h>

namespace cvl {
namespace {

struct TypeCase {
  const char* value;
  std::string (*read)(const json&);
  const char* text;
};

template <class T>
std::string read_error(const json& v) {
  auto r = read_json<T>(v);
  return r ? "ok" : r.error();
}

TEST(JsonReader, NamesWhatItFoundAndWhatItExpected) {
  const TypeCase cases[] = {
      {"5", read_error<std::string>, "invalid type: integer `5`, expected a string"},
      {"-5", read_error<std::string>, "invalid type: integer `-5`, expected a string"},
      {"1.5", read_error<std::int64_t>, "invalid type: floating point `1.5`, expected i64"},
      {"2.0", read_error<std::int64_t>, "invalid type: floating point `2.0`, expected i64"},
      {"\"7\"", read_error<std::uint32_t>, "invalid type: string \"7\", expected u32"},
      {"null", read_error<std::string>, "invalid type: null, expected a string"},
      {"true", read_error<double>, "invalid type: boolean `true`, expected f64"},
      {"{}", read_error<bool>, "invalid type: map, expected a boolean"},
      {"[]", read_error<std::string>, "invalid type: sequence, expected a string"},
      {"-1", read_error<std::uint32_t>, "invalid value: integer `-1`, expected u32"},
      {"300", read_error<std::uint8_t>, "invalid value: integer `300`, expected u8"},
      {"{}", read_error<std::vector<int>>, "invalid type: map, expected a sequence"},
      {"[1,\"x\"]", read_error<std::vector<std::int32_t>>, "invalid type: string \"x\", expected i32"},
      {"3", read_error<double>, "ok"},
      {"null", read_error<std::optional<std::string>>, "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(json::parse(c.value)), c.text) << c.value;
}

TEST(JsonReader, ObjectFields) {
  auto v = json::parse(R"({"a":"x","n":null})");
  auto r = ObjectReader::open(v);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->required<std::string>("b").error(), "missing field `b`");
  EXPECT_EQ(*r->optional<std::string>("b", "dflt"), "dflt");
  EXPECT_EQ(r->optional<std::string>("n", "dflt").error(), "invalid type: null, expected a string");
  EXPECT_FALSE(r->maybe<std::string>("n")->has_value());
  EXPECT_EQ(**r->maybe<std::string>("a"), "x");
  EXPECT_EQ(ObjectReader::open(json::array(), "struct Order").error(), "invalid type: sequence, expected struct Order");
}

TEST(JsonReader, ParsesTextStrictly) {
  EXPECT_EQ(parse_json_text(R"({"id":"a","id":"b"})").error(), "duplicate field `id`");
  EXPECT_EQ(parse_json_text(R"({"x":{"k":1,"k":2}})").error(), "duplicate field `k`");
  EXPECT_TRUE(parse_json_text(R"({"x":{"k":1},"y":{"k":2}})"));
  EXPECT_TRUE(parse_json_text(R"({"id":"a","id":"b"})", false));
  EXPECT_FALSE(parse_json_text("{} x"));
  EXPECT_FALSE(parse_json_text(""));
  EXPECT_TRUE(parse_json_text("  [1, 2]\n"));
}

TEST(JsonReader, KeepsInsertionOrder) {
  json j = json::object();
  j["zeta"] = 1;
  j["alpha"] = 2;
  j["mid"] = 3;
  EXPECT_EQ(j.dump(), R"({"zeta":1,"alpha":2,"mid":3})");
}

}  // namespace
}  // namespace cvl
