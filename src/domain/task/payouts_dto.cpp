/*
 * Converts payouts between their JSON record and the model, validates a record and merges two of
 * them. The model uses empty lists and `Auto` where the record has absent members, and prizes
 * travel as the compact text of `number_list`. `Validate` works on the record because it can still
 * tell an absent list from an empty one, a difference that `ToPayouts` removes.
 */
#include "domain/task/payouts_dto.h"

#include <algorithm>

#include "domain/task/number_list.h"
#include "utilities/preconditions.h"
#include "utilities/text/multiline.h"

namespace quandrel {
namespace {

using namespace Preconditions;
using Amounts = std::vector<double>;

std::optional<Amounts> AbsentIfEmpty(const Amounts& amounts) {
  return amounts.empty() ? std::nullopt : std::optional(amounts);
}

// An absent list counts as no players, so `PlayerCount` works on incomplete records too.
size_t CountOf(const std::optional<Amounts>& amounts) { return amounts ? amounts->size() : 0; }

size_t PlayerCount(const PayoutsDto& dto) { return CountOf(dto.StacksOnTheTable) + CountOf(dto.StacksOnOtherTables); }

bool IsPositive(double amount) { return amount > 0; }

// `Auto` is written as absent, and `ParseModel` turns absent back into `Auto`.
template <class Model>
std::optional<std::string> ModelName(Model model) {
  return model == Model::Auto ? std::nullopt : std::optional<std::string>(EnumNameMap<Model>::NameOf(model));
}

// An unknown name is not an error: it gives `Auto`, just as an absent one does.
template <class Model>
Model ParseModel(const std::optional<std::string>& name) {
  return EnumNameMap<Model>::TryParse(name).value_or(Model::Auto);
}

void ValidateKnockout(const PayoutsDto& dto) {
  if (dto.Knockout) {
    Positive(*dto.Knockout, "Knockout.Value");
    // The two ends of the range come together or not at all.
    Equal(dto.KnockoutsPlacesFrom.has_value(), dto.KnockoutsPlacesTo.has_value(), "KnockoutsPlacesFrom.HasValue");
  } else {
    // Without a flat bounty, the model and the range that describe it must be absent as well.
    IsNull(dto.KnockoutsModel, "KnockoutsModel");
    IsFalse(dto.KnockoutsPlacesFrom.has_value(), "KnockoutsPlacesFrom.HasValue");
    IsFalse(dto.KnockoutsPlacesTo.has_value(), "KnockoutsPlacesTo.HasValue");
  }
}

void ValidateProgressiveKnockouts(const PayoutsDto& dto) {
  if (const auto& bounties = dto.ProgressiveKnockouts) {
    IsFalse(bounties->empty(), "ProgressiveKnockouts.IsEmpty()");
    // One bounty for each player left, at this table and the others: 2 stacks here and 3 elsewhere
    // need 5 bounties.
    Equal(bounties->size(), PlayerCount(dto), "ProgressiveKnockouts.Length");
    IsTrue(std::ranges::all_of(*bounties, IsPositive), "ProgressiveKnockouts.All(v => v > 0)");
  } else {
    IsNull(dto.ProgressiveKnockoutsModel, "ProgressiveKnockoutsModel");
  }
}

}  // namespace

PayoutsDto PayoutsDto::FromPayouts(const Payouts& payouts) {
  PayoutsDto dto{.Positions = payouts.Positions,
                 .StacksOnTheTable = AbsentIfEmpty(payouts.StacksOnTheTable),
                 .BetsOnTheTable = AbsentIfEmpty(payouts.BetsOnTheTable),
                 .StacksOnOtherTables = AbsentIfEmpty(payouts.StacksOnOtherTables),
                 .Places = FormatNumbers(payouts.Places),
                 .Knockout = payouts.Knockout,
                 .ProgressiveKnockouts = AbsentIfEmpty(payouts.ProgressiveKnockouts),
                 .KnockoutsModel = ModelName(payouts.KnockoutsModel),
                 .ProgressiveKnockoutsModel = ModelName(payouts.ProgressiveKnockoutsModel)};
  // The model's single range is split into two members of the record, which are both set or both
  // absent.
  if (const auto& range = payouts.KnockoutsPlacesRange) {
    dto.KnockoutsPlacesFrom = range->From;
    dto.KnockoutsPlacesTo = range->To;
  }
  return dto;
}

Payouts PayoutsDto::ToPayouts() const {
  Payouts payouts{
      .Positions = Positions,
      .StacksOnTheTable = StacksOnTheTable.value_or(Amounts()),
      .BetsOnTheTable = BetsOnTheTable.value_or(Amounts()),
      .StacksOnOtherTables = StacksOnOtherTables.value_or(Amounts()),
      .Places = ParseNumbers(Places.value_or("")),
      .Knockout = Knockout,
      .ProgressiveKnockouts = ProgressiveKnockouts.value_or(Amounts()),
      .KnockoutsModel = ParseModel<quandrel::KnockoutsModel>(KnockoutsModel),
      .ProgressiveKnockoutsModel = ParseModel<quandrel::ProgressiveKnockoutsModel>(ProgressiveKnockoutsModel)};
  // A range needs both ends; one end alone leaves it absent in the model.
  if (KnockoutsPlacesFrom && KnockoutsPlacesTo)
    payouts.KnockoutsPlacesRange = {*KnockoutsPlacesFrom, *KnockoutsPlacesTo};
  return payouts;
}

// Absent for no values, so that an empty list of prizes reads back as an empty list.
std::optional<std::string> PayoutsDto::FormatNumbers(std::span<const double> values) {
  return values.empty() ? std::nullopt : std::optional(number_list::Format(values));
}

// Empty text gives an empty list, which is how `ToPayouts` handles absent prizes.
std::vector<double> PayoutsDto::ParseNumbers(std::string_view text) {
  return number_list::Expand(number_list::ParseRuns(text));
}

void PayoutsDto::Validate() const {
  QD_GUARD(NotNull, Positions);
  // The guard for a missing list runs before its stacks are looked at.
  IsTrue(std::ranges::all_of(QD_GUARD(NotNull, StacksOnTheTable), IsPositive), "StacksOnTheTable.All(v => v > 0)");
  QD_GUARD(IsFalse, IsEmpty());
  if (BetsOnTheTable) {
    IsFalse(BetsOnTheTable->empty(), "BetsOnTheTable.IsEmpty()");
    // A bet may be 0, for a seat that has put nothing in, whereas stacks, prizes and bounties must
    // be positive.
    IsTrue(std::ranges::all_of(*BetsOnTheTable, [](double bet) { return bet >= 0; }),
           "BetsOnTheTable.All(v => v >= 0)");
  }
  if (Places) {
    IsFalse(Places->empty(), "Places.IsEmpty()");
    // Looks at the value of each run without expanding it, so "50*1000" costs one comparison.
    // Malformed text raises `ArgumentException` from `ParseRuns` instead of failing a guard.
    IsTrue(std::ranges::all_of(number_list::ParseRuns(*Places), IsPositive, &number_list::Run::Value),
           "Places.All(v => v > 0)");
  }
  if (StacksOnOtherTables) {
    IsFalse(StacksOnOtherTables->empty(), "StacksOnOtherTables.IsEmpty()");
    IsTrue(std::ranges::all_of(*StacksOnOtherTables, IsPositive), "StacksOnOtherTables.All(v => v > 0)");
  }
  ValidateKnockout(*this);
  ValidateProgressiveKnockouts(*this);
}

// Keeps this record's seats, stacks and bets at the table and takes the other tables, the prizes,
// the flat bounty and both models from `other`. Members that `other` lacks are cleared, not kept.
// Neither input changes.
PayoutsDto PayoutsDto::MergeWith(const PayoutsDto& other, std::optional<double> bounty_per_player) const {
  PayoutsDto merged = *this;
  merged.StacksOnOtherTables = other.StacksOnOtherTables;
  merged.Places = other.Places;
  merged.Knockout = other.Knockout;
  merged.KnockoutsModel = other.KnockoutsModel;
  merged.ProgressiveKnockoutsModel = other.ProgressiveKnockoutsModel;
  merged.ProgressiveKnockouts.reset();
  // Only the presence of the other record's progressive bounties counts; their amounts are not
  // used. The known amounts come from this record.
  if (other.ProgressiveKnockouts) {
    Amounts& bounties = merged.ProgressiveKnockouts.emplace(ProgressiveKnockouts.value_or(Amounts()));
    // The count is taken from `merged`, so the other tables' stacks must already be in place.
    // Without this check the resize below would silently cut bounties off.
    if (bounties.size() > PlayerCount(merged))
      throw ArgumentException("There are more progressiveKnockouts than players");
    // Fills up the players whose bounty is not known. Bounties [10, 20] with five players and 5
    // per player become [10, 20, 5, 5, 5]; without a given amount each added bounty is 1.
    bounties.resize(PlayerCount(merged), bounty_per_player.value_or(1));
  }
  return merged;
}

std::string PayoutsDto::ToStringMultilined(std::string_view indent) const { return MembersMultilined(*this, indent); }

}  // namespace quandrel
