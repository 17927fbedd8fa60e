/*
 * Flattens JSON settings files into a map from lower-case keys to texts and looks them up again. A
 * file is read whole, parsed, and walked recursively, and each value goes through `Set`, so files
 * added later override earlier ones key by key.
 */
#include "domain/settings/configuration.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <utility>

#include "domain/json/dto.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

/// No setting is a list, so arrays are passed over.
void AddMembers(Configuration& configuration, const Json& object, const std::string& prefix) {
  // With an empty prefix, {"Quandrel": {"StoragePath": "/x"}} recurses with "Quandrel:" and sets
  // "Quandrel:StoragePath" to "/x". A null is skipped, so it cannot erase a value from an earlier
  // file.
  for (const auto& [key, node] : object.AsObject()) {
    if (std::holds_alternative<Json::Object>(node.Value)) {
      AddMembers(configuration, node, prefix + key + ":");
    } else if (!node.IsNull() && !std::holds_alternative<Json::Array>(node.Value)) {
      configuration.Set(prefix + key, FromJson<std::string>(node));
    }
  }
}

[[noreturn]] void FailToRead(const std::filesystem::path& path) {
  // errno is read first, before another call can change it.
  const std::error_code error(errno, std::generic_category());
  throw std::filesystem::filesystem_error("Could not read", path, error);
}

}  // namespace

Configuration& Configuration::Set(std::string_view key, std::string value) {
  // `Find` lowers its key the same way; both must agree or lookups miss.
  values_[ToLower(key)] = std::move(value);
  return *this;
}

Configuration& Configuration::AddJsonFile(const std::filesystem::path& path) {
  const std::optional<std::string> text = ReadTextFileIfExists(path);
  if (!text) return *this;
  try {
    // An empty file is no more an object than a null is.
    AddMembers(*this, Json::ParseNode(*text).value_or(Json()), "");
  } catch (const Failure&) {
    // The parser's failure is nested inside, so the cause is kept along with the path.
    throw JsonException("Could not read the settings in " + path.string(), std::current_exception());
  }
  return *this;
}

std::optional<std::string> Configuration::Find(std::string_view key) const {
  const auto entry = values_.find(ToLower(key));
  return entry == values_.end() ? std::nullopt : std::optional(entry->second);
}

std::optional<std::string> ReadTextFileIfExists(const std::filesystem::path& path) {
  // A folder, or a path whose status cannot be read, also counts as no file.
  if (std::error_code ignored; !std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) FailToRead(path);

  std::string text;
  std::array<char, 4096> buffer;
  while (const size_t size = std::fread(buffer.data(), 1, buffer.size(), file.get())) text.append(buffer.data(), size);
  // fread returns 0 both at the end and on an error; only ferror tells a complete text from a
  // truncated one.
  if (std::ferror(file.get())) FailToRead(path);
  return std::string(WithoutByteOrderMark(text));
}

}  // namespace quandrel
