/*
 * Prints the roots by name and skips absent ones, so empty roots show no members.
 */
#include "domain/task/roots.h"

#include "utilities/text/to_string.h"

namespace quandrel {

std::string Roots::ToString() const {
  ToStringHelper text("Roots");
  ForEachMember(*this, [&](std::string_view name, const auto& member) {
    if (member) text.AddNamed(name, member);
  });
  return text.ToString();
}

}  // namespace quandrel
