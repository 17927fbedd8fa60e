#pragma once

#include <string>

#include "domain/json/dto.h"
#include "domain/settings/settings.h"
#include "domain/task/dto_mapping.h"

namespace quandrel {

/// A pot of 100 with 1000 behind. `members` are further members of the JSON object, and replace those of their name.
inline SolverTask TaskWith(const std::string& members) {
  Json::Object task = Json::ParseNode("{" + members + "}")->AsObject();
  const auto defaults = Json::ParseNode(
      R"({"flop": "9s7d4c", "stacks": 1040, "preflopBet": 40, "deadPot": 20, "ipRange": "KK", "oopRange": "AA"})");
  for (const auto& member : defaults->AsObject()) {
    const bool has_own_stacks = member.first == "stacks" && !FindMember(task, "stacksArray").IsNull();
    if (FindMember(task, member.first).IsNull() && !has_own_stacks) task.push_back(member);
  }
  return ToSolverTask(FromJson<SolverTaskDto>({task}));
}

}  // namespace quandrel
