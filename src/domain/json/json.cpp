#include "domain/json/json.h"

#include <algorithm>

#include <utf8.h>

#include "utilities/text/strings.h"

namespace quandrel {
namespace {

// Defines a node's destructor before anything below uses the pair of an object's member. Clang, which weighs that
// pair's constructors as soon as it meets the pair, would otherwise need the destructor while the pair is incomplete.
[[maybe_unused]] void DefineNodeDestructor() { const Json node; }

constexpr std::string_view kEscaped = "\"\\\n\r\t\b\f", kEscapes = "\"\\nrtbf";
constexpr size_t kUnicodeEscapeBytes = 6;  // \u007F

bool IsPlain(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 0x20 && code != 0x7F && c != '"' && c != '\\';
}

/// What a text takes written, and whether it is ASCII, which is valid UTF-8.
struct Measure {
  size_t Bytes = 2;
  bool IsAscii = true;
};

Measure MeasureText(std::string_view text) {
  Measure measure;
  for (const char c : text) {
    measure.Bytes += IsPlain(c) ? 1 : kEscaped.find(c) != std::string_view::npos ? 2 : kUnicodeEscapeBytes;
    measure.IsAscii &= (c & 0x80) == 0;
  }
  return measure;
}

/// `text` is valid UTF-8, and takes `bytes` written. Written in place: a listing's texts hold many quotes, which a run
/// at a time would copy in pieces.
void AppendValidText(std::string& out, std::string_view text, size_t bytes) {
  if (bytes == text.size() + 2) {
    out.append(1, '"').append(text) += '"';
    return;
  }
  const size_t start = out.size();
  out.resize(start + bytes);
  char* to = out.data() + start;
  *to++ = '"';
  for (const char c : text) {
    if (IsPlain(c)) {
      *to++ = c;
    } else if (const size_t at = kEscaped.find(c); at != std::string_view::npos) {
      *to++ = '\\';
      *to++ = kEscapes[at];
    } else {
      // Only control characters are left, all below U+0080.
      constexpr std::string_view kHex = "0123456789ABCDEF";
      const auto code = static_cast<unsigned char>(c);
      to = std::ranges::copy(std::string_view("\\u00"), to).out;
      *to++ = kHex[code >> 4];
      *to++ = kHex[code & 0xF];
    }
  }
  *to = '"';
}

class Writer {
 public:
  explicit Writer(bool indented) : indented_(indented) {}

  void Write(const Json& node) {
    std::visit([this](const auto& value) { WriteValue(value); }, node.Value);
  }

  std::string TakeText() { return std::move(text_); }

 private:
  void WriteValue(std::monostate) { text_ += "null"; }
  void WriteValue(bool value) { text_ += value ? "true" : "false"; }
  void WriteValue(const Json::Number& number) { text_ += number.Text; }
  void WriteValue(const Json::Array& array) { WriteItems('[', array, ']'); }
  void WriteValue(const Json::Object& object) { WriteItems('{', object, '}'); }

  void WriteValue(const std::string& value) { AppendJsonText(text_, value); }

  void Write(const Json::Object::value_type& member) {
    WriteValue(member.first);
    text_ += indented_ ? ": " : ":";
    Write(member.second);
  }

  template <class Items>
  void WriteItems(char open, const Items& items, char close) {
    if (++depth_ > Json::kMaxDepth) throw JsonException("The JSON value nests too deeply");
    text_ += open;
    for (const auto& item : items) {
      if (&item != items.data()) text_ += ',';
      BreakLine();
      Write(item);
    }
    --depth_;
    if (!items.empty()) BreakLine();
    text_ += close;
  }

  void BreakLine() {
    if (indented_) text_.append("\n").append(2 * static_cast<size_t>(depth_), ' ');
  }

  bool indented_;
  int depth_ = 0;
  std::string text_;
};

void RefuseDuplicateKeys(const Json::Object& object) {
  std::vector<std::string> keys;
  keys.reserve(object.size());
  for (const auto& [key, value] : object) keys.push_back(ToLower(key));
  std::ranges::sort(keys);
  if (const auto twin = std::ranges::adjacent_find(keys); twin != keys.end()) {
    throw ArgumentException("Duplicate key in a JSON object: " + *twin);
  }
}

}  // namespace

const Json::Array& Json::AsArray() const {
  if (const auto* array = std::get_if<Array>(&Value)) return *array;
  throw InvalidOperationException("The JSON node must be an array");
}

const Json::Object& Json::AsObject() const {
  const auto* object = std::get_if<Object>(&Value);
  if (!object) throw InvalidOperationException("The JSON node must be an object");
  RefuseDuplicateKeys(*object);
  return *object;
}

std::string Json::ToString(bool indented) const {
  Writer writer(indented);
  writer.Write(*this);
  return writer.TakeText();
}

const Json& FindMember(const Json::Object& object, std::string_view key) {
  // Never destroyed: background flows still read JSON while the host's process exits.
  static const Json& null = *new Json;
  for (const auto& [name, value] : object) {
    if (EqualsIgnoreCase(name, key)) return value;
  }
  return null;
}

// One stray byte, from a query or a file name, would make the whole document unreadable.
void AppendJsonText(std::string& out, std::string_view text) {
  const Measure measure = MeasureText(text);
  if (measure.IsAscii || utf8::is_valid(text)) {
    AppendValidText(out, text, measure.Bytes);
  } else {
    const std::string valid = utf8::replace_invalid(std::string(text));
    AppendValidText(out, valid, MeasureText(valid).Bytes);
  }
}

size_t JsonTextBytes(std::string_view text) {
  const Measure measure = MeasureText(text);
  return measure.IsAscii || utf8::is_valid(text) ? measure.Bytes
                                                 : MeasureText(utf8::replace_invalid(std::string(text))).Bytes;
}

std::string QuotedText(std::string_view text) {
  std::string quoted;
  AppendJsonText(quoted, text);
  return quoted;
}

}  // namespace quandrel
