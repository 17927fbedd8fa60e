/*
 * Pins down the JSON layer that the DTOs share: what it writes, which loose spellings it accepts,
 * and how it reports a bad text. SampleDto gathers the member types under test, and Read turns a
 * text into one. Accepted texts are compared by writing the result again, refused ones by the
 * message of the failure.
 */
#include <cmath>

#include <boost/container_hash/hash.hpp>

#include "domain/json/dto.h"
#include "domain/task/rake.h"
#include "support/throws.h"
#include "utilities/pair.h"

namespace quandrel {
namespace {

struct SampleDto {
  int StatusCode = 0;
  std::optional<std::string> IPRange;
  std::optional<double> EV;
  std::optional<bool> Flag;
  std::optional<Guid> Id;
  std::optional<DateTime> When;
  std::optional<Pair<double>> Stacks;
  std::optional<std::vector<double>> Numbers;
  std::optional<std::vector<std::optional<std::string>>> Texts;
  std::optional<JsonMap<std::optional<RakeDto>>> Rakes;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SampleDto&) const = default;
  // A new member has to be added to this list as well, since Boost.Describe exposes just the
  // members named here.
  BOOST_DESCRIBE_CLASS(SampleDto, (), (StatusCode, IPRange, EV, Flag, Id, When, Stacks, Numbers, Texts, Rakes), (), ())
};

// An empty text reads as nullopt, so value() would throw on it; that case calls FromJsonText
// directly.
SampleDto Read(std::string_view text) { return FromJsonText<SampleDto>(text).value(); }

TEST(Json, RecordSurvivesReadingAndWriting) {
  const std::string text =
      R"({"statusCode":200,"ipRange":"é<\"\\\n\u001F","ev":1E-05,"flag":false,)"
      R"("id":"0f8fad5b-d9cb-469f-a165-70867728950e","when":"2024-02-29T10:00:00.25+02:00",)"
      R"("stacks":{"ip":1.5,"oop":"-Infinity"},"numbers":[],"texts":["a",null],"rakes":{"AKs":{"amount":0},"Qq":null}})";
  EXPECT_EQ(ToJsonText(Read(text)), text);
  EXPECT_EQ(Read(text), Read(text));
  EXPECT_EQ(boost::hash<SampleDto>()(Read(text)), boost::hash<SampleDto>()(Read(text)));
  EXPECT_EQ(ToStringSafe(std::vector{std::optional(Read(text))}), "{" + text + "}");
}

TEST(Json, ReadsLeniently) {
  // A number read into a string keeps its digits, so 12.50 stays "12.50" and 18446744073709551615
  // loses nothing. Null becomes 0 for a plain number and inside a number list, and 1e400 overflows
  // to Infinity. Key clashes inside an unknown member do no harm.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"STATUSCODE":" -12 ","unknown":{"a":1,"A":2},})", R"({"statusCode":-12})"},
      {R"({"statusCode":null,"ipRange":12.50})", R"({"statusCode":0,"ipRange":"12.50"})"},
      {R"({"ipRange":18446744073709551615})", R"({"statusCode":0,"ipRange":"18446744073709551615"})"},
      {R"({"\u0069pRange":"a\u00e9b","ev":-1.25e+2})", R"({"statusCode":0,"ipRange":"aéb","ev":-125})"},
      {R"({"ipRange":false,"ev":"1,234.5"})", R"({"statusCode":0,"ipRange":"False","ev":1234.5})"},
      {R"({"numbers":[null,"NaN",-0.10,1e400,]})", R"({"statusCode":0,"numbers":[0,"NaN",-0.1,"Infinity"]})"},
  };
  for (const auto& [text, written] : cases) EXPECT_EQ(ToJsonText(Read(text)), written);
  EXPECT_EQ(FromJsonText<SampleDto>(""), std::nullopt);
}

TEST(Json, RefusesMalformedAndIllTypedTexts) {
  // Keys match regardless of case, so "ev" and "EV" clash. The leniency has limits: a boolean may
  // be read into a string, but the string "true" is no boolean, and 2147483648 is one past the
  // int32 range.
  const std::pair<std::string, std::string> cases[] = {
      {"null", "Could not deserialize, root node is null"},
      {"{", "Invalid JSON"},
      {"{} x", "Invalid JSON"},
      {"{/* no */}", "Invalid JSON"},
      {R"({"a":)" + std::string(64, '[') + std::string(64, ']') + "}", "too deep"},
      {"[]", "must be an object"},
      {R"({"ev":1,"EV":2})", "Duplicate key"},
      {R"({"statusCode":1.5})", "Could not parse int32 from 1.5"},
      {R"({"statusCode":2147483648})", "Could not parse int32 from 2147483648"},
      {R"({"ev":"abc"})", "Could not parse double from abc"},
      {R"({"ev":{}})", "must be a plain value"},
      {R"({"flag":"true"})", "Could not parse bool from true"},
      {R"({"id":"0f8fad5bd9cb469fa16570867728950e"})", "Could not parse GUID"},
      {R"({"when":"2023-02-29"})", "Could not parse date-time"},
      {R"({"numbers":1})", "must be an array"},
      {R"({"texts":[1]})", "Could not parse string from 1"},
  };
  for (const auto& row : cases) EXPECT_THAT([&] { Read(row.first); }, FailsWith(row.second)) << row.first;
  // The outer object counts as a level, so 63 arrays inside it reach the limit of 64, and the 64
  // arrays above exceed it.
  EXPECT_NO_THROW(Read(R"({"a":)" + std::string(63, '[') + std::string(63, ']') + "}"));
}

TEST(Json, FailureNamesTheMemberAndCarriesTheWholeText) {
  const std::string text = R"({"stacks":{"oop":"x"}})";
  try {
    Read(text);
    FAIL();
  } catch (const Failure& failure) {
    // The member is given as a path from the root, next to the complete input rather than the
    // fragment that failed.
    EXPECT_EQ(failure.Data(), (Failure::Entries{{"Member", "stacks.oop"}, {"Json", text}}));
  }
}

TEST(Json, KeysAreCamelCase) {
  // A leading run of capitals is lowered up to the one that starts the next word: OOPRange gives
  // oopRange and ABc gives aBc. Capitals further on stay, as in handID.
  const std::pair<std::string, std::string> cases[] = {{"HandID", "handID"}, {"OOPRange", "oopRange"}, {"IP", "ip"},
                                                       {"ABc", "aBc"},       {"P2Value", "p2Value"},   {"Id", "id"}};
  for (const auto& [name, key] : cases) EXPECT_EQ(CamelCase(name), key);
}

TEST(Json, ATextIsMeasuredAsItIsWritten) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"Qs7s2s", R"("Qs7s2s")"},
      {R"({"flops":["Qs7s2s"]})", R"("{\"flops\":[\"Qs7s2s\"]}")"},
      {"plain é 😀", R"("plain é 😀")"},
      {"\"\\\n\r\t\b\f", R"("\"\\\n\r\t\b\f")"},
      {std::string("\0\x01\x1F\x7F", 4), R"("\u0000\u0001\u001F\u007F")"},
      {"caf\xE9\x01", "\"caf\uFFFD\\u0001\""},  // Bytes that are not UTF-8 are replaced first.
  };
  for (const auto& [text, written] : cases) {
    EXPECT_EQ(Json{text}.ToString(), written) << text;
    std::string appended = "<";
    // The text is added after what the string already holds, so the leading "<" must survive.
    AppendJsonText(appended, text);
    EXPECT_EQ(appended, "<" + written) << text;
    // The count is in bytes and includes the quotes and escapes. The four control characters take
    // 6 bytes each, which makes 26 with the quotes, and a replaced byte grows to the three bytes
    // of U+FFFD.
    EXPECT_EQ(JsonTextBytes(text), written.size()) << text;
  }
}

TEST(Json, IndentsOnRequest) {
  EXPECT_EQ(Json::ParseNode(R"({"a":[1,{}]})")->ToString(true), "{\n  \"a\": [\n    1,\n    {}\n  ]\n}");
}

}  // namespace
}  // namespace quandrel
