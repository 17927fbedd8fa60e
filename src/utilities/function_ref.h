#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace quandrel {

template <class Signature>
class FunctionRef;

/// A view of a function object, for parameters. It allocates nothing and must not outlive what it refers to.
template <class Result, class... Args>
class FunctionRef<Result(Args...)> {
 public:
  // The constraint leaves copies and moves to the implicit constructors, which clang-tidy 14 does not see.
  // NOLINTBEGIN(bugprone-forwarding-reference-overload)
  template <class Function>
  requires(!std::is_same_v<std::remove_cvref_t<Function>, FunctionRef> &&
           std::is_invocable_r_v<Result, Function&, Args...>) FunctionRef(Function&& function)
      : function_(const_cast<void*>(static_cast<const void*>(std::addressof(function)))),
        call_([](void* target, Args... args) {
          return static_cast<Result>((*static_cast<std::add_pointer_t<Function>>(target))(std::forward<Args>(args)...));
        }) {}
  // NOLINTEND(bugprone-forwarding-reference-overload)

  Result operator()(Args... args) const { return call_(function_, std::forward<Args>(args)...); }

 private:
  void* function_;
  Result (*call_)(void*, Args...);
};

}  // namespace quandrel
