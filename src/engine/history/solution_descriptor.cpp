#include "engine/history/solution_descriptor.h"

#include <utility>

#include "domain/history/task_status.h"
#include "engine/activity/cfr_solver_activity.h"
#include "utilities/text/multiline.h"

namespace quandrel {

SolutionDescriptor::SolutionDescriptor(quandrel::Session session, DateTime created, ControlTokenSource control)
    : session_(std::move(session)), created_(created), control_(std::move(control)) {}

void SolutionDescriptor::Activate(FunctionRef<Provider()> make) {
  provider_task_.CompleteAfter(make);
  if (disposed_) provider_task_.Get()->Dispose();
}

void SolutionDescriptor::WaitForEnd(const std::stop_token& stop) const {
  provider_task_.Wait(stop);
  if (const std::shared_ptr<CfrSolverActivity> activity = Activity()) activity->Ended().Wait(stop);
}

SolutionDescriptor::Provider SolutionDescriptor::ActivityProvider() const {
  return StatusOfTask(provider_task_, HistoryStatus::Creating) ? nullptr : provider_task_.Get();
}

std::shared_ptr<CfrSolverActivity> SolutionDescriptor::Activity() const {
  const Provider provider = ActivityProvider();
  return provider ? provider->Activity() : nullptr;
}

HistoryStatus SolutionDescriptor::Status() const {
  if (disposed_) return HistoryStatus::Cancelled;
  const std::optional<HistoryStatus> unready = StatusOfTask(provider_task_, HistoryStatus::Creating);
  return unready ? *unready : provider_task_.Get()->Status();
}

std::optional<ErrorReport> SolutionDescriptor::GetErrorReport(const QuandrelSettings& settings) const {
  if (StatusOfTask(provider_task_, HistoryStatus::Creating) == HistoryStatus::Failed) {
    return ErrorReport::Create(provider_task_.Exception(), settings);
  }
  const std::shared_ptr<CfrSolverActivity> activity = Activity();
  return activity ? activity->GetErrorReport() : std::nullopt;
}

void SolutionDescriptor::Dispose() {
  disposed_ = true;
  control_.Cancel();
  if (const Provider provider = ActivityProvider()) provider->Dispose();
  answers_.Clear();
}

std::string SolutionDescriptor::ActivityName() const {
  const std::shared_ptr<CfrSolverActivity> activity = Activity();
  return activity ? activity->Name() : "";
}

std::string SolutionDescriptor::ToString() const {
  return ToStringHelper("SolutionDescriptor")
      .Add(ActivityName())
      .Add(id_)
      .Add(Status())
      .AddNamed("Session", session_.ToShortText())
      .AddNamed("Created", created_)
      .Add(Activity())
      .ToString();
}

std::string SolutionDescriptor::ToStringMultilined(std::string_view indent) const {
  return MultilineHelper("SolutionDescriptor[" + ActivityName() + "]", indent)
      .Append(id_, "Id")
      .Append(Status(), "Status")
      .Append(session_.ToShortText(), "Session")
      .Append(created_, "Created")
      .Append(Activity(), "Activity")
      .ToString();
}

}  // namespace quandrel
