#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {

/// A `Multilined` value made of functions. Given only one of the two, it derives the other.
class LambdaMultilined {
 public:
  using Text = std::function<std::string()>;
  using Lines = std::function<std::string(std::string_view indent)>;

  LambdaMultilined(Text to_string, Lines to_string_multilined)
      : text_(std::move(to_string)), lines_(std::move(to_string_multilined)) {
    Preconditions::IsTrue(text_ || lines_, "value is null: toString");
  }

  std::string ToString() const { return text_ ? text_() : lines_(""); }
  std::string ToStringMultilined(std::string_view indent) const {
    return lines_ ? lines_(indent) : ToStringLine(text_(), indent);
  }

 private:
  Text text_;
  Lines lines_;
};

}  // namespace quandrel
