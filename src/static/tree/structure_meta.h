#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "utilities/pair.h"
#include "utilities/phase.h"

namespace quandrel {

/// The kind of a node of the betting tree.
enum class StructureType {
  Zero,           ///< No node: the root's parent.
  Range,          ///< A decision: a player splits their range among the children.
  Draw,           ///< The next card is dealt. It belongs to the street that it closes.
  Confrontation,  ///< A showdown.
  Static,         ///< A fold.
  Stub,           ///< None of these. A tree that has one cannot be solved.
};
BOOST_DESCRIBE_ENUM(StructureType, Zero, Range, Draw, Confrontation, Static, Stub)

/// One node of the betting tree, as the internal API describes it.
struct StructureMeta {
  int Index = 0;              ///< Its position in the tree; the root has 0.
  std::vector<int> Children;  ///< In action order.
  quandrel::Phase Phase = quandrel::Phase::Flop;
  std::optional<quandrel::Owner> Owner;  ///< Who acts; only a decision has one.
  StructureType Type = StructureType::Zero;
  StructureType ParentType = StructureType::Zero;
  std::string Code;        ///< The node's key, unique in its tree.
  std::string ActionCode;  ///< The key of the action that leads here.
  Pair<double> Bets;
  std::optional<std::string> CreatedWith;  ///< The rule behind that action.

  bool IsRoot() const { return ParentType == StructureType::Zero; }

  /// Whether a street's betting starts here.
  bool IsSemiRoot() const { return IsRoot() || ParentType == StructureType::Draw; }

  bool IsLeaf() const { return Type == StructureType::Confrontation || Type == StructureType::Static; }

  /// Whether a street's betting ends here.
  bool IsSemiLeaf() const { return IsLeaf() || Type == StructureType::Draw; }

  /// Adds the index, the kind, the code and the children to `text`.
  ToStringHelper& Describe(ToStringHelper& text) const;

  std::string ToString() const;

  /// Equality and hash agree only among the nodes of one tree.
  bool operator==(const StructureMeta& other) const { return Code == other.Code; }
  friend size_t hash_value(const StructureMeta& meta) { return static_cast<size_t>(meta.Index); }

  BOOST_DESCRIBE_CLASS(StructureMeta, (),
                       (Index, Children, Phase, Owner, Type, ParentType, Code, ActionCode, Bets, CreatedWith), (), ())
};

}  // namespace quandrel
