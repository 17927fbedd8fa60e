#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/history/auto_builder_progress.h"
#include "utilities/pair.h"

namespace quandrel {

class CfrSolverSimpleActivity;

/// How far the choice of bet sizes has come. The build writes it, and any thread may read it.
class AutoBuilderLog {
 public:
  /// The part of the work on a player's sizes that one trial solve stands for.
  struct Stage {
    Owner Current = Owner::OOP;
    double Offset = 0;
    double Scale = 1;
  };

  void BeginStage(Stage stage);

  /// The trial of the current stage. The log does not keep it alive.
  void SetTrial(std::weak_ptr<const CfrSolverSimpleActivity> trial);
  std::shared_ptr<const CfrSolverSimpleActivity> Trial() const { return Read().Trial.lock(); }

  /// Ends the work on that player.
  void SetBets(Owner player, std::vector<std::string> bets);

  std::optional<std::vector<std::string>> Bets(Owner player) const { return Read().Bets[player]; }

  /// Never waits for the trial.
  AutoBuilderProgressDto ToDto() const;

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;

 private:
  struct State {
    Pair<std::optional<std::vector<std::string>>> Bets;
    std::optional<AutoBuilderLog::Stage> Stage;
    std::weak_ptr<const CfrSolverSimpleActivity> Trial;

    std::optional<Owner> Current() const { return Stage ? std::optional(Stage->Current) : std::nullopt; }
  };

  State Read() const;

  mutable std::mutex mutex_;
  State state_;
};

}  // namespace quandrel
