#pragma once

#include "domain/task/solver_task.h"
#include "domain/task/solver_task_dto.h"

// Between the task's JSON records and its model. A null inside a list is a failure; nothing else is validated here.
namespace quandrel {

enum class TaskConversion {
  Strict,  ///< Missing stacks or a missing preflop bet are a failure.
  Sample,  ///< Missing members take sample values.
};

SolverTask ToSolverTask(const SolverTaskDto& dto, TaskConversion conversion = TaskConversion::Strict);
SolverTaskDto ToSolverTaskDto(const SolverTask& task);

/// An unknown player, state or phase means "any". The actions must be present.
RaiseRule ToRaiseRule(const RaiseRuleDto& dto);
RaiseRuleDto ToRaiseRuleDto(const RaiseRule& rule);

/// An absent or unknown operation means `Add`.
TreeModification ToTreeModification(const TreeModificationDto& dto);
TreeModificationDto ToTreeModificationDto(const TreeModification& modification);

}  // namespace quandrel
