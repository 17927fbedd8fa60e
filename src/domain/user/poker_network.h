#pragma once

#include <optional>
#include <string>

#include "utilities/record.h"

namespace quandrel {

/// A poker network known to the service.
struct PokerNetworkDto {
  int Id = 0;
  std::optional<std::string> Name;
  std::optional<std::string> ShortName;

  bool operator==(const PokerNetworkDto&) const = default;
  BOOST_DESCRIBE_CLASS(PokerNetworkDto, (), (Id, Name, ShortName), (), ())
};

}  // namespace quandrel
