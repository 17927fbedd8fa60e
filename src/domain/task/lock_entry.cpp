/*
 * Converts strategy locks between JSON records and the model, checks the runouts of requested
 * locks, and carries a lock over to a node with other actions. Reading narrows frequencies to
 * single precision and refuses a strategy whose sum does not survive that. `ValidateRunouts` is a
 * separate step on the records, which `FromDtos` does not call, so a caller that wants the check
 * must ask for it. `LockEntryMapping::Apply` finds the places of the target's action codes once
 * and then reorders each pocket's strategy by them.
 */
#include "domain/task/lock_entry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "domain/json/json.h"
#include "domain/task/optional_members.h"
#include "utilities/preconditions.h"

namespace quandrel {
namespace {

// An absent strategy stays absent, which is why `CheckSum` can read `kept` as soon as it knows
// that `given` is present.
template <class To, class From>
std::optional<std::vector<To>> WithPrecision(const std::optional<std::vector<From>>& strategy) {
  return ConvertIfPresent(strategy, [](const auto& values) { return std::vector<To>(values.begin(), values.end()); });
}

/// A lock plays each action in proportion to its frequency, in single precision. A sum that it cannot hold would
/// play the wrong strategy: [5e-324, 0] would become zeros, which play all actions alike. Zeros themselves are meant.
void CheckSum(const std::optional<std::vector<double>>& given, const std::optional<std::vector<float>>& kept,
              const std::string& pocket) {
  if (!given) return;
  const double sum = std::accumulate(given->begin(), given->end(), 0.0);
  // The start value 0.0 makes this sum run in double precision, so the adding itself does not
  // round to single precision.
  const double kept_sum = std::accumulate(kept->begin(), kept->end(), 0.0);
  // Both sums have to be 0: a `kept_sum` of 0 beside a positive `sum` means that the frequencies
  // were lost in the conversion.
  const bool is_zeros = sum == 0 && kept_sum == 0;
  // The bound is the smallest normal float, about 1.18e-38, so [1e-40, 0] is refused although a
  // float can still hold it roughly. Negative sums, infinities and NaN fail here too.
  if (is_zeros || (std::isfinite(kept_sum) && kept_sum >= std::numeric_limits<float>::min())) return;
  Preconditions::FailWith("pockets[" + pocket + "].strategy", "the strategy sums to ", sum,
                          ", which is neither 0 nor a positive number that single precision holds");
}

/// The place of each of the `wanted` codes among `codes`.
std::vector<size_t> PlacesOf(std::span<const std::string> wanted, const std::vector<std::string>& codes) {
  std::vector<size_t> places;
  for (const std::string& code : wanted) {
    const auto found = std::ranges::find(codes, code);
    // An unknown code turns into -1, which fails the guard under the code's own name. With codes
    // A, B, C and wanted C, A the places are 2 and 0.
    places.push_back(Preconditions::NonNegative(found == codes.end() ? -1 : found - codes.begin(), code));
  }
  return places;
}

// Picks frequencies by place and does not rescale them: [0.2, 0.3, 0.5] with places 2, 0 gives
// [0.5, 0.2]. The guard stops a strategy that is shorter than the node's list of actions.
std::vector<float> Reorder(const std::vector<float>& strategy, const std::vector<size_t>& order) {
  std::vector<float> reordered;
  for (const size_t place : order) {
    reordered.push_back(strategy[Preconditions::LessThan(place, strategy.size(), "Strategy.Length")]);
  }
  return reordered;
}

}  // namespace

std::string PocketEntry::ToString() const {
  ToStringHelper text("PocketEntry");
  text.Add(Strategy);
  if (Type) text.AddNamed("Type", Type);
  return text.ToString();
}

LockEntry LockEntry::FromDto(const LockEntryDto& dto) {
  LockEntry entry{dto.NodeId, RunoutsFilter::Parse(dto.Runouts)};
  // Absent pockets stay absent rather than becoming an empty map, and `ToDto` keeps that
  // difference.
  if (!dto.Pockets) return entry;
  auto& pockets = entry.Pockets.emplace();
  for (const auto& [pocket, item] : *dto.Pockets) {
    const PocketEntryDto& lock = Preconditions::NotNull(item, "pockets");
    std::optional<std::vector<float>> strategy = WithPrecision<float>(lock.Strategy);
    // Has to run before the strategy is moved into the entry on the next line.
    CheckSum(lock.Strategy, strategy, pocket);
    // Appending keeps the record's order of pockets, which matters when entries are compared.
    pockets.emplace_back(pocket, PocketEntry{std::move(strategy), lock.Type});
  }
  return entry;
}

std::vector<LockEntry> LockEntry::FromDtos(const NullableList<LockEntryDto>& dtos) {
  return FromNullableList(dtos, "locks", FromDto);
}

void LockEntry::ValidateRunouts(const NullableList<LockEntryDto>& dtos, CardsSet board) {
  if (!dtos) return;
  for (const std::optional<LockEntryDto>& dto : *dtos) {
    if (!dto) continue;  // `FromDtos` refuses it.
    // A lock of the root has no id and is named `locks[#].runouts`, with the same code that
    // `NodeKey` uses.
    const std::string field = "locks[" + dto->NodeId.value_or("#") + "].runouts";
    const std::string text = QuotedText(dto->Runouts.value_or(""));
    const std::optional<quandrel::RunoutsFilter> filter = quandrel::RunoutsFilter::TryParseExact(dto->Runouts);
    if (!filter) Preconditions::FailWith(field, text, " names no runout: write cards such as Kh, Kh|2c or ?|2c");
    // A turn or river that the filter leaves open is absent here and skipped.
    for (const std::optional<Card> card : {filter->Turn, filter->River}) {
      if (card && board.Contains(*card))
        Preconditions::FailWith(field, text, " holds ", *card, ", which is on the board");
    }
    // Two absent cards compare equal, so the turn must be present before the comparison means that
    // one card is dealt twice.
    if (filter->Turn && filter->Turn == filter->River)
      Preconditions::FailWith(field, text, " deals ", *filter->Turn, " twice");
  }
}

// Widening to double is exact, so reading the result gives the same floats. The digits may differ
// from the first request: 0.1 is written as about 0.1000000015.
LockEntryDto LockEntry::ToDto() const {
  LockEntryDto dto{NodeId, RunoutsFilter.ToText()};
  if (!Pockets) return dto;
  auto& pockets = dto.Pockets.emplace();
  for (const auto& [pocket, lock] : *Pockets) {
    pockets.emplace_back(pocket, PocketEntryDto{WithPrecision<double>(lock.Strategy), lock.Type});
  }
  return dto;
}

NullableList<LockEntryDto> LockEntry::ToDtos(const std::vector<LockEntry>& entries) {
  return ToNullableList(entries, &LockEntry::ToDto);
}

std::string LockEntry::ToString() const {
  ToStringHelper text("LockEntry");
  text.AddNamed("NodeId", NodeId).AddNamed("RunoutsFilter", RunoutsFilter);
  if (Pockets) text.AddNamed("Pockets", Pockets);
  return text.ToString();
}

// Works on a copy, so `Entry` can be applied to several nodes. The copy keeps its node id and
// runouts; only the strategies change. The codes are looked up even when the lock has no pockets,
// so an unknown code fails in that case too.
LockEntry LockEntryMapping::Apply(std::span<const std::string> target_children) const {
  const std::vector<size_t> order = PlacesOf(target_children, Children);
  LockEntry carried = Entry;
  if (!carried.Pockets) return carried;
  for (auto& [pocket, lock] : *carried.Pockets) {
    // A pocket that has only a type and no strategy fails here.
    lock.Strategy = Reorder(Preconditions::NotNull(lock.Strategy, "Strategy"), order);
  }
  return carried;
}

std::string LockEntryMapping::ToString() const {
  return ToStringHelper("LockEntryMapping").Add(Entry).Add(Children).ToString();
}

}  // namespace quandrel
