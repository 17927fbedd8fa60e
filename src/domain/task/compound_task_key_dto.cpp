/*
 * Merges two key records, with this one taking precedence, and converts the record to and from
 * JSON and text. The merge copies what belongs to this key alone, then fills chosen gaps, and
 * settles the task last.
 */
#include "domain/task/compound_task_key_dto.h"

#include "domain/task/optional_members.h"
#include "utilities/text/multiline.h"

namespace quandrel {

void CompoundTaskKeyDto::Validate() const {
  if (Task) Task->Validate();
}

CompoundTaskKeyDto CompoundTaskKeyDto::MergeWith(const CompoundTaskKeyDto& other) const {
  CompoundTaskKeyDto merged{.Task = Task,
                            .Locks = Locks,
                            .BatchMeta = other.BatchMeta,
                            .TreeEnhancer = TreeEnhancer,
                            .Pure = Pure,
                            .SourceId = SourceId};
  // Works through member pointers: this key's value if present, else the other's.
  const auto take = [&](auto member) { merged.*member = this->*member ? this->*member : other.*member; };
  take(&CompoundTaskKeyDto::TargetExploitability);
  take(&CompoundTaskKeyDto::Meta);
  take(&CompoundTaskKeyDto::GameHistory);
  // Looks at this key's own task, so a task taken over from `other` below does not bring the
  // tournament members with it.
  if (Task && Task->Payouts) {
    take(&CompoundTaskKeyDto::Tournament);
    take(&CompoundTaskKeyDto::BlindStructure);
    take(&CompoundTaskKeyDto::MttSettings);
    take(&CompoundTaskKeyDto::HasSmallBlind);
    take(&CompoundTaskKeyDto::Sizing);
  }
  if (Task && other.Task) {
    // The bounty comes from the other key's tournament, whether or not that tournament was kept
    // above.
    merged.Task =
        Task->MergeWith(*other.Task, other.Tournament ? KnockoutBountyPerPlayer(*other.Tournament) : std::nullopt);
  }
  FillGap(merged.Task, other.Task);
  return merged;
}

std::optional<double> CompoundTaskKeyDto::KnockoutBountyPerPlayer(const TournamentDto& tournament) {
  // Absent factors count as 0 and give no bounty. A coefficient of 0.5, a pool of 1000 and 10
  // players give 500 / 10 = 50.
  const double bounty_pool = tournament.KnockoutCoefficient.value_or(0) * tournament.PrizePool.value_or(0);
  if (bounty_pool > 0 && tournament.SngPlayerCount > 0) return bounty_pool / tournament.SngPlayerCount;
  return std::nullopt;
}

Json CompoundTaskKeyDto::ToJson() const { return {WriteMembers(*this)}; }

CompoundTaskKeyDto CompoundTaskKeyDto::FromJson(const Json& node) { return ReadMembers<CompoundTaskKeyDto>(node); }

std::string CompoundTaskKeyDto::ToStringMultilined(std::string_view indent) const {
  return MembersMultilined(*this, indent);
}

}  // namespace quandrel
