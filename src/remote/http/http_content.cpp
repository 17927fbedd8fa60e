/*
 * Makes the bodies of requests and turns those of replies into UTF-8 text. On the way out, a
 * string is repaired, split into UTF-16 units and escaped unit by unit, while finished JSON and
 * raw bytes just get their type. On the way in, the type's charset decides whether iconv has to
 * convert the bytes.
 */
#include "remote/http/http_content.h"

#include <iconv.h>

#include <memory>
#include <utility>

#include <fmt/core.h>
#include <utf8.h>

#include "utilities/failure.h"
#include "utilities/text/strings.h"

namespace quandrel {
namespace {

constexpr std::string_view kUtf8 = "utf-8";

void AppendEscaped(std::string& json, char16_t unit) {
  constexpr std::u16string_view kWithShortEscape = u"\b\t\n\f\r\\";
  constexpr std::string_view kShortEscapes = "btnfr\\";
  constexpr std::u16string_view kHtmlSensitive = u"\"&'+<>`";

  // Both short lists run in step: a tab is found at 1 and takes the "t" at 1.
  if (const size_t index = kWithShortEscape.find(unit); index != kWithShortEscape.npos) {
    json += {'\\', kShortEscapes[index]};
  } else if (unit < ' ' || unit > '~' || kHtmlSensitive.find(unit) != kHtmlSensitive.npos) {
    json += fmt::format("\\u{:04X}", static_cast<int>(unit));
  } else {
    json += static_cast<char>(unit);
  }
}

std::string CharsetOf(std::string_view content_type) {
  constexpr std::string_view kKey = "charset=";
  for (const std::string_view parameter : Split(content_type, ";")) {
    std::string text = ToLower(Trim(parameter));
    std::erase(text, '"');
    // An empty "charset=" is passed over and leaves the default.
    if (text.starts_with(kKey) && text != kKey) return text.substr(kKey.size());
  }
  return std::string(kUtf8);
}

std::string ConvertToUtf8(std::string bytes, const std::string& charset) {
  const iconv_t converter = iconv_open(kUtf8.data(), charset.c_str());
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open reports a failure so.
  if (converter == reinterpret_cast<iconv_t>(-1)) throw InvalidOperationException("Unknown charset " + charset);
  const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, iconv_close);

  std::string text(4 * bytes.size(), '\0');  // No character takes more than four bytes.
  char* input = bytes.data();
  char* output = text.data();
  size_t unread = bytes.size();
  size_t unused = text.size();
  iconv(converter, &input, &unread, &output, &unused);
  // iconv stops at input that it cannot convert, a cut-off last character included, so unread
  // bytes reveal the failure.
  if (unread != 0) throw InvalidOperationException("The content is not valid " + charset);
  text.resize(text.size() - unused);
  return text;
}

}  // namespace

HttpContent JsonContent(std::string json) { return {"application/json", std::move(json)}; }

HttpContent JsonStringContent(std::string_view text) {
  std::string json = "\"";
  for (const char16_t unit : utf8::utf8to16(utf8::replace_invalid(text))) AppendEscaped(json, unit);
  return JsonContent(std::move(json) + '"');
}

HttpContent BinaryContent(std::string bytes) { return {"application/octet-stream", std::move(bytes)}; }

std::string ReadAsText(HttpContent content) {
  const std::string charset = CharsetOf(content.Type);
  std::string text = charset == kUtf8 ? std::move(content.Bytes) : ConvertToUtf8(std::move(content.Bytes), charset);
  // Done after the conversion, when a mark that is still there has its UTF-8 form.
  text.erase(0, text.size() - WithoutByteOrderMark(text).size());
  return text;
}

}  // namespace quandrel
