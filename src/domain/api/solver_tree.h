#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/json/nullable_list.h"
#include "utilities/record.h"

namespace quandrel {

/// The betting tree of a task, as the internal API builds it.
struct SolverTreeDto {
  /// An action that leaves a node.
  struct ActionDto {
    std::optional<std::string> Player;
    double Bet = 0;
    bool IsAllin = false;
    std::optional<std::string> Type;

    static constexpr bool PrintsAsJson = true;
    bool operator==(const ActionDto&) const = default;
    BOOST_DESCRIBE_CLASS(ActionDto, (), (Player, Bet, IsAllin, Type), (), ())
  };

  struct NodeDto {
    int Index = 0;  ///< The node's position in the tree. It comes from outside: check it before indexing.
    double Pot = 0;
    double PotAligned = 0;
    std::optional<double> TemplateRaise;
    double AllinBet = 0;
    std::optional<std::string> NodeId;
    std::optional<std::string> ActionId;
    std::optional<std::string> CreatedBy;
    NullableList<ActionDto> Actions;
    int Parent = 0;  ///< The parent's `Index`.

    static constexpr bool PrintsAsJson = true;
    bool operator==(const NodeDto&) const = default;
    BOOST_DESCRIBE_CLASS(NodeDto, (),
                         (Index, Pot, PotAligned, TemplateRaise, AllinBet, NodeId, ActionId, CreatedBy, Actions,
                          Parent),
                         (), ())
  };

  NullableList<NodeDto> Nodes;
  std::optional<int> TreeSize;
  std::optional<uint64_t> MemoryRequired;  ///< In bytes.
  std::optional<std::string> ErrorCode;    ///< Of a tree that could not be built.

  /// For each of `Nodes` in order, `base` plus the shift at its `Index`. Absent nodes, a null node and an index
  /// outside `shifts` are guard failures.
  std::vector<double> ShiftsOfNodes(std::span<const float> shifts, float base) const;

  std::string ToStringMultilined(std::string_view indent = "") const;

  static constexpr bool PrintsAsJson = true;
  bool operator==(const SolverTreeDto&) const = default;
  BOOST_DESCRIBE_CLASS(SolverTreeDto, (), (Nodes, TreeSize, MemoryRequired, ErrorCode), (), ())
};

}  // namespace quandrel
