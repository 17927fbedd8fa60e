#include "domain/task/solver_task_container.h"

#include <utility>

#include "utilities/text/multiline.h"

namespace quandrel {

SolverTaskContainer::SolverTaskContainer(SolverTaskContext context) : SolverTaskContext(std::move(context)) {}

std::shared_ptr<const SolverTaskContainer> SolverTaskContainer::NullIfEmpty(SolverTaskContext context) {
  // Only absent members are left out of the text.
  if (context == SolverTaskContext()) return nullptr;
  return std::shared_ptr<const SolverTaskContainer>(new SolverTaskContainer(std::move(context)));
}

const std::string& SolverTaskContainer::CanonicalText() const {
  // Written in parts, so that a batch's flops are the text that its entries share.
  std::call_once(written_, [this] { AppendJson(canonical_text_, static_cast<const SolverTaskContext&>(*this)); });
  return canonical_text_;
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
