/*
 * Describes a tournament as one record that nests smaller ones for the buy-in, the type and the
 * payouts. The top record's members are optional, so a value that was not given stays distinct
 * from a zero.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utilities/record.h"

namespace quandrel {

// The amounts are stored independently: nothing here derives the total from the parts or checks
// that they agree.
struct BuyInDto {
  double TotalBuyin = 0;
  double KoPart = 0;
  double Fee = 0;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const BuyInDto&) const = default;
  BOOST_DESCRIBE_CLASS(BuyInDto, (), (TotalBuyin, KoPart, Fee), (), ())
};

struct TourneyTypeDto {
  std::optional<std::string> Description;
  int Id = 0;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const TourneyTypeDto&) const = default;
  BOOST_DESCRIBE_CLASS(TourneyTypeDto, (), (Description, Id), (), ())
};

// Has no PrintsAsJson flag, unlike the other records here, so generic code that looks for the flag
// finds none.
struct PayoutStructureDto {
  std::optional<std::vector<double>> Payouts;

  bool operator==(const PayoutStructureDto&) const = default;
  BOOST_DESCRIBE_CLASS(PayoutStructureDto, (), (Payouts), (), ())
};

/// The tournament that a parsed hand was played in.
struct TourneyInfoDto {
  std::optional<int64_t> Id;
  std::optional<BuyInDto> BuyIn;
  std::optional<TourneyTypeDto> Type;
  std::optional<std::string> Server;
  std::optional<int> StartChips;
  std::optional<int> Participants;
  std::optional<PayoutStructureDto> PayoutStructure;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const TourneyInfoDto&) const = default;
  BOOST_DESCRIBE_CLASS(TourneyInfoDto, (), (Id, BuyIn, Type, Server, StartChips, Participants, PayoutStructure), (), ())
};

}  // namespace quandrel
