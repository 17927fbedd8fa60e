#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "utilities/concurrency/completion.h"

namespace quandrel {

/// Runs `body`, which must not throw, on a detached thread that `WaitForAllFlows` knows of.
void StartFlowThread(std::function<void()> body);

/// Starts work that waits on things, on a thread of its own. The work may outlive its caller and every wait for it, so
/// `body` must co-own all it touches; that is released before the result completes. A failure goes to the result, so
/// dropping the result forgets the flow.
template <class Body>
Completion<std::invoke_result_t<Body&>> StartFlow(Body body) {
  Completion<std::invoke_result_t<Body&>> result;
  StartFlowThread([result, owned = std::make_shared<Body>(std::move(body))]() mutable {
    try {
      result.CompleteAfter([&] { return (*std::shared_ptr<Body>(std::move(owned)))(); });
    } catch (...) {
      // The result holds the failure.
    }
  });
  return result;
}

/// Blocks until every flow of the process has ended and released what it owned. For tests and programs that have
/// stopped all they started; a flow must not call it.
void WaitForAllFlows();

}  // namespace quandrel
