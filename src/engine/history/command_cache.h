#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "utilities/concurrency/completion.h"
#include "utilities/function_ref.h"

namespace quandrel {

/// The answers to the queries about one revision of a solution, for any thread.
class CommandCache {
 public:
  /// The answer under `key`, computed once for all who ask meanwhile. They share a failure too, but it is not kept.
  /// The type of the answer tells the kinds of query apart. Another `revision` than the last drops all answers.
  template <class Compute, class T = std::invoke_result_t<Compute&>>
  std::shared_ptr<const T> GetOrAddValue(int64_t revision, std::string key, Compute compute) {
    const auto make = [&]() -> Value { return std::make_shared<const T>(compute()); };
    return std::static_pointer_cast<const T>(GetOrAdd(revision, {typeid(T), std::move(key)}, make));
  }

  void Clear();

 private:
  using Key = std::pair<std::type_index, std::string>;
  using Value = std::shared_ptr<const void>;

  Value GetOrAdd(int64_t revision, const Key& key, FunctionRef<Value()> make);
  void Forget(const Key& key, const Completion<Value>& answer);

  std::mutex mutex_;
  int64_t revision_ = 0;
  std::map<Key, Completion<Value>> answers_;
};

}  // namespace quandrel
