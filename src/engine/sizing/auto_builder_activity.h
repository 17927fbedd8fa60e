#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/activity/solve_context.h"
#include "engine/sizing/auto_builder_log.h"
#include "engine/sizing/auto_rules.h"
#include "static/cfr_static.h"

namespace quandrel {

class AccessorAdapter;
struct SizingChooser;

/// Gets the builder of one task. Where the task leaves flop bet sizes open, short trial solves choose them first.
/// It works on the calling thread and passes every failure on; cancelling `control` ends it with a cancellation.
class AutoBuilderActivity {
 public:
  /// Tasks whose sizes were chosen before. The first one present saves the trials.
  struct Precedents {
    std::optional<SolverTask> Resolved;     ///< The same task.
    std::optional<SolverTask> RulesSource;  ///< The task that this one derives from.
  };

  AutoBuilderActivity(SolveContext context, ControlToken control)
      : context_(std::move(context)), control_(std::move(control)) {}

  std::shared_ptr<const CfrStaticBuilder> Build(const SolverTask& task, const Precedents& precedents = {});

  /// The task with the chosen sizes after its markers.
  SolverTask Resolve(const SolverTask& task);

  const AutoBuilderLog& Log() const { return log_; }

 private:
  using Sizes = std::vector<std::string>;

  std::shared_ptr<const CfrStaticBuilder> GetBuilder(const SolverTask& task) const;
  Sizes SizeOop(const SolverTask& base, const SizingChooser& chooser);
  Sizes SizeIp(const SolverTask& base, const std::optional<Sizes>& oop_sizes, const SizingChooser& chooser);

  /// The flop and the turn of a short solve, whose solver is gone by then.
  AccessorAdapter Solve(const SolverTask& task);

  SolveContext context_;
  ControlToken control_;
  AutoBuilderLog log_;
};

}  // namespace quandrel
