/*
 * Plain JSON records for locks, with each member optional so that gaps survive parsing;
 * `LockEntry` converts them and does the checking.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/json/dto.h"

namespace quandrel {

/// The JSON form of `PocketEntry`.
struct PocketEntryDto {
  // Kept in double precision so that the sum can be compared before and after narrowing.
  std::optional<std::vector<double>> Strategy;
  std::optional<std::string> Type;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const PocketEntryDto&) const = default;
  BOOST_DESCRIBE_CLASS(PocketEntryDto, (), (Strategy, Type), (), ())
};

/// The JSON form of `LockEntry`.
struct LockEntryDto {
  std::optional<std::string> NodeId;
  std::optional<std::string> Runouts;
  // A null pocket is kept here and refused by `LockEntry::FromDto`.
  std::optional<JsonMap<std::optional<PocketEntryDto>>> Pockets;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const LockEntryDto&) const = default;
  BOOST_DESCRIBE_CLASS(LockEntryDto, (), (NodeId, Runouts, Pockets), (), ())
};

}  // namespace quandrel
