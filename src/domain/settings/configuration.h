#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quandrel {

/// Texts by key, such as "Quandrel:ThreadLimit". The letter case of keys is ignored, and a later value wins.
class Configuration {
 public:
  Configuration& Set(std::string_view key, std::string value);

  /// Adds the values of a JSON object; the keys of nested objects are joined with ":". A missing file adds nothing.
  Configuration& AddJsonFile(const std::filesystem::path& path);

  std::optional<std::string> Find(std::string_view key) const;

 private:
  std::map<std::string, std::string> values_;
};

/// The whole of a UTF-8 file, less its byte order mark. None when there is no such file; raises if it is unreadable.
std::optional<std::string> ReadTextFileIfExists(const std::filesystem::path& path);

}  // namespace quandrel
