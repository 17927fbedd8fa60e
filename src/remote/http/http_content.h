#pragma once

#include <string>
#include <string_view>

namespace quandrel {

/// The body of a request or of a reply.
struct HttpContent {
  std::string Type;  ///< The Content-Type header.
  std::string Bytes;

  bool operator==(const HttpContent&) const = default;
};

HttpContent JsonContent(std::string json);

/// The text as one JSON string in plain ASCII, with the characters that matter to HTML escaped too.
HttpContent JsonStringContent(std::string_view text);

HttpContent BinaryContent(std::string bytes);

/// The content as UTF-8 without a byte order mark, converted from the charset that its type names.
std::string ReadAsText(HttpContent content);

}  // namespace quandrel
