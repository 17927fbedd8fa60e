#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cards/card.h"

namespace quandrel {

/// A cursor over the text of a runout or a runouts filter. No text and "#" are both empty.
class RunoutsReader {
 public:
  explicit RunoutsReader(std::optional<std::string_view> text);

  bool AtEnd() const { return position_ == text_.size(); }

  /// Whether "|" or a Unicode punctuation mark or separator is next.
  bool AtDelimiter() const;
  void SkipDelimiter();

  /// Takes a "?" if one is next.
  bool SkipWildcard();

  bool HasCardToken() const { return text_.size() - position_ >= 2; }

  /// Takes two characters, which must be there. None if they name no card.
  std::optional<Card> ReadCard();

 private:
  std::u16string text_;
  size_t position_ = 0;
};

}  // namespace quandrel
