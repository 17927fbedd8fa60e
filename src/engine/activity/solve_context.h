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
};

}  // namespace quandrel
