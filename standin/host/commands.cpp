#include "host/commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

#include "host/cards.h"
#include "host/library/exports.h"
#include "host/solve/batch.h"
#include "host/solve/key_check.h"
#include "host/view/json_view.h"
#include "host/view/text_view.h"

namespace quandrel::host {
namespace {

void Print(const std::string& text) {
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
    throw std::system_error(errno, std::generic_category(), "Cannot write the output");
  }
}

/// Output whose last line, on a terminal, shows the progress until something is written over it.
class Screen {
 public:
  explicit Screen(const Terminal& terminal) : terminal_(terminal) {}
  ~Screen() {
    std::fputs(Erasure().c_str(), stdout);
    std::fflush(stdout);
  }

  void ShowProgress(const Progress& progress) const { ShowProgress(ProgressText(terminal_, progress)); }

  // The line is cut at the edge, since one that has wrapped cannot be written over.
  void ShowProgress(const std::string& text) const {
    if (terminal_.IsLive) Write("\x1b[?7l" + text + "\x1b[?7h");
  }

  void Write(const std::string& text) const { Print(Erasure() + text); }

 private:
  std::string Erasure() const { return terminal_.IsLive ? "\r\x1b[K" : ""; }

  const Terminal& terminal_;
};

/// The key of the file, once the user has heard what the library would pass over in it or refuse.
std::string CheckedKey(const Library& library, const ShowOptions& options) {
  std::string key = ReadKey(library, options.File);
  if (key.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw std::runtime_error(
        fmt::format("{} is empty, where a key in JSON or the history of one hand is expected", options.File.string()));
  }
  const KeyFindings findings = CheckKey(library, key, options.Flops);
  for (const std::string& oversight : findings.Oversights) {
    fmt::print(stderr, "quandrel: {}{}\n", options.IsStrict ? "" : "warning: ", oversight);
  }
  for (const std::string& refusal : findings.Refusals) fmt::print(stderr, "quandrel: {}\n", refusal);
  if (!findings.Refusals.empty() || (options.IsStrict && !findings.Oversights.empty())) throw KeyRefused();
  return key;
}

Place FindPlace(const Spot& spot, const ShowOptions& options) {
  return options.ByRunout ? Place::FindDeal(spot, options.Node, options.Runouts)
                          : Place::Find(spot, options.Node, options.Runouts);
}

void Warn(const std::string& text) { fmt::print(stderr, "quandrel: warning: {}\n", text); }

/// Tells of what the node leaves of the options.
void WarnOfUnused(const ShowOptions& options, const Place& place, const NodeResult& result) {
  // Cards beyond the node's street are left for the nodes further down, but no node has a card after the river.
  constexpr size_t kRunoutLength = 2 * kCardLength;
  if (options.Runouts.size() > kRunoutLength) {
    Warn(fmt::format("--runouts has {} after the turn and the river, which no node uses",
                     options.Runouts.substr(kRunoutLength)));
  }
  if (options.WithCombos && result.Actor.empty()) {
    Warn(place.Node.Actions.empty()
             ? fmt::format("the hand is over at {}, so --combos lists no hand", place.Node.Code)
             : fmt::format("a card is dealt at {}, so --combos lists no hand; give the card in --runouts for the node "
                           "after it",
                           place.Node.Code));
  }
}

void ShowJson(const Library& library, const std::string& key, const ShowOptions& options) {
  Solve solve(library, key, [](const Progress&) {});
  const Spot spot = solve.AwaitSpot();
  const Place place = FindPlace(spot, options);
  const Progress progress = solve.AwaitSolution();
  const NodeResult result = NodeResult::Ask(library, solve.Id(), place);
  WarnOfUnused(options, place, result);
  Json json = ResultJson(solve.Id(), progress, spot, place, result);
  if (options.WithCombos) json.as_object()["combos"] = CombosJson(result);
  if (options.ByRunout) json.as_object()["runouts"] = RunoutsJson(Runout::Ask(library, solve.Id(), place));
  Print(ToText(json) + '\n');
}

void ShowText(const Library& library, const std::string& key, const ShowOptions& options) {
  const Terminal terminal = Terminal::Detect();
  const Screen screen(terminal);
  Solve solve(library, key, [&](const Progress& progress) { screen.ShowProgress(progress); });
  const Spot spot = solve.AwaitSpot();
  const Place place = FindPlace(spot, options);
  screen.Write(SpotText(terminal, spot));
  screen.Write(ProgressText(terminal, solve.AwaitSolution()) + '\n');
  const NodeResult result = NodeResult::Ask(library, solve.Id(), place);
  WarnOfUnused(options, place, result);
  screen.Write(NodeText(terminal, spot, place, result));
  if (options.WithCombos) screen.Write(CombosText(terminal, place, result));
  if (options.ByRunout) screen.Write(RunoutsText(terminal, spot, place, Runout::Ask(library, solve.Id(), place)));
}

void ShowBatch(const Library& library, const std::string& key, const ShowOptions& options) {
  const Terminal terminal = options.AsJson ? Terminal() : Terminal::Detect();
  const Screen screen(terminal);
  const std::vector<FlopResult> flops =
      SolveBatch(library, key, options.Flops, [&](size_t flop, size_t count, const Progress& progress) {
        screen.ShowProgress(fmt::format("{}, flop {} of {}", ProgressText(terminal, progress), flop + 1, count));
      });
  if (flops.empty())
    throw std::runtime_error(fmt::format("--flops \"{}\" names no flop, so nothing was solved", options.Flops));
  screen.Write(options.AsJson ? ToText(BatchJson(flops)) + '\n' : BatchText(terminal, flops));
}

}  // namespace

void Show(const Library& library, const ShowOptions& options) {
  const std::string key = CheckedKey(library, options);
  if (!options.Flops.empty()) return ShowBatch(library, key, options);
  options.AsJson ? ShowJson(library, key, options) : ShowText(library, key, options);
}

void Call(const Library& library, const std::string& name, const std::vector<std::string>& arguments) {
  // Functions such as Delete know no entry until something has loaded the session's history.
  if (std::ranges::count(FindExport(name).Parameters, Export::kSession)) library.Call("Poll");
  const std::optional<std::string> content = library.Call(name, arguments);
  if (content) Print(content->ends_with('\n') ? *content : *content + '\n');
}

}  // namespace quandrel::host
