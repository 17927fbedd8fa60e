#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/dto.h"

namespace quandrel {

/// The user's settings for a multi-table tournament. The library carries them without reading them.
struct MttSettingsDto {
  std::optional<int> Mode;
  std::optional<std::vector<double>> Distribution;
  std::optional<double> Chips;
  std::optional<int> Players;
  std::optional<double> Bounties;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const MttSettingsDto&) const = default;
  BOOST_DESCRIBE_CLASS(MttSettingsDto, (), (Mode, Distribution, Chips, Players, Bounties), (), ())
};

}  // namespace quandrel
