#pragma once

#include <string>
#include <typeinfo>

namespace quandrel {

/// The type's name without its scopes and template arguments: "Pair" for `quandrel::Pair<int>`.
std::string GetShortTypeName(const std::type_info& type);

}  // namespace quandrel
