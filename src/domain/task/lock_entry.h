#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cards/runouts.h"
#include "domain/json/nullable_list.h"
#include "domain/task/lock_entry_dto.h"

namespace quandrel {

/// The lock of one pocket.
struct PocketEntry {
  std::optional<std::vector<float>> Strategy;  ///< A frequency for each action of the node, in the node's order.
  std::optional<std::string> Type;

  std::string ToString() const;

  bool operator==(const PocketEntry&) const = default;
  BOOST_DESCRIBE_CLASS(PocketEntry, (), (Strategy, Type), (), ())
};

/// Fixes the strategy of some pockets at one node, on the runouts that pass a filter.
struct LockEntry {
  std::optional<std::string> NodeId;  ///< Absent for the root.
  quandrel::RunoutsFilter RunoutsFilter;
  std::optional<JsonMap<PocketEntry>> Pockets;  ///< By the pocket's text. Their order counts for equality.

  /// Both refuse a null in place of an entry or a pocket.
  static LockEntry FromDto(const LockEntryDto& dto);
  static std::vector<LockEntry> FromDtos(const NullableList<LockEntryDto>& dtos);

  LockEntryDto ToDto() const;

  /// Absent for no entries.
  static NullableList<LockEntryDto> ToDtos(const std::vector<LockEntry>& entries);

  /// Refuses, naming the lock, runouts that `RunoutsFilter::TryParseExact` does not read, that hold a card of `board`
  /// or that deal one card twice: each would lock other runouts than those asked for, or none. Only requests are held
  /// to it; a stored key goes on locking what it locked.
  static void ValidateRunouts(const NullableList<LockEntryDto>& dtos, CardsSet board);

  /// The code by which the locked node is looked up in a tree.
  std::string NodeKey() const { return NodeId.value_or("#"); }

  std::string ToString() const;

  bool operator==(const LockEntry&) const = default;
  BOOST_DESCRIBE_CLASS(LockEntry, (), (NodeId, RunoutsFilter, Pockets), (), ())
};

/// Carries a lock to another tree, where its node may have fewer actions or another order of them.
struct LockEntryMapping {
  LockEntry Entry;
  std::vector<std::string> Children;  ///< The node's action codes in the tree that the lock was made for.

  /// The lock for a node with these action codes. Fails for a code that is not among `Children`, and for a pocket
  /// without a frequency for it.
  LockEntry Apply(std::span<const std::string> target_children) const;

  std::string ToString() const;

  bool operator==(const LockEntryMapping&) const = default;
};

}  // namespace quandrel
