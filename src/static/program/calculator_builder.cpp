/*
 * Sizes a street's storage from the largest slot in use and renders builders as short text.
 */
#include "static/program/calculator_builder.h"

#include <algorithm>

namespace quandrel {

std::string MultiplyBuilder::Operation::ToString() const {
  ToStringHelper text("MultiplyBuilder");
  text.Add(Node).Add(std::to_string(Source) + "->" + ToStringEnumerable(Targets));
  if (Offset != 0) text.AddNamed("Offset", Offset);
  return text.ToString();
}

int StreetContainerMeta::StorageSize() const {
  // Starting at -1 gives an empty map size 0; slots 0, 2 and 5 give 6, gaps included.
  int largest = -1;
  for (const auto& [node, slot] : Storage) largest = std::max(largest, slot);
  return largest + 1;
}

int StreetCalculatorStorageBuilder::CumulativeSize() const {
  // Sized for the player who needs more: 7 and 9 slots give 9.
  return std::max(CumulativeContainers.IP.StorageSize(), CumulativeContainers.OOP.StorageSize());
}

std::string StreetCalculatorBuilder::ToString() const {
  return ToStringHelper("StreetCalculatorBuilder").Add(Phase).ToString();
}

}  // namespace quandrel
