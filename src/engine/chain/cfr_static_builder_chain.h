#pragma once

#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "domain/task/compound_task_key.h"
#include "engine/activity/solve_context.h"
#include "static/cfr_static.h"

namespace quandrel {

/// The builders of a line of solutions, in the line's order.
struct CfrStaticBuilderChain {
  /// What is known of one solution of the line.
  struct Link {
    std::optional<CompoundTaskKey> NormalizedKey;
    std::shared_ptr<const CfrStaticBuilder> Builder;  ///< May be null.
  };

  std::vector<std::shared_ptr<const CfrStaticBuilder>> Builders;

  /// Keeps the builders with which the line ends, and gets all before them by their keys, in one request. Null for an
  /// empty line.
  static std::shared_ptr<const CfrStaticBuilderChain> Create(std::span<const Link> line, const SolveContext& context,
                                                             const std::stop_token& stop = {});

  std::string ToString() const;
  std::string ToStringMultilined(std::string_view indent = "") const;
};

}  // namespace quandrel
