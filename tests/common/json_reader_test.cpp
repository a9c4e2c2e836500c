/*
 * Fixes the results and the exact error texts of the JSON layer, from parsing text to reading
 * typed values and records. Most tests are tables: a small helper turns a Result into a string,
 * "ok" or the error, which is compared with the expected text. Tests of the typed readers build
 * their input with json::parse, while parse_json_text is tested for its own rules on duplicates,
 * depth and number range. Sample and Thrower are records made for these tests, one read field by
 * field and one that lets library exceptions out.
 */
#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace cvl {
namespace {

// `read` is a plain function pointer, so read_error for different target types fits into one
// table.
struct TypeCase {
  const char* value;
  std::string (*read)(const json&);
  const char* text;
};

// Reports only whether the read worked: the value itself is dropped, so an "ok" row says nothing
// about what was read.
template <class T>
std::string read_error(const json& v) {
  auto r = read_json<T>(v);
  return r ? "ok" : r.error();
}

TEST(JsonReader, NamesWhatItFoundAndWhatItExpected) {
  // "invalid type" means the wrong kind of JSON value, "invalid value" an integer that does not
  // fit: 300 is an integer but exceeds the 255 of a u8. Reading is strict one way only, so 2.0 is
  // refused as an i64 while 3 is accepted as an f64. A bad element fails the whole sequence with
  // the element's own error.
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
  // The default stands in for a missing field only; a null that is present is an error here, while
  // maybe() takes it as no value.
  EXPECT_EQ(r->optional<std::string>("n", "dflt").error(), "invalid type: null, expected a string");
  EXPECT_FALSE(r->maybe<std::string>("n")->has_value());
  // Two stars: the first opens the Result, the second the optional inside it.
  EXPECT_EQ(**r->maybe<std::string>("a"), "x");
  EXPECT_EQ(ObjectReader::open(json::array(), "struct Order").error(), "invalid type: sequence, expected struct Order");
}

struct Sample {
  std::string name;
  std::optional<std::uint32_t> count;
  std::vector<std::string> tags;
  bool flag = false;
};

// CVL_TRY leaves at once when the value is not an object. After that the field calls return
// nothing to check: `f` keeps the first error, and finish gives either that error or the filled
// Sample. The order of the calls decides which error is seen: {"name":"a","count":-1} also lacks
// `flag`, but `count` is read earlier and is the one reported.
Result<Sample> read_sample(const json& value) {
  CVL_TRY(f, FieldReader::open(value, "struct Sample"));
  Sample s;
  f.required("name", s.name);
  f.maybe("count", s.count);
  f.optional("tags", s.tags, {"none"});
  f.required("flag", s.flag);
  return f.finish(std::move(s));
}

// Writes a record as name|count|tags|flag, with "-" for no count and a comma after each tag. An
// absent `tags` thus shows as "none," and an empty list as nothing, which keeps the two apart.
std::string sample_outcome(const std::string& text) {
  auto s = read_sample(json::parse(text));
  if (!s) return s.error();
  std::string tags;
  for (const auto& t : s->tags) tags += t + ",";
  return s->name + "|" + (s->count ? std::to_string(*s->count) : "-") + "|" + tags + "|" + (s->flag ? "1" : "0");
}

TEST(JsonReader, FieldReaderReadsARecordAndKeepsTheFirstError) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name":"a","flag":true})", "a|-|none,|1"},
      {R"({"name":"a","count":null,"tags":[],"flag":false})", "a|-||0"},
      {R"({"name":"a","count":3,"tags":["x","y"],"flag":true})", "a|3|x,y,|1"},
      {R"({"flag":true})", "missing field `name`"},
      {R"({"name":5,"flag":true})", "invalid type: integer `5`, expected a string"},
      {R"({"name":"a","flag":null})", "invalid type: null, expected a boolean"},
      // Null is not absence for a field with a default.
      {R"({"name":"a","tags":null,"flag":true})", "invalid type: null, expected a sequence"},
      // The first failing field is reported; later ones are not read.
      {R"({"name":"a","count":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"name":null,"count":"x"})", "invalid type: null, expected a string"},
      {"[]", "invalid type: sequence, expected struct Sample"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(sample_outcome(text), expected) << text;
}

TEST(JsonReader, ParsesTextStrictly) {
  EXPECT_EQ(parse_json_text(R"({"id":"a","id":"b"})").error(), "duplicate field `id`");
  // Repeats are looked for at inner levels too, but within one object: the next line has `k` in
  // two sibling objects and passes.
  EXPECT_EQ(parse_json_text(R"({"x":{"k":1,"k":2}})").error(), "duplicate field `k`");
  EXPECT_TRUE(parse_json_text(R"({"x":{"k":1},"y":{"k":2}})"));
  EXPECT_TRUE(parse_json_text(R"({"id":"a","id":"b"})", false));
  // Anything but white space after the value is refused, as is an empty text.
  EXPECT_FALSE(parse_json_text("{} x"));
  EXPECT_FALSE(parse_json_text(""));
  EXPECT_TRUE(parse_json_text("  [1, 2]\n"));
}

std::string parse_error_text(const std::string& text) {
  auto r = parse_json_text(text);
  return r ? "ok" : r.error();
}

// Puts all openings before all closings: nested(2, "[", "]") is "[[]]". An opening may be longer
// than one character, as the object cases need.
std::string nested(std::size_t depth, const std::string& open, const std::string& close) {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += open;
  for (std::size_t i = 0; i < depth; ++i) s += close;
  return s;
}

TEST(JsonReader, RefusesWhatNlohmannThrowsOnAsItsOwnErrors) {
  const std::pair<std::string, std::string> cases[] = {
      {"1e400", "number overflow parsing '1e400'"},
      {"-1e400", "number overflow parsing '-1e400'"},
      {"7e516", "number overflow parsing '7e516'"},
      {R"({"unread":1e400})", "number overflow parsing '1e400'"},
      {"[1,2,1e999]", "number overflow parsing '1e999'"},
      {"1e308", "ok"},
      {"{",
       "parse error at line 1, column 2: syntax error while parsing object key - unexpected end of input; "
       "expected string literal"},
      {nested(512, "[", "]"), "ok"},
      {nested(513, "[", "]"), "parse error at line 1, column 513: nesting depth exceeds 512"},
      {nested(512, "{\"a\":", "}").replace(512 * 5, 0, "1"), "ok"},
      {nested(513, "{\"a\":", "}").replace(513 * 5, 0, "1"),
       "parse error at line 1, column 2561: nesting depth exceeds 512"},
      {"\n\n" + nested(100000, "[", "]"), "parse error at line 3, column 513: nesting depth exceeds 512"},
      // Brackets inside strings are text, however many.
      {"[\"" + nested(600, "[", "]") + "\\\"{\"]", "ok"},
  };
  // Only the first 40 characters are printed, since one input is 200,000 brackets long.
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_error_text(text), expected) << text.substr(0, 40);
}

struct Thrower {};
// The unnamed pointer only selects this overload by its type. Nothing is caught here: at() throws
// when `name` is missing and get() when it is not a string, so the caller has to turn both into
// errors.
Result<Thrower> read_json_record(const json& value, Thrower*) {
  (void)value.at("name").get<std::string>();
  return Thrower{};
}

TEST(JsonReader, EveryKindOfNlohmannExceptionBecomesTheReadersText) {
  // One case for each of the library's exception classes: parse_error, out_of_range, type_error,
  // invalid_iterator and other_error. The expected texts leave out the bracketed "json.exception"
  // tag that what() puts in front.
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[] { json unfinished = json::parse("[1,"); },
       "parse error at line 1, column 4: syntax error while parsing value - unexpected end of input; expected '[', "
       "'{', or a literal"},
      {[] { (void)json::array().at(3); }, "array index 3 is out of range"},
      {[] { (void)json(5).at("x"); }, "cannot use at() with number"},
      {[] {
         // The iterator belongs to another array, which the library notices and refuses.
         json a = json::array({1});
         json b = json::array({2});
         a.erase(b.begin());
       },
       "iterator does not fit current value"},
      {[] { (void)json::object().patch(json::parse(R"([{"op":"test","path":"","value":1}])")); },
       R"(unsuccessful: {"op":"test","path":"","value":1})"},
  };
  for (const auto& [work, expected] : cases) {
    // If `work` did not throw, the guard would return ok and the next check would fail, so a case
    // cannot pass by doing nothing.
    Status read = read_guarded([&]() -> Status {
      work();
      return ok_status();
    });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), expected);
  }
  // A record's own reading is guarded the same way.
  EXPECT_EQ(read_json<Thrower>(json::parse(R"({"name":5})")).error(), "type must be string, but is number");
  // The exception comes from an element while the vector is being read, and its text arrives
  // without the element's position.
  EXPECT_EQ(read_json<std::vector<Thrower>>(json::parse(R"([{}])")).error(), "key 'name' not found");
}

// Objects of many keys are built through the index, small ones by scanning:
// both keep the text's order, and an allowed repeat keeps its first place
// with its last value, as nlohmann's own builder does.
TEST(JsonReader, ParsedObjectsKeepTheTextsOrderSmallOrLarge) {
  std::string many = "{";
  // The keys count down from k95000 to k1 while the values count up from 0, so the order of the
  // text differs from a sorted one. The line after it repeats the first key at the very end, as
  // far from its first place as possible.
  for (int i = 0; i < 95000; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(95000 - i) + "\":" + std::to_string(i);
  many += ",\"k95000\":\"last\"}";
  EXPECT_EQ(parse_error_text(many), "duplicate field `k95000`");
  auto loose = parse_json_text(many, /*refuse_duplicates=*/false);
  ASSERT_TRUE(loose);
  // The repeat adds no entry: k95000 stays in front with its new value "last", and k1, written at
  // i = 94999, keeps that number.
  ASSERT_EQ(loose->size(), 95000u);
  EXPECT_EQ(loose->begin().key(), "k95000");
  EXPECT_EQ(loose->front(), "last");
  EXPECT_EQ((*loose)["k1"], 94999);

  // The repeated k3 comes after nine other entries and must still land in third place.
  // 18446744073709551615 is the largest unsigned 64-bit number and has to come back digit for
  // digit, not as a rounded floating point value.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"z":1,"a":{"y":[1,{"b":2,"a":3}],"x":null},"m":true})",
       R"({"z":1,"a":{"y":[1,{"b":2,"a":3}],"x":null},"m":true})"},
      {R"({"a":1,"b":2,"a":3})", R"({"a":3,"b":2})"},
      {R"({"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k3":"again","k10":10})",
       R"({"k1":1,"k2":2,"k3":"again","k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10})"},
      {R"([{},[],"s",-1,18446744073709551615,1.5])", R"([{},[],"s",-1,18446744073709551615,1.5])"},
  };
  for (const auto& [text, expected] : cases) {
    auto parsed = parse_json_text(text, /*refuse_duplicates=*/false);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(parsed->dump(), expected);
  }
}

// Holds only while `json` is the library's ordered type; its default type sorts keys and would
// give alpha, mid, zeta.
TEST(JsonReader, KeepsInsertionOrder) {
  json j = json::object();
  j["zeta"] = 1;
  j["alpha"] = 2;
  j["mid"] = 3;
  EXPECT_EQ(j.dump(), R"({"zeta":1,"alpha":2,"mid":3})");
}

}  // namespace
}  // namespace cvl
