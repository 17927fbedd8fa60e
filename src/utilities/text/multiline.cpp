#include "utilities/text/multiline.h"

namespace quandrel {

void LineFiller::AddItem(std::string_view item) {
  constexpr size_t kLineWidth = 80;
  constexpr size_t kShortItem = 10;
  if (column_ > kLineWidth) EndLine();
  if (column_ == 0) {
    text_ += indent_;
  } else {
    const std::string_view separator = item.size() > kShortItem ? ", " : ",";
    text_ += separator;
    column_ += separator.size();
  }
  text_ += item;
  column_ += item.size();
}

void LineFiller::AddBlock(std::string_view block) {
  EndLine();
  text_ += block;
}

void LineFiller::EndLine() {
  if (std::exchange(column_, 0) > 0) text_ += '\n';
}

std::string MultilineHelper::MemberIndent(std::string_view indent) const {
  return std::string(indent_).append(indent).append("  ");
}

MultilineHelper& MultilineHelper::AppendBlock(std::string block, std::string_view name, std::string_view indent) {
  if (!name.empty()) block.insert(MemberIndent(indent).size(), std::string(name) + ": ");
  text_ += block;
  return *this;
}

}  // namespace quandrel
