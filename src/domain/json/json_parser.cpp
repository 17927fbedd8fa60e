/*
 * Parses a text into a `Json` tree from the events of Boost's parser. Containers still being
 * filled wait on a stack, the innermost last, while the pieces of a key, text or number gather in
 * one token. A finished value goes into the innermost container, or becomes the root when none is
 * open.
 */
#include <boost/json/basic_parser_impl.hpp>

#include "domain/json/json.h"

namespace quandrel {
namespace {

/// Builds the nodes from the parser's events. Boost's own document would drop duplicate keys and respell numbers.
class NodeBuilder {
 public:
  using Error = boost::json::error_code;
  using Text = boost::json::string_view;

  // The parser reads these limits from its handler; at `SIZE_MAX` only the nesting depth is
  // restricted.
  static constexpr size_t max_object_size = SIZE_MAX, max_array_size = SIZE_MAX;
  static constexpr size_t max_key_size = SIZE_MAX, max_string_size = SIZE_MAX;

  Json TakeRoot() { return std::move(root_); }

  bool on_document_begin(Error&) { return true; }
  bool on_document_end(Error&) { return true; }
  bool on_comment_part(Text, Error&) { return true; }
  bool on_comment(Text, Error&) { return true; }

  bool on_array_begin(Error&) { return Open({Json::Array()}); }
  bool on_object_begin(Error&) { return Open({Json::Object()}); }
  bool on_array_end(size_t, Error&) { return Close(); }
  bool on_object_end(size_t, Error&) { return Close(); }

  bool on_key_part(Text part, size_t, Error&) { return Collect(part); }
  bool on_string_part(Text part, size_t, Error&) { return Collect(part); }
  bool on_number_part(Text part, Error&) { return Collect(part); }

  bool on_key(Text last, size_t, Error&) {
    // The null holds the place until `Add` overwrites it with the value. A repeated key is
    // appended again, and `AsObject` refuses it later.
    std::get<Json::Object>(open_.back().Value).emplace_back(Complete(last), Json());
    return true;
  }

  bool on_string(Text last, size_t, Error&) { return Add({Complete(last)}); }
  // The converted number is ignored and its text kept, so 1.50 stays "1.50".
  bool on_int64(int64_t, Text last, Error&) { return AddNumber(last); }
  bool on_uint64(uint64_t, Text last, Error&) { return AddNumber(last); }
  bool on_double(double, Text last, Error&) { return AddNumber(last); }
  bool on_bool(bool value, Error&) { return Add({value}); }
  bool on_null(Error&) { return Add({}); }

 private:
  bool Collect(Text part) {
    token_.append(part.data(), part.size());
    return true;
  }

  std::string Complete(Text last) {
    Collect(last);
    // Leaves the token empty, so that the next key or value starts afresh.
    return std::exchange(token_, {});
  }

  bool Open(Json container) {
    open_.push_back(std::move(container));
    return true;
  }

  bool Close() {
    // The container must leave the stack before `Add`, which then sees its parent. For {"a":[1]},
    // the closing bracket pops the array and stores it under "a".
    Json container = std::move(open_.back());
    open_.pop_back();
    return Add(std::move(container));
  }

  bool AddNumber(Text last) { return Add({Json::Number{Complete(last)}}); }

  bool Add(Json node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else if (auto* array = std::get_if<Json::Array>(&open_.back().Value)) {
      array->push_back(std::move(node));
    } else {
      // Relies on `on_key` having just appended the member that this value belongs to.
      std::get<Json::Object>(open_.back().Value).back().second = std::move(node);
    }
    return true;
  }

  Json root_;
  std::vector<Json> open_;
  std::string token_;
};

}  // namespace

std::optional<Json> Json::ParseNode(std::string_view text) {
  if (text.empty()) return std::nullopt;
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  options.allow_trailing_commas = true;

  boost::json::basic_parser<NodeBuilder> parser(options);
  NodeBuilder::Error error;
  // False says that no more input follows, so an unfinished document is an error.
  const size_t used = parser.write_some(false, text.data(), text.size(), error);
  // Parsing can stop after one complete document; for "{} x" the rest is reported as extra data.
  if (!error && used < text.size()) error = boost::json::error::extra_data;
  if (error) throw JsonException("Invalid JSON at byte " + std::to_string(used) + ": " + error.message());

  Json root = parser.handler().TakeRoot();
  if (root.IsNull()) throw JsonException("Could not deserialize, root node is null");
  return root;
}

}  // namespace quandrel
