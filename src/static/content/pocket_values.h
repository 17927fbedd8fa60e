#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cards/pocket.h"

// The answers about one node: one float for each pocket of a player, in the order of the street's pocket list. They
// own their values, so they stay good while the solver moves on.
namespace quandrel {

enum class ValueKind { Counterfactual, Cumulative, PocketWeights, Equities, Evs, EvsInternal, LocalRange };

/// "[2]{AhAs:0.5,KhKs:0}" with the title and the number form of the kind. Without labels, positions stand for them.
std::string PrintValues(ValueKind kind, std::span<const float> values, std::optional<std::span<const Pocket>> labels);

/// The kind and the length, without the values.
std::string DescribeValues(ValueKind kind, size_t size);

/// "{50%,<30%>,20%}", where `mark` is the position in angle brackets.
std::string FormatPercents(std::span<const float> values, std::optional<size_t> mark = std::nullopt);

template <ValueKind kKind>
struct PocketValues : std::vector<float> {
  using std::vector<float>::vector;
  explicit PocketValues(std::span<const float> values) : std::vector<float>(values.begin(), values.end()) {}

  std::string Print(std::optional<std::span<const Pocket>> labels) const { return PrintValues(kKind, *this, labels); }
  std::string ToString() const { return DescribeValues(kKind, size()); }
};

/// The player's payoffs, summed over the opponent's reach and the runouts to come.
using Counterfactual = PocketValues<ValueKind::Counterfactual>;

/// The player's reach: the weight in the range times the player's own action frequencies on the way to the node.
using Cumulative = PocketValues<ValueKind::Cumulative>;

using PocketWeights = PocketValues<ValueKind::PocketWeights>;
using Equities = PocketValues<ValueKind::Equities>;

/// Expected values as the calculator makes them, before the node's shift is taken off.
using EvsInternal = PocketValues<ValueKind::EvsInternal>;

/// Expected values as they are reported.
using Evs = PocketValues<ValueKind::Evs>;

/// How often each pocket takes one action.
using LocalRange = PocketValues<ValueKind::LocalRange>;

/// The strategy at a node: a `LocalRange` for each action, in child order.
struct LocalRanges {
  std::vector<LocalRange> Rows;
  bool IsLocked = false;

  std::string Print(std::span<const Pocket> labels) const;
};

}  // namespace quandrel
