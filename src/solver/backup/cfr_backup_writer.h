#pragma once

#include "calculator/pass.h"
#include "solver/backup/cfr_backup.h"

namespace quandrel {

/// Records what a pass finds on the streets that a backup has room for.
class CfrBackupWriter final : public ICalculatorListener {
 public:
  explicit CfrBackupWriter(CfrBackup& backup) : backup_(backup) {}

  bool Observes(const Street& street) const override { return backup_.Contains(street); }

  void OnCumulative(const Street& street, int node, Owner villain, std::span<const float> reach) override {
    backup_.WriteCumulative(street, node, villain, reach);
  }

  void OnCounterfactual(const Street& street, int node, Owner hero, std::span<const float> values) override {
    backup_.WriteCounterfactual(street, node, hero, values);
  }

 private:
  CfrBackup& backup_;
};

}  // namespace quandrel
