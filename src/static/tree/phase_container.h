#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "utilities/phase.h"
#include "utilities/text/to_string.h"

namespace quandrel {

/// One value for each postflop street. To visit them with their phases, loop over `kPostflopPhases`.
template <class T>
struct PhaseContainer {
  std::array<T, kPostflopPhases.size()> Values{};

  T& operator[](Phase phase) { return Values[PostflopIndex(phase)]; }
  const T& operator[](Phase phase) const { return Values[PostflopIndex(phase)]; }

  std::string ToString() const {
    ToStringHelper text("");
    for (const Phase phase : kPostflopPhases) text.Add(std::pair<Phase, const T&>(phase, (*this)[phase]));
    return text.ToString();
  }

  bool operator==(const PhaseContainer&) const = default;
};

/// Calls `make(phase)` for the flop, the turn and the river, in that order.
template <class Make>
auto MakePhaseContainer(Make make) {
  return PhaseContainer<std::decay_t<decltype(make(Phase::Flop))>>{
      {{make(Phase::Flop), make(Phase::Turn), make(Phase::River)}}};
}

}  // namespace quandrel
