/*
 * Joins a base address, an operation and its values into one URL, escaping all but the base
 * address, which is taken as it stands.
 */
#include "remote/http/query.h"

#include <fmt/format.h>

#include "utilities/text/strings.h"

namespace quandrel {
namespace {

std::string Encode(std::string_view text) {
  constexpr std::string_view kKeptMarks = "-_.!*()";
  std::string encoded;
  for (const char c : text) {
    if (IsDigit(c) || IsLower(ToLower(c)) || kKeptMarks.find(c) != kKeptMarks.npos) {
      encoded += c;
    } else if (c == ' ') {
      encoded += '+';
    } else {
      // The cast gives bytes past 7F their value from 128 to 255: "é" in UTF-8 becomes "%c3%a9".
      encoded += fmt::format("%{:02x}", static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

}  // namespace

std::string BuildUrl(std::string_view base_address, std::string_view operation, const Query& query) {
  std::vector<std::string> pairs;
  for (const auto& [name, texts] : query) {
    for (const std::string& text : texts) pairs.push_back(Encode(name) + '=' + Encode(text));
  }
  return fmt::format("{}/{}?{}", base_address, Encode(operation), fmt::join(pairs, "&"));
}

}  // namespace quandrel
