#include "service/request.h"

#include "utilities/text/number_text.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

template <class T>
T Require(std::optional<T> value, const std::string& key, const char* fault) {
  if (!value) throw ArgumentException("The query value " + key + " " + fault);
  return *std::move(value);
}

}  // namespace

std::optional<std::string> Request::FindText(const std::string& key) const {
  const auto found = call_.Query.find(key);
  return found == call_.Query.end() ? std::nullopt : std::optional(found->second);
}

std::string Request::Text(const std::string& key) const { return Require(FindText(key), key, "is missing"); }

Guid Request::Id(const std::string& key) const { return Require(Guid::TryParse(Text(key)), key, "is not a GUID"); }

int Request::Integer(const std::string& key) const {
  return Require(ParseInteger<int>(Text(key)), key, "is not a whole number");
}

bool Request::Flag(const std::string& key) const {
  return Require(ParseBool(Text(key)), key, "is neither True nor False");
}

Json Request::JsonBody() const {
  std::optional<Json> body = Json::ParseNode(call_.Body);
  if (!body) throw ArgumentException("The request has no body");
  return *std::move(body);
}

}  // namespace quandrel
