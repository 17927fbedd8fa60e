#pragma once

#include <memory>
#include <optional>

#include "domain/settings/settings.h"
#include "static/work/solver_work.h"

namespace quandrel {

class BackendApiClient;

/// What a session lends to those who make works and builders in its name.
struct SolveContext {
  std::shared_ptr<const BackendApiClient> Backend;
  std::optional<quandrel::Session> Session;
  std::shared_ptr<const QdTask> Runner;
  QuandrelSettings Settings;

  std::shared_ptr<const SolverWork> GetWork(const SolverTask& task) const {
    return SolverWork::Create(task, Session, Runner, Settings);
  }

  /// This context, with its works' suit symmetry on or off whatever the settings say; none leaves it as it is.
  SolveContext WithSuitSymmetry(std::optional<bool> symmetric) const {
    SolveContext context = *this;
    if (symmetric) context.Settings.SuitSymmetry = *symmetric;
    return context;
  }
};

}  // namespace quandrel
