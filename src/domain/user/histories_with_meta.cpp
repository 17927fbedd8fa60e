/*
 * Reduces a task to the prizes and the rake worth passing on: blank places and an empty rake stay
 * unset, and a task with neither yields none.
 */
#include "domain/user/histories_with_meta.h"

#include "domain/task/solver_task_dto.h"

namespace quandrel {

std::optional<PayoutsInfoDto> PayoutsInfoDto::FromTask(const std::optional<SolverTaskDto>& task) {
  if (!task) return std::nullopt;
  PayoutsInfoDto info;
  if (task->Payouts && task->Payouts->Places != "") info.Places = task->Payouts->Places;
  if (task->Rake && !task->Rake->IsEmpty()) info.Rake = task->Rake;
  if (!info.Places && !info.Rake) return std::nullopt;
  return info;
}

}  // namespace quandrel
