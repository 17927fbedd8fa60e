#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quandrel {

/// Picks as few bet amounts as it can while every amount that is used much lies close to a chosen one.
struct TreeSizeingChooser {
  struct Choice {
    std::vector<int> Indices;  ///< Ascending.
    float Score = 0;           ///< The weight left uncovered, plus the cost of the steps.
  };

  std::vector<float> Amounts;
  float Amount = 0;            ///< Added to two amounts before they are compared.
  std::vector<float> Weights;  ///< One for each amount.
  float Slope = 2;             ///< The ratio of two amounts at which one no longer covers the other at all.
  float StepCost = 0.05f;      ///< Of each chosen amount, as a multiple of the base.
  float SideBonus = 0;         ///< How much more the first and the last amount weigh.

  /// Empty, or one for each amount. Only a choice of the full count may leave out an important amount.
  std::vector<bool> Important;

  bool Verbose = false;  ///< Printed only; it changes no choice.

  /// The best choice of at most `count` amounts; among equals the smallest, then the earliest. Without a base, the sum
  /// of the weights serves. It tries every subset, so the count should be small.
  Choice Choose(int count, std::optional<float> base = std::nullopt) const;

  /// The indices of the `count` heaviest amounts, the heaviest first.
  std::vector<int> CreateSteps(int count) const;

  float TotalWeight() const;

  std::string ToString() const;

 private:
  float Cost(std::span<const int> chosen) const;
  bool HasAllImportant(std::span<const int> chosen) const;
};

}  // namespace quandrel
