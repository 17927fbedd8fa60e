#pragma once

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/dto.h"
#include "domain/task/dto_mapping.h"
#include "source_folder.h"

// Spots with answers from an independent calculation. To use them, link `quandrel_spots`.
namespace quandrel {

struct Spot {
  struct Answers {
    int DecisionNodes = 0;  ///< Those with a single action included.
    int Leaves = 0;         ///< Folds and showdowns. A called all-in is one leaf.
    int OopPockets = 0;
    int IpPockets = 0;
    double OopEv = 0;  ///< In chips.
    double IpEv = 0;
    double OopEquity = 0;  ///< The share of the pot when the hand is checked down, exact to 1e-5.

    BOOST_DESCRIBE_CLASS(Answers, (), (DecisionNodes, Leaves, OopPockets, IpPockets, OopEv, IpEv, OopEquity), (), ())
  };

  std::string Name;
  Json Key;  ///< Ready for `Calculate`.
  Answers Expected;

  SolverTask Task() const { return ToSolverTask(FromJson<SolverTaskDto>(FindMember(Key.AsObject(), "task"))); }

  friend void PrintTo(const Spot& spot, std::ostream* out) { *out << spot.Name; }
  BOOST_DESCRIBE_CLASS(Spot, (), (Name, Key, Expected), (), ())
};

/// `path` starts at the project's root.
inline std::vector<Spot> LoadSpots(const std::string& path) {
  std::ifstream file(QUANDREL_SOURCE_FOLDER "/" + path);
  if (!file) throw ArgumentException("Cannot read " + path);
  return FromJsonText<std::vector<Spot>>(std::string(std::istreambuf_iterator<char>(file), {})).value();
}

/// Small spots. A solve to the key's target lands within 0.05 % of the pot of their EVs.
inline std::vector<Spot> ReferenceSpots() { return LoadSpots("tests/data/reference_spots.json"); }

/// Spots of everyday size. A solve to the key's target lands within 0.2 % of the pot of their EVs.
inline std::vector<Spot> BenchmarkSpots() { return LoadSpots("bench/spots.json"); }

inline Spot ReferenceSpot(std::string_view name) {
  for (const Spot& spot : ReferenceSpots()) {
    if (spot.Name == name) return spot;
  }
  throw ArgumentException("There is no spot " + std::string(name));
}

}  // namespace quandrel
