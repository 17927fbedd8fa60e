#include "host/commands.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fmt/core.h>

#include "host/cards.h"
#include "host/json.h"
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

/// The flops that come again in `flops`, in any order of their cards, which the library drops, said as oversights.
std::vector<std::string> RepeatedFlops(const std::string& flops) {
  std::vector<std::pair<std::vector<std::string>, std::string>> seen;
  std::vector<std::string> repeats;
  for (const std::string& flop : ReadFlops(flops).Flops) {
    std::vector<std::string> cards = SplitCards(flop);
    std::ranges::sort(cards);
    const auto first = std::ranges::find(seen, cards, &std::pair<std::vector<std::string>, std::string>::first);
    if (first == seen.end()) {
      seen.emplace_back(std::move(cards), flop);
      continue;
    }
    repeats.push_back(fmt::format("--flops has {} again{}, and the library solves each flop once", first->second,
                                  flop == first->second ? "" : " as " + flop));
  }
  return repeats;
}

/// The key of the file, once the user has heard what the library would pass over in it or refuse.
std::string CheckedKey(const Library& library, const ShowOptions& options) {
  std::string key = ReadKey(library, options.File);
  if (key.find_first_not_of(" \t\r\n") == std::string::npos) {
    throw std::runtime_error(
        fmt::format("{} is empty, where a key in JSON or the history of one hand is expected", options.File.string()));
  }
  KeyFindings findings = CheckKey(library, key, options.Flops.value_or(""));
  if (options.Flops) std::ranges::move(RepeatedFlops(*options.Flops), std::back_inserter(findings.Oversights));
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

/// The functions that read an entry of the session's history, or edit it. They answer nothing for an entry that it does
/// not have, and those that read a solution nothing until its entry is open.
constexpr std::string_view kEntryReaders[] = {"EditStrategy",
                                              "GetSolverKey",
                                              "GetSolverStatic",
                                              "GetReport",
                                              "GetExploitabilityHistory",
                                              "GetStructureRanges",
                                              "GetBuckets",
                                              "GetAggregatedNodeInfo",
                                              "GetAggregatedRunoutsInfo"};

/// The functions whose success has no content.
constexpr std::string_view kWithoutContent[] = {"ApplyFolderSettings", "UpsertUserContent", "DeleteUserContent",
                                                "DeleteTournament", "DeleteBlind"};

/// The functions that start solves, and give the entries of those solves.
constexpr std::string_view kSolveStarters[] = {"Calculate",      "Queue",      "CalculateHistory",  "QueueHistory",
                                               "CalculateBatch", "QueueBatch", "CalculateExternal", "EditStrategy"};

/// The entry that an entry reader is called for: its id, or the `guid` of its request in any letter case.
std::string EntryOf(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return "";
  boost::json::error_code error;
  const Json request = boost::json::parse(arguments.front(), error);
  if (error || !request.is_object()) return arguments.front();
  const Json& id = Find(request, "guid");
  return id.is_string() ? std::string(id.get_string()) : "";
}

/// Calls an entry reader again once its entry is open, or raises, saying why there is nothing to read.
std::string AskOpened(const Library& library, const std::string& name, const std::vector<std::string>& arguments,
                      const Solve::Listener& listener) {
  const std::string entry = EntryOf(arguments);
  if (entry.empty()) throw std::runtime_error(name + " names no entry, so the library has nothing to answer");
  OpenEntry(library, entry, listener);
  const std::optional<std::string> content = library.Call(name, arguments);
  if (!content) {
    throw std::runtime_error(
        fmt::format("The library has no answer of {} for entry {}, so it did nothing", name, entry));
  }
  if (name == "GetExploitabilityHistory" && List(boost::json::parse(*content), "records").empty()) {
    Warn(
        fmt::format("entry {} was opened from disk, and a solution file keeps only the last exploitability, which "
                    "Poll shows, not those measured on the way",
                    entry));
  }
  return *content;
}

/// Whether the session's history has the entry as a file that no process has open.
bool IsOnDisk(const Library& library, const std::string& id) {
  // An id in any form that the library reads: bare or grouped, in braces or not, in any letter case.
  const auto digits = [](std::string text) {
    std::erase_if(text, [](char c) { return c == '-' || c == '{' || c == '}'; });
    return text;
  };
  return std::ranges::any_of(List(library.Ask("GetHistory"), "history"), [&](const Json& entry) {
    return EqualsIgnoringCase(digits(Text(entry, "id")), digits(id)) && Text(entry, "historyStatus") == "File";
  });
}

/// A reply that started solves, with the record of each of their entries as it is now: what Poll gives of it, which
/// leaves out the key and what else does not change, in place of what the reply gave.
Json AsEnded(const Library& library, Json reply) {
  const Json poll = library.Ask("Poll");
  const auto replace = [&](Json& solution) {
    Json* const record = solution.is_object() ? solution.get_object().if_contains("historyRecord") : nullptr;
    if (!record || !record->is_object()) return;
    for (const Json& entry : List(poll, "history")) {
      if (Text(entry, "id") != Text(*record, "id")) continue;
      for (const auto& [member, value] : entry.get_object()) record->get_object()[member] = value;
    }
  };
  replace(reply);
  if (Json* const solvers = reply.is_object() ? reply.get_object().if_contains("solvers") : nullptr) {
    if (solvers->is_array()) std::ranges::for_each(solvers->get_array(), replace);
  }
  return reply;
}

/// The session is the user's only credential, so the host shows it nowhere: as given, nor in the forms that the
/// library reads and writes it in (32 hexadecimal digits, bare or grouped 8-4-4-4-12), in any letter case.
std::string WithoutSession(std::string text, const std::string& session) {
  constexpr std::string_view kHidden = "(session not shown)";
  const auto lower = [](std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  std::string digits;
  std::ranges::copy_if(lower(session), std::back_inserter(digits), [](unsigned char c) { return std::isxdigit(c); });
  std::vector<std::string> forms{lower(session)};
  if (digits.size() == 32) {
    forms.push_back(digits);
    forms.push_back(fmt::format("{}-{}-{}-{}-{}", digits.substr(0, 8), digits.substr(8, 4), digits.substr(12, 4),
                                digits.substr(16, 4), digits.substr(20)));
  }
  for (const std::string& wanted : forms) {
    if (wanted.empty()) continue;
    for (size_t at = lower(text).find(wanted); at != text.npos; at = lower(text).find(wanted, at + kHidden.size())) {
      text.replace(at, wanted.size(), kHidden);
    }
  }
  return text;
}

/// A report with its session's line, which is the library's record of the session and its user, as the host shows it.
std::string WithoutSessionLine(std::string report) {
  constexpr std::string_view kLabel = "Session: ";
  for (size_t at = report.starts_with(kLabel) ? 0 : report.find("\n" + std::string(kLabel)); at != report.npos;
       at = report.find("\n" + std::string(kLabel), at + 1)) {
    const size_t start = report[at] == '\n' ? at + 1 : at;
    const size_t end = std::min(report.find('\n', start), report.size());
    report.replace(start, end - start, "Session: (session not shown)");
  }
  return report;
}

/// Tells of what the node leaves of the options.
void WarnOfUnused(const ShowOptions& options, const Place& place, const NodeResult& result) {
  // Cards beyond the node's street are left for the nodes further down, but no node has a card after the river.
  constexpr size_t kRunoutLength = 2 * kCardLength;
  if (options.Runouts.size() > kRunoutLength) {
    Warn(fmt::format("--runouts has {} after the turn and the river, which no node uses",
                     options.Runouts.substr(kRunoutLength)));
  }
  // A node where a card is dealt lists each card in place of the one given for its street.
  if (options.ByRunout && options.Runouts.size() > place.Runouts.size() && place.Runouts.size() < kRunoutLength) {
    Warn(fmt::format("--by-runout lists each card that {} deals, so {} of --runouts is not used", place.Node.Code,
                     options.Runouts.substr(place.Runouts.size(), kRunoutLength - place.Runouts.size())));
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
  screen.Write(ProgressText(terminal, solve.AwaitSolution()) + '\n' + EntryText(terminal, solve.Id()));
  const NodeResult result = NodeResult::Ask(library, solve.Id(), place);
  WarnOfUnused(options, place, result);
  screen.Write(NodeText(terminal, spot, place, result));
  if (options.WithCombos) screen.Write(CombosText(terminal, place, result));
  if (options.ByRunout) screen.Write(RunoutsText(terminal, spot, place, Runout::Ask(library, solve.Id(), place)));
}

void ShowBatch(const Library& library, const std::string& key, const ShowOptions& options) {
  const Terminal terminal = options.AsJson ? Terminal() : Terminal::Detect();
  const Screen screen(terminal);
  const auto show = [&](std::span<const FlopResult> flops) {
    screen.Write(options.AsJson ? ToText(BatchJson(flops)) + '\n' : BatchText(terminal, flops));
  };
  std::vector<FlopResult> flops;
  try {
    flops = SolveBatch(library, key, *options.Flops, [&](size_t flop, size_t count, const Progress& progress) {
      screen.ShowProgress(fmt::format("{}, flop {} of {}", ProgressText(terminal, progress), flop + 1, count));
    });
  } catch (const BatchInterrupted& interrupted) {
    // What was solved before Ctrl-C is saved, and a later run takes it from disk.
    if (!interrupted.Finished.empty()) {
      show(interrupted.Finished);
      Warn(fmt::format("Ctrl-C came during flop {} of {}; the flops before it are solved and saved",
                       interrupted.Finished.size() + 1, interrupted.Count));
    }
    throw;
  }
  if (flops.empty())
    throw std::runtime_error(
        fmt::format("--flops {} names no flop, so nothing was solved", QuotedExcerpt(*options.Flops)));
  show(flops);
}

}  // namespace

void Show(const Library& library, const ShowOptions& options) {
  const std::string key = CheckedKey(library, options);
  if (options.Flops) return ShowBatch(library, key, options);
  options.AsJson ? ShowJson(library, key, options) : ShowText(library, key, options);
}

void Call(const Library& library, const std::string& name, const std::vector<std::string>& arguments) {
  const Terminal terminal = Terminal::Detect();
  const Screen screen(terminal);
  const auto show_progress = [&](const Progress& progress) { screen.ShowProgress(progress); };
  // Functions such as Delete know no entry until something has loaded the session's history.
  if (std::ranges::count(FindExport(name).Parameters, Export::kSession)) library.Call("Poll");
  // An edit is made from the tree of the entry that it edits, which the library reads only once that entry is open.
  if (name == "EditStrategy" && IsOnDisk(library, EntryOf(arguments))) {
    OpenEntry(library, EntryOf(arguments), show_progress);
  }
  std::optional<std::string> content = library.Call(name, arguments);
  if (!content && std::ranges::count(kEntryReaders, name)) content = AskOpened(library, name, arguments, show_progress);
  if (!content && std::ranges::count(kWithoutContent, name)) {
    fmt::print(stderr, "quandrel: {} is done; it answers no content\n", name);
    return;
  }
  if (!content) {
    throw std::runtime_error(
        fmt::format("{} answered nothing, so it did nothing: the library gives no content where the session has no "
                    "such entry or no solution yet",
                    name));
  }
  if (name == "GetReport" && IsOnDisk(library, EntryOf(arguments))) {
    Warn(
        fmt::format("entry {} lies on disk and is not open in this process, so its report tells no solve: the status "
                    "Unknown and the empty size are of none; GetHistory tells the entry",
                    EntryOf(arguments)));
  }
  if (name == "GetReport") content = WithoutSessionLine(*content);
  // A solve that the call started would end, unfinished, with this process, and the answer from before it would show
  // the entry as it was then.
  if (std::ranges::count(kSolveStarters, name)) {
    Json reply = boost::json::parse(*content);
    AwaitSolves(library, reply, show_progress);
    content = ToExactText(AsEnded(library, std::move(reply)));
  }
  screen.Write(WithoutSession(content->ends_with('\n') ? *content : *content + '\n', library.Session()));
}

}  // namespace quandrel::host
