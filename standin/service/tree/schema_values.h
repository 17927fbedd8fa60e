#pragma once

#include "Proto/Domain.pb.h"
#include "utilities/owner.h"
#include "utilities/phase.h"

namespace quandrel {

/// The side of a pair message that belongs to the player, to be filled in.
template <class PairMessage>
auto& SideOf(PairMessage* pair, Owner player) {
  return *(player == Owner::IP ? pair->mutable_ip() : pair->mutable_oop());
}

// The schema numbers its enumerations as we do.
inline OwnerDto OwnerValue(Owner owner) { return static_cast<OwnerDto>(owner); }
inline PhaseDto PhaseValue(Phase phase) { return static_cast<PhaseDto>(phase); }

}  // namespace quandrel
