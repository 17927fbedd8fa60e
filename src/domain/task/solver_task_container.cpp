#include "domain/task/solver_task_container.h"

#include <utility>

#include "utilities/text/multiline.h"

namespace quandrel {

SolverTaskContainer::SolverTaskContainer(SolverTaskContext context, std::string canonical_text)
    : SolverTaskContext(std::move(context)), canonical_text_(std::move(canonical_text)) {}

std::shared_ptr<const SolverTaskContainer> SolverTaskContainer::NullIfEmpty(SolverTaskContext context) {
  const Json json = ToJson(context);
  if (json.AsObject().empty()) return nullptr;
  return std::shared_ptr<const SolverTaskContainer>(new SolverTaskContainer(std::move(context), json.ToString()));
}

std::string SolverTaskContainer::ToString() const {
  RecordText text("SolverTaskContainer");
  ForEachMember<const SolverTaskContext>(*this,
                                         [&](std::string_view name, const auto& member) { text.Add(name, member); });
  return text.ToString();
}

std::string SolverTaskContainer::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("SolverTaskContainer", indent).AppendMembers<SolverTaskContext>(*this).ToString();
}

}  // namespace quandrel
