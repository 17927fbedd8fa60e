#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "calculator/calculator_operations.h"
#include "static/content/content_set.h"

namespace quandrel {

/// The working rows of one street. They hold whatever the last user left in them.
struct StreetCalculatorStorage {
  struct ValueRows {
    ContentSet Nodes;
    ContentSet Children;  ///< The values at the roots of child streets that run in parallel, until they are added.
  };

  ContentSet Reach;

  /// Under the strategies, then under the best response. The second are made when a pass first needs them.
  std::array<ValueRows, 2> Values;
};

/// Lends storages that fit any street of a phase, so that there are only as many as streets in progress.
class CalculatorPool {
 public:
  struct Return {
    CalculatorPool* Pool;
    quandrel::Phase Phase;
    void operator()(StreetCalculatorStorage* storage) const;
  };
  using Lease = std::unique_ptr<StreetCalculatorStorage, Return>;

  CalculatorPool(const CfrStatic& cfr_static, const CalculatorOperations& operations);

  /// The storage that came back last, which is the likeliest to be in a cache still.
  Lease Rent(Phase phase, bool with_best_response);

  int64_t SizeOf() const { return bytes_; }

 private:
  struct Shape {
    int ReachRows = 0;
    int ValueRows = 0;
    int RowSize = 0;
    int ChildRows = 0;
    int ChildRowSize = 0;
  };

  StreetCalculatorStorage* TakeIdle(Phase phase);
  StreetCalculatorStorage* Create(Phase phase);
  ContentSet MakeRows(int count, int size);
  StreetCalculatorStorage::ValueRows MakeValueRows(const Shape& shape);

  PhaseContainer<Shape> shapes_;
  std::atomic<int64_t> bytes_ = 0;

  std::mutex mutex_;
  std::vector<std::unique_ptr<StreetCalculatorStorage>> storages_;
  PhaseContainer<std::vector<StreetCalculatorStorage*>> idle_;
};

}  // namespace quandrel
