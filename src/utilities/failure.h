#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quandrel {

/// The base of the library's own exceptions: a message, an optional cause, and named values for diagnostics.
class Failure : public std::runtime_error {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  explicit Failure(const std::string& message, std::exception_ptr inner = nullptr)
      : std::runtime_error(message), inner_(std::move(inner)) {}

  /// Attaches a value, replacing an earlier one of that key. Only for a failure that no other thread can see yet.
  void WithData(std::string value, std::string_view key);

  const Entries& Data() const { return data_; }
  const std::exception_ptr& Inner() const { return inner_; }

 private:
  std::exception_ptr inner_;
  Entries data_;
};

/// One of the application's own checks refused to go on.
struct ApplicationException : Failure {
  using Failure::Failure;
};

/// A guard did not hold.
struct PreconditionException : ApplicationException {
  using ApplicationException::ApplicationException;
};

/// A value is malformed or out of range.
struct ArgumentException : Failure {
  using Failure::Failure;
};

/// The operation does not fit the state or kind of its object.
struct InvalidOperationException : Failure {
  using Failure::Failure;
};

/// A value is none of the cases that its user knows.
struct UnmatchedValueException : Failure {
  explicit UnmatchedValueException(const std::string& value) : Failure("Unmatched value was " + value) {}
};

/// A lookup that must succeed did not.
struct KeyNotFoundException : Failure {
  explicit KeyNotFoundException(const std::string& key) : Failure(key + " not found") {}
};

struct TimeoutException : Failure {
  using Failure::Failure;
};

/// The work was stopped on request.
struct OperationCanceledException : Failure {
  explicit OperationCanceledException(const std::string& message = "The operation was canceled.") : Failure(message) {}
};

/// The work was stopped because its owner is gone.
struct ObjectDisposedException : OperationCanceledException {
  explicit ObjectDisposedException(const std::string& name)
      : OperationCanceledException("Cannot access a disposed object: " + name) {}
};

/// Several failures as one. Its kind is the gravest among them that is not a cancellation.
class AggregateException final : public Failure {
 public:
  AggregateException(const std::string& message, std::vector<std::exception_ptr> failures)
      : Failure(message), failures_(std::move(failures)) {}

  const std::vector<std::exception_ptr>& InnerExceptions() const { return failures_; }

 private:
  std::vector<std::exception_ptr> failures_;
};

/// The failure within aggregates that hold only one; any other failure as it is.
std::exception_ptr Unwrap(const std::exception_ptr& failure);

enum class ExceptionKind { Cancellation, Fatal, Fault, Application };

ExceptionKind Classify(const std::exception_ptr& failure);

/// Whether background work must end on this failure: it was cancelled, or memory ran out.
inline bool IsCancellation(const std::exception_ptr& failure) { return Classify(failure) <= ExceptionKind::Fatal; }
inline bool IsFault(const std::exception_ptr& failure) { return !IsCancellation(failure); }

/// The failure's own message, without type, causes or data.
std::string MessageOf(const std::exception_ptr& failure);

/// The type and message of the failure and of its causes, then its attached values. Empty for no failure.
std::string ToStringWithData(const std::exception_ptr& failure, std::string_view indent = "");

}  // namespace quandrel
