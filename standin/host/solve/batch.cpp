/*
 * Solves one key on several flops with a single library request. SolveBatch checks the flops text,
 * strips the key's own flop through Template, and makes a Solve for each solution the reply lists,
 * before it waits for the first. It then awaits them in that order, and an interruption carries
 * the finished results out in the exception.
 */
#include "host/solve/batch.h"

#include <strings.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>

#include <fmt/format.h>

#include "host/solve/key_check.h"

namespace quandrel::host {
namespace {

/// The key as a template: without its flop, which the library refuses there.
Json Template(const std::string& key) {
  Json root = boost::json::parse(key, {}, {.allow_trailing_commas = true});
  const auto is_named = [](std::string_view name, const char* wanted) {
    // The lengths must match first, or the comparison over name.size() would take "tas" for
    // "task".
    return name.size() == std::strlen(wanted) && strncasecmp(name.data(), wanted, name.size()) == 0;
  };
  Json* task = nullptr;
  if (root.is_object()) {
    for (auto& [name, value] : root.get_object()) {
      if (is_named(name, "task")) task = &value;
    }
  }
  if (!task || !task->is_object()) throw std::runtime_error("The key has no task to solve on other flops");
  boost::json::object& members = task->get_object();
  for (auto member = members.begin(); member != members.end();) {
    // Boost.JSON may move another member into the erased place, so the returned iterator is tested
    // next rather than stepped past.
    member = is_named(member->key(), "flop") ? members.erase(member) : std::next(member);
  }
  return root;
}

}  // namespace

std::vector<FlopResult> SolveBatch(const Library& library, const std::string& key, const std::string& flops,
                                   const BatchListener& listener) {
  // The library's reason for cards that make no flops names its own checks, such as current.IsEmpty.
  if (const std::optional<std::string> fault = ReadFlops(flops).Fault) {
    throw std::runtime_error(fmt::format("--flops {} has {}; it takes flops of three cards each, such as Ks7d2c,Th9h8h",
                                         QuotedExcerpt(flops), *fault));
  }
  const Json input{{"key", Template(key)}, {"flops", flops}};
  Json batch;
  try {
    batch = Solve::RequestBatch(library, ToText(input));
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(
        fmt::format("The library refused to solve on the flops {}: {}", QuotedExcerpt(flops), error.what()));
  }
  const boost::json::array& solutions = List(batch, "solvers");

  std::vector<std::unique_ptr<Solve>> solves;
  for (size_t i = 0; i < solutions.size(); ++i) {
    // i and count are copied, as the loop variable may be gone when progress arrives; listener is
    // only referenced and must outlive the solves.
    solves.push_back(std::make_unique<Solve>(
        library, solutions[i],
        [&listener, i, count = solutions.size()](const Progress& progress) { listener(i, count, progress); }));
  }
  std::vector<FlopResult> results;
  try {
    for (const std::unique_ptr<Solve>& solve : solves) {
      Spot spot = solve->AwaitSpot();
      const Progress progress = solve->AwaitSolution();
      NodeResult root = NodeResult::Ask(library, solve->Id(), Place{spot.Nodes.at(0), ""});
      results.push_back({solve->Id(), std::move(spot), progress, std::move(root)});
    }
  } catch (const Interrupted&) {
    // A result is added only once complete: stopped on the third of five flops, Finished holds two
    // and Count is 5.
    throw BatchInterrupted{{}, std::move(results), solves.size()};
  }
  return results;
}

}  // namespace quandrel::host
