#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "static/showdown/confrontation_evs.h"
#include "static/tree/phase_container.h"
#include "utilities/pair.h"

// The programs that the internal API writes for a pass over a street. A slot is a position in a street's storage of
// per-pocket vectors; `Node` is an index of the betting tree. What is said of them here holds once `ValidatePrograms`
// has passed, as it has for the programs of every `CfrStatic`.
namespace quandrel {

/// Splits a player's reach among the children of each of their decisions on the street, parents first.
struct MultiplyBuilder {
  struct Operation {
    int Source = 0;
    std::vector<int> Targets;  ///< One per child.
    int Node = 0;
    uint8_t Offset = 0;  ///< This many leading targets hold the source's values already, and are only weighted.

    std::string ToString() const;
    bool operator==(const Operation&) const = default;
  };

  std::vector<Operation> Operations;

  bool operator==(const MultiplyBuilder&) const = default;
  BOOST_DESCRIBE_CLASS(MultiplyBuilder, (), (Operations), (), ())
};

/// Turns the opponent's reach at each leaf of the street, in slot `Source`, into the player's values, in `Target`.
struct EvaluateLeavesBuilder {
  struct BasicInstruction {
    int Source = 0;
    int Target = 0;
    float Ev = 0;

    bool operator==(const BasicInstruction&) const = default;
    BOOST_DESCRIBE_CLASS(BasicInstruction, (), (Source, Target, Ev), (), ())
  };

  /// For a showdown whose win and loss differ in size.
  struct ExtraInstruction {
    int Source = 0;
    int Target = 0;
    ConfrontationEvs Evs;

    bool operator==(const ExtraInstruction&) const = default;
    BOOST_DESCRIBE_CLASS(ExtraInstruction, (), (Source, Target, Evs), (), ())
  };

  /// The basic instructions, then the extra ones, are the street's leaves of one kind in index order.
  struct Operation {
    std::vector<BasicInstruction> InstructionsBasic;
    std::vector<ExtraInstruction> InstructionsExtra;  ///< Empty for folds.
    quandrel::Owner Owner = quandrel::Owner::IP;
    bool IsConfrontation = false;

    bool operator==(const Operation&) const = default;
    BOOST_DESCRIBE_CLASS(Operation, (), (InstructionsBasic, InstructionsExtra, Owner, IsConfrontation), (), ())
  };

  Operation ConfrontationOperation;
  Operation StaticOperation;

  bool operator==(const EvaluateLeavesBuilder&) const = default;
  BOOST_DESCRIBE_CLASS(EvaluateLeavesBuilder, (), (ConfrontationOperation, StaticOperation), (), ())
};

/// Folds a player's values at the children of every decision of the street into the decision, children first.
struct AddUpBuilder {
  struct Operation {
    std::vector<int> Sources;  ///< One per child. A negative one is a child without a value.
    int Target = 0;  ///< Usually the first source. Where it is not, a villain's first source is not added to it.
    int Node = 0;
    bool IsHero = false;  ///< The player acts here, so their strategy weighs the sources.

    bool operator==(const Operation&) const = default;
    BOOST_DESCRIBE_CLASS(Operation, (), (Sources, Target, Node, IsHero), (), ())
  };

  std::vector<Operation> Operations;

  bool operator==(const AddUpBuilder&) const = default;
  BOOST_DESCRIBE_CLASS(AddUpBuilder, (), (Operations), (), ())
};

/// Where one kind of vector lies for the nodes of a street. A set has a slot for each node of its kind, in index order.
struct StreetContainerMeta {
  quandrel::Phase Phase = quandrel::Phase::Flop;
  std::optional<quandrel::Owner> Owner;
  std::vector<int> StaticSet;
  std::vector<int> ConfrontationSet;
  std::vector<int> DrawSet;
  std::vector<int> RootSet;
  std::unordered_map<int, int> Storage;  ///< From every node of the street to its slot, the one that the programs use.

  /// One more than the largest slot of `Storage`, which it scans.
  int StorageSize() const;

  bool operator==(const StreetContainerMeta&) const = default;
};

/// The layout of a street's working vectors. On the river, reach and values share one block of the cumulative size.
struct StreetCalculatorStorageBuilder {
  Pair<StreetContainerMeta> CumulativeContainers;  ///< Each player's reach.
  StreetContainerMeta CounterfactualContainer;     ///< The hero's values.
  quandrel::Phase Phase = quandrel::Phase::Flop;

  /// Both scan their containers.
  int CumulativeSize() const;
  int CounterfactualSize() const { return CounterfactualContainer.StorageSize(); }

  bool operator==(const StreetCalculatorStorageBuilder&) const = default;
};

/// All that a pass needs for the streets of one phase.
struct StreetCalculatorBuilder {
  quandrel::Phase Phase = quandrel::Phase::Flop;
  StreetCalculatorStorageBuilder Storage;
  Pair<MultiplyBuilder> Multiply;
  Pair<EvaluateLeavesBuilder> EvaluateLeaves;
  Pair<AddUpBuilder> AddUp;

  std::string ToString() const;
  bool operator==(const StreetCalculatorBuilder&) const = default;
};

struct CfrCalculatorBuilder {
  PhaseContainer<StreetCalculatorBuilder> Builders;

  bool operator==(const CfrCalculatorBuilder&) const = default;
};

/// Per node, what is subtracted from the solver's own expected values to give the reported ones.
struct StructureEvs {
  Pair<std::vector<Pair<float>>> Shifts;

  float GetShift(int node, Owner owner) const { return Shifts[owner].at(node)[owner]; }
  float GetOpponentShift(int node, Owner owner) const { return Shifts[Opponent(owner)].at(node)[owner]; }

  bool operator==(const StructureEvs&) const = default;
  BOOST_DESCRIBE_CLASS(StructureEvs, (), (Shifts), (), ())
};

}  // namespace quandrel
