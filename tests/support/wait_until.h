#pragma once

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace quandrel {

/// Returns once the condition holds, which another thread is to bring about. Raises if it stays false for `bound`,
/// with `explain()` when one is given.
template <class Condition>
void WaitUntil(Condition holds, const std::function<std::string()>& explain = nullptr,
               std::chrono::steady_clock::duration bound = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(explain ? explain() : "waited in vain");
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace quandrel
