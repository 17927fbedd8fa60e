/*
 * Works out how large the working rows of a phase must be and lends them out. The constructor
 * fixes the shapes, Rent takes an idle storage or creates one, and the lease's deleter puts it
 * back instead of freeing it, while storages_ keeps the ownership. The pool must therefore outlive
 * its leases. The mutex guards the two lists, and rows are allocated outside it.
 */
#include "calculator/calculator_pool.h"

#include <algorithm>

#include "static/street/street_locator.h"

namespace quandrel {

CalculatorPool::CalculatorPool(const CfrStatic& cfr_static, const CalculatorOperations& operations) {
  const StreetLocator& streets = cfr_static.Streets();
  for (const Phase phase : kPostflopPhases) {
    Shape& shape = shapes_[phase];
    for (const Owner hero : kOwners) {
      // A lease is asked for by phase and not by hero, so the larger need counts: 30 and 34 rows
      // give 34.
      shape.ReachRows = std::max(shape.ReachRows, operations.For(phase, hero).ReachRows);
      shape.ValueRows = std::max(shape.ValueRows, operations.For(phase, hero).ValueRows);
      shape.RowSize = std::max(shape.RowSize, streets.MaxRangeSize(phase, hero));
    }
    const size_t draws = operations.For(phase, Owner::IP).Segments.front().Draws.size();
    for (const Street* street : streets.StreetsOf(phase)) {
      shape.ChildRows = std::max(shape.ChildRows, static_cast<int>(street->Children.size() * draws));
    }
  }
  // Needs the finished loop, as child rows are as wide as the next phase's rows. A river's stay at
  // 0.
  shapes_[Phase::Flop].ChildRowSize = shapes_[Phase::Turn].RowSize;
  shapes_[Phase::Turn].ChildRowSize = shapes_[Phase::River].RowSize;
}

CalculatorPool::Lease CalculatorPool::Rent(Phase phase, bool with_best_response) {
  StreetCalculatorStorage* idle = TakeIdle(phase);
  Lease lease(idle ? idle : Create(phase), {this, phase});
  // A count of 0 means that these rows are not made yet. Once made, they stay with the storage for
  // later leases.
  if (with_best_response && lease->Values[1].Nodes.Count() == 0) lease->Values[1] = MakeValueRows(shapes_[phase]);
  return lease;
}

void CalculatorPool::Return::operator()(StreetCalculatorStorage* storage) const {
  const std::lock_guard lock(Pool->mutex_);
  Pool->idle_[Phase].push_back(storage);
}

StreetCalculatorStorage* CalculatorPool::TakeIdle(Phase phase) {
  const std::lock_guard lock(mutex_);
  if (idle_[phase].empty()) return nullptr;
  StreetCalculatorStorage* storage = idle_[phase].back();
  idle_[phase].pop_back();
  return storage;
}

StreetCalculatorStorage* CalculatorPool::Create(Phase phase) {
  const Shape& shape = shapes_[phase];
  auto storage = std::make_unique<StreetCalculatorStorage>();
  storage->Reach = MakeRows(shape.ReachRows, shape.RowSize);
  storage->Values[0] = MakeValueRows(shape);

  const std::lock_guard lock(mutex_);
  // storages_ counts the storages of all phases, so the room suffices even when all those of this
  // phase are idle.
  idle_[phase].reserve(storages_.size() + 1);  // A return happens in a destructor and must not fail.
  return storages_.emplace_back(std::move(storage)).get();
}

ContentSet CalculatorPool::MakeRows(int count, int size) {
  ContentSet rows(count, size);
  bytes_ += rows.SizeOf();
  return rows;
}

StreetCalculatorStorage::ValueRows CalculatorPool::MakeValueRows(const Shape& shape) {
  return {MakeRows(shape.ValueRows, shape.RowSize), MakeRows(shape.ChildRows, shape.ChildRowSize)};
}

}  // namespace quandrel
