#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "static/tree/street_statistics.h"

namespace quandrel {

class StructureTree;

/// How many vectors a tree needs and how large they are, from which the memory of its solve is estimated.
struct StructureStatistics {
  /// For one street.
  struct Counters {
    int Leaf = 0;  ///< Nodes where nobody acts.
    int IP = 0;    ///< The actions of all that player's decisions.
    int OOP = 0;

    std::string ToString() const;
    bool operator==(const Counters&) const = default;
  };

  PhaseContainer<Counters> Content;
  int TreeSize = 0;
  quandrel::StreetStatistics StreetStatistics;

  /// The bytes that must be available for a solve to start.
  uint64_t EstimateSize() const;

  /// The bytes that the user is told a solve needs, with a margin.
  uint64_t EstimateMemoryRequired() const;

  std::string ToStringMultilined(std::string_view indent = "") const;

  bool operator==(const StructureStatistics&) const = default;
  BOOST_DESCRIBE_CLASS(StructureStatistics, (), (Content, TreeSize, StreetStatistics), (), ())
};

/// With the street statistics of the tree's work.
StructureStatistics GetStatistics(const StructureTree& tree);

}  // namespace quandrel
