// A key as the host passes it to Calculate, read and validated up to the work and the target that a solve starts from.
#include "domain/settings/settings.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/compound_task_key_dto.h"
#include "static/work/solver_clarification.h"
#include "static/work/solver_work.h"
#include "support/fuzz_input.h"
#include "utilities/concurrency/qd_task.h"

using namespace quandrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto runner = std::make_shared<QdTask>(ThreadLimit{1});
  AllowingRefusal([&] {
    const std::optional<CompoundTaskKeyDto> dto = FromJsonText<CompoundTaskKeyDto>(AsText(data, size));
    if (!dto) return;
    dto->Validate();
    const CompoundTaskKey key = CompoundTaskKey::FromDto(*dto);
    key.Validate(QuandrelSettings::Default());
    if (!key.Task) return;  // What follows needs a task.
    const auto work = SolverWork::Create(*key.Task, std::nullopt, runner, QuandrelSettings::Default());
    SolverClarification::Create(key, work);
  });
  return 0;
}
