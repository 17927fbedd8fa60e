#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "domain/history/history_status.h"
#include "domain/user/session.h"
#include "engine/activity/error_report.h"
#include "engine/history/command_cache.h"
#include "utilities/concurrency/completion.h"
#include "utilities/concurrency/control_token.h"

namespace quandrel {

class CfrSolverActivity;
class ISolverAccessorProvider;

/// The engine's handle on one live solution, which all entries with its key share. For any thread.
class SolutionDescriptor {
 public:
  using Provider = std::shared_ptr<ISolverAccessorProvider>;

  /// `control` must be the solution's own, not an entry's: a solution may pass from one entry to another.
  SolutionDescriptor(quandrel::Session session, DateTime created, ControlTokenSource control);

  /// Makes the provider on this thread, and passes a failure on. The solution's creator calls it, once.
  void Activate(FunctionRef<Provider()> make);

  /// Waits for `Activate`, and raises its failure.
  void WaitForActivation(const std::stop_token& stop) const { provider_task_.WithCancellation(stop); }

  /// Waits until the solution has stopped working and let go of its solver.
  void WaitForEnd(const std::stop_token& stop) const;

  /// These are null until the solution has been activated.
  Provider ActivityProvider() const;
  std::shared_ptr<CfrSolverActivity> Activity() const;

  HistoryStatus Status() const;
  std::optional<ErrorReport> GetErrorReport(const QuandrelSettings& settings) const;

  const Guid& Id() const { return id_; }
  DateTime Created() const { return created_; }
  const ControlTokenSource& Control() const { return control_; }
  CommandCache& Answers() { return answers_; }

  /// Cancels the work without waiting for it.
  void Dispose();
  bool IsDisposed() const { return disposed_; }

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  std::string ActivityName() const;

  const Guid id_ = Guid::New();
  const quandrel::Session session_;
  const DateTime created_;
  const ControlTokenSource control_;
  const Completion<Provider> provider_task_;
  CommandCache answers_;
  std::atomic<bool> disposed_ = false;
};

}  // namespace quandrel
