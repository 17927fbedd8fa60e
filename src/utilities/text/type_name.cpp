#include "utilities/text/type_name.h"

#include <boost/core/demangle.hpp>

namespace quandrel {

std::string GetShortTypeName(const std::type_info& type) {
  std::string name;
  int depth = 0;
  for (const char c : boost::core::demangle(type.name())) {
    if (c == '<') ++depth;
    if (depth == 0) name += c;
    if (c == '>') --depth;
  }
  return name.substr(name.rfind(':') + 1);
}

}  // namespace quandrel
