/*
 * Turns rows of floats, one for each pocket, into text, either with every value or as a short
 * description without them. The kind picks both the wrapper around the text and the number form,
 * and kinds without a case of their own share the default branch.
 */
#include "static/content/pocket_values.h"

#include <algorithm>

#include <fmt/core.h>

#include "utilities/preconditions.h"
#include "utilities/text/formatting.h"

namespace quandrel {
namespace {

// A value that is not zero but vanishes at nine decimals prints as "~0", so 1e-12 can be told from
// an exact 0. Negative zero equals 0 and prints as "0".
std::string PlainValue(double value) {
  const std::string rounded = FormatDecimals(value, 0, 9);
  if (rounded == "0" || rounded == "-0") return value == 0 ? "0" : "~0";
  return FormatDecimals(value, 0, 11);
}

std::string Format(std::span<const float> values, std::optional<std::span<const Pocket>> labels,
                   std::string (*text_of)(double)) {
  // The labels are read by the index of the value, so a shorter list would be read past its end.
  if (labels) Preconditions::Equal(values.size(), labels->size(), "content.Count");
  std::vector<std::string> items;
  for (size_t i = 0; i < values.size(); ++i) {
    items.push_back((labels ? ToStringSafe((*labels)[i]) : ToStringSafe(i)) + ":" + text_of(values[i]));
  }
  return fmt::format("[{}]{}", values.size(), ToStringEnumerable(items));
}

}  // namespace

std::string PrintValues(ValueKind kind, std::span<const float> values, std::optional<std::span<const Pocket>> labels) {
  switch (kind) {
    case ValueKind::Evs:
      return Format(values, labels, ToMoneyString);
    case ValueKind::LocalRange:
      return Format(values, labels, ToPercentString);
    case ValueKind::EvsInternal:
      return "EvsInternal{" + Format(values, labels, PlainValue) + "}";
    case ValueKind::Cumulative:
      // An empty row also passes this test and prints as "Cumulative{[0]<<empty>>}". A single NaN
      // is enough to have the values listed.
      if (std::ranges::all_of(values, [](float value) { return value == 0; })) {
        return fmt::format("Cumulative{{[{}]<<empty>>}}", values.size());
      }
      return "Cumulative{" + Format(values, labels, PlainValue) + "}";
    // Counterfactual values, pocket weights and equities all end up here, so their printed text
    // does not tell them apart.
    default:
      return "Content{" + Format(values, labels, PlainValue) + "}";
  }
}

std::string DescribeValues(ValueKind kind, size_t size) {
  const std::string content = fmt::format("Content{{float[{}]}}", size);
  const auto record = [&](const char* title) {
    return RecordText(std::string(title)).Add("Content", content).ToString();
  };
  switch (kind) {
    case ValueKind::Counterfactual:
      return "Counterfactual{" + content + "}";
    case ValueKind::Cumulative:
      return "Cumulative{" + content + "}";
    case ValueKind::PocketWeights:
      return "PocketWeights{}";
    case ValueKind::Equities:
      return record("Equities");
    case ValueKind::Evs:
      return record("Evs");
    case ValueKind::EvsInternal:
      return record("EvsInternal");
    // `LocalRange` is the one kind left for this branch, so a new kind needs its own case or it
    // would be described as a local range.
    default:
      return record("LocalRange");
  }
}

std::string FormatPercents(std::span<const float> values, std::optional<size_t> mark) {
  std::vector<std::string> items;
  for (const float value : values) {
    // Before the push, the size of `items` is the position of the current value. An empty `mark`
    // equals no position, so nothing is bracketed then.
    items.push_back(items.size() == mark ? "<" + ToPercentString(value) + ">" : ToPercentString(value));
  }
  return ToStringEnumerable(items);
}

std::string LocalRanges::Print(std::span<const Pocket> labels) const {
  std::vector<std::string> rows;
  for (const LocalRange& row : Rows) rows.push_back(row.Print(labels));
  return JoinToString(rows, ";");
}

}  // namespace quandrel
