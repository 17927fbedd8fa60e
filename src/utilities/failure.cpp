/*
 * Inspects failures held as exception pointers by rethrowing them and catching by type.
 * Classification and unwrapping recurse through aggregates, while the printed description also
 * follows the causes of other failures. Unwrapping, classification and message reading accept a
 * null pointer. `Describe` rethrows unconditionally, so `ToStringWithData` returns before calling
 * it on null.
 */
#include "utilities/failure.h"

#include <algorithm>
#include <new>

#include <fmt/core.h>

#include "utilities/text/strings.h"
#include "utilities/text/type_name.h"

namespace quandrel {
namespace {

struct Description {
  std::string Text;
  Failure::Entries Data;
};

Description Describe(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    Description description{GetShortTypeName(typeid(error))};
    if (*error.what() != '\0') description.Text += fmt::format(": {}", error.what());
    if (const auto* own = dynamic_cast<const Failure*>(&error)) {
      // Only the text of a cause is taken, so values attached to the cause itself do not reach the
      // output.
      if (own->Inner()) description.Text += "\n ---> " + Describe(own->Inner()).Text;
      description.Data = own->Data();
    }
    if (const auto* aggregate = dynamic_cast<const AggregateException*>(&error)) {
      for (const auto& inner : aggregate->InnerExceptions()) description.Text += "\n ---> " + Describe(inner).Text;
    }
    return description;
  } catch (...) {
    return {"Unknown failure"};
  }
}

ExceptionKind ClassifyAll(const std::vector<std::exception_ptr>& failures) {
  ExceptionKind gravest = ExceptionKind::Cancellation;
  for (const auto& failure : failures) {
    const ExceptionKind kind = Classify(failure);
    if (kind == ExceptionKind::Cancellation) continue;
    // Apart from cancellation, a smaller enumerator is graver. Cancellation doubles as the
    // starting value meaning that nothing else was found, so any other kind replaces it. A
    // cancellation, an application failure and a fault together give `Fault`; an empty list stays
    // `Cancellation`.
    if (gravest == ExceptionKind::Cancellation || kind < gravest) gravest = kind;
  }
  return gravest;
}

}  // namespace

// A repeated key is overwritten in place, so entries keep the order in which their keys were first
// attached.
void Failure::WithData(std::string value, std::string_view key) {
  const auto entry = std::ranges::find(data_, key, &Entries::value_type::first);
  if (entry == data_.end()) {
    data_.emplace_back(key, std::move(value));
  } else {
    entry->second = std::move(value);
  }
}

std::exception_ptr Unwrap(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const AggregateException& aggregate) {
    // Recursion peels nested aggregates layer by layer. One that holds none or several falls
    // through and is returned whole.
    if (aggregate.InnerExceptions().size() == 1) return Unwrap(aggregate.InnerExceptions().front());
  } catch (...) {
    return failure;
  }
  return failure;
}

ExceptionKind Classify(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const AggregateException& aggregate) {
    return ClassifyAll(aggregate.InnerExceptions());
  } catch (const OperationCanceledException&) {
    // This also takes `ObjectDisposedException`, which derives from it.
    return ExceptionKind::Cancellation;
  } catch (const std::bad_alloc&) {
    return ExceptionKind::Fatal;
  } catch (const ApplicationException&) {
    return ExceptionKind::Application;
  } catch (...) {
    return ExceptionKind::Fault;
  }
  // Reached only for a null pointer, since every handler above returns.
  return ExceptionKind::Fault;
}

std::string MessageOf(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown failure";
  }
  return "";
}

std::string ToStringWithData(const std::exception_ptr& failure, std::string_view indent) {
  if (!failure) return "";
  const Description description = Describe(failure);
  std::string text = IndentLines(description.Text, indent) + "\n";
  if (!description.Data.empty()) text += fmt::format("{} Data:\n", indent);
  for (const auto& [key, value] : description.Data) text += fmt::format("{}   {}: {}\n", indent, key, value);
  return text;
}

}  // namespace quandrel
