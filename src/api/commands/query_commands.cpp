/*
 * Answers questions about hands, the configuration and a session's entries. The commands about one
 * entry look it up through `FindEntry`, which gives a null engine and an unknown id the same empty
 * result. They then prefer what the entry's activity holds, where there is one, and fall back on
 * what the entry itself keeps.
 */
#include "api/commands/query_commands.h"

#include "cards/hand_categories.h"
#include "cards/hand_evaluator.h"
#include "engine/activity/cfr_solver_activity.h"
#include "engine/registry/user_solution_engine.h"
#include "remote/user_data_store_proxy.h"

namespace quandrel {
namespace {

HandCards ParseHand(const std::optional<std::string>& text) {
  return HandCards::Of(CardsSet::Parse(Preconditions::NotNull(text, "PokerPockets.ParseCards(cardsString)")));
}

// The check covers the board and the hand together and comes before the evaluation; `guard` tells
// which player's cards failed it.
HandValue Evaluate(HandCards community, HandCards hand, std::string_view guard) {
  const HandCards combined = HandCards::Combine(community, hand);
  Preconditions::IsTrue(combined.IsValid(), guard);
  return HandEvaluator::Evaluate(combined);
}

// The names are views, so each is copied into a string that the reply owns.
std::vector<std::string> ToTexts(std::span<const std::string_view> names) { return {names.begin(), names.end()}; }

std::optional<HistoryMeta> FindEntry(const std::shared_ptr<UserSolutionEngine>& engine, const Guid& id) {
  return engine ? engine->TryGetHistoryMeta(id) : std::nullopt;
}

}  // namespace

std::string EvaluateOutcomeCommand::Execute() const {
  const HandCards community = ParseHand(Input.Community);
  const HandCards ip_hand = ParseHand(Input.HandIp);
  const HandCards oop_hand = ParseHand(Input.HandOop);
  const HandValue ip = Evaluate(community, ip_hand, "powerIp.IsCompatible");
  const HandValue oop = Evaluate(community, oop_hand, "powerOop.IsCompatible");
  // The greater value wins, so equal values must be told apart first: the comparison alone would
  // give a tie to OOP.
  return ip == oop ? "TIE" : std::string(ToText(ip > oop ? Owner::IP : Owner::OOP));
}

// The answer is true whenever the call returns, and says nothing about whether the sessions have
// been fetched yet.
bool ForceSessionsRefreshCommand::Execute() const {
  UserData.ExtendSessionChecks();
  return true;
}

GetConfigurationApi::Result GetConfigurationCommand::Execute() const {
  return {ToTexts(HandCategories::MadeHandStaticOrder), ToTexts(HandCategories::DrawStaticOrder)};
}

// Entries marked `LazyLoad` are left out. The others go out through `ToDto`, not in the light form
// that a poll sends.
GetHistoryApi::Result GetHistoryCommand::Execute() const {
  const std::shared_ptr<UserSolutionEngine> engine = Services.EngineOf(Session);
  engine->RequireHistory();
  std::vector<HistoryRecordDto> history;
  for (const HistoryMeta& entry : engine->GetHistoryMetas()) {
    if (!entry.History().LazyLoad) history.push_back(entry.ToDto());
  }
  return {std::move(history)};
}

// Each step passes a null on to the next, so a missing entry, activity or history ends in the same
// empty answer. A history that exists is copied into the reply.
std::optional<ExploitabilityHistory> GetExploitabilityReportCommand::Execute() const {
  const std::optional<HistoryMeta> entry = FindEntry(Engine, Id);
  const auto activity = entry ? entry->Activity() : nullptr;
  const auto history = activity ? activity->GetStatistics().ExploitabilityHistory : nullptr;
  return history ? std::optional(*history) : std::nullopt;
}

std::optional<CompoundTaskKeyDto> GetSolverKeyCommand::Execute() const {
  const std::optional<HistoryMeta> entry = FindEntry(Engine, Id);
  if (!entry) return std::nullopt;
  if (const auto activity = entry->Activity()) return activity->GetCompoundTaskKey().ToDto();
  // The first key present wins. An entry without an activity or a generated key answers its
  // normalized key, even if it has the plain one too.
  for (const auto* key : {&entry->Data().GeneratedKey, &entry->History().NormalizedKey, &entry->History().Key}) {
    if (*key) return (*key)->ToDto();
  }
  return std::nullopt;
}

std::optional<SolverStaticDto> GetSolverStaticCommand::Execute() const {
  const std::optional<HistoryMeta> entry = FindEntry(Engine, Id);
  if (!entry) return std::nullopt;
  const std::shared_ptr<const CfrStaticBuilder>& own = entry->Data().CfrStaticBuilder;
  // The entry's own builder is used only once the state is prepared; having a builder is not
  // enough.
  return own && entry->State.IsPrepared() ? entry->GetSolverStatic(*own) : entry->GetSolverStatic();
}

std::optional<SolverStatistics> GetStatisticsCommand::Execute() const {
  const std::optional<HistoryMeta> entry = FindEntry(Engine, Id);
  if (!entry) return std::nullopt;
  // Fetched once, so that the statistics and the failure check below rest on the same activity.
  // When there is one, its own status and report stand.
  const auto activity = entry->Activity();
  SolverStatistics statistics = activity ? activity->GetStatistics() : SolverStatistics();
  if (!activity && entry->Status == HistoryStatus::Failed) {
    // It failed before it had an activity, and no other reply gives the reason.
    statistics.Status = entry->Status;
    statistics.ErrorReport = entry->ErrorReport;
  }
  // `Engine` cannot be null here, since an entry was found through it.
  statistics.Session = Engine->Session();
  return statistics;
}

}  // namespace quandrel
