#pragma once

#include <optional>
#include <string>
#include <vector>

#include "domain/json/nullable_list.h"
#include "utilities/record.h"

namespace quandrel {

struct Json;

/// How far an automatic bet-sizing build has come.
struct AutoBuilderProgressDto {
  struct RecordDto {
    std::optional<std::string> Owner;  ///< "IP" or "OOP".
    std::optional<std::vector<std::string>> Bets;
    std::optional<double> Progress;

    /// Refuses a null among the bets.
    static RecordDto FromJson(const Json& node);

    static constexpr bool PrintsAsJson = true;
    bool operator==(const RecordDto&) const = default;
    BOOST_DESCRIBE_CLASS(RecordDto, (), (Owner, Bets, Progress), (), ())
  };

  NullableList<RecordDto> Records;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const AutoBuilderProgressDto&) const = default;
  BOOST_DESCRIBE_CLASS(AutoBuilderProgressDto, (), (Records), (), ())
};

}  // namespace quandrel
