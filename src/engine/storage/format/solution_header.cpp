/*
 * Builds the header message of a solution file and turns a header read back into the engine's
 * metadata. `BuildHeader` draws on the solution, its builder and its work, and stores the task key
 * as JSON text, which `ParseStoredKey` turns back into a key. `IsSupportedFile` judges version and
 * precision separately: `ToSolutionMeta` does not ask it, so a header whose payload cannot be read
 * can still be converted.
 */
#include "engine/storage/format/solution_header.h"

#include <chrono>
#include <ranges>

#include <google/protobuf/util/time_util.h>

#include "Proto/Domain.pb.h"
#include "domain/json/dto.h"
#include "domain/task/compound_task_key.h"
#include "domain/task/compound_task_key_dto.h"
#include "engine/storage/format/exploitability_mapping.h"

namespace quandrel {
namespace {

using google::protobuf::Timestamp;
using google::protobuf::util::TimeUtil;

constexpr char kIntro[] = "QDL";

Timestamp ToTimestamp(DateTime moment) {
  // Rounds down rather than towards zero, so that the nanoseconds are not negative before 1970: a
  // quarter of a second before the epoch becomes -1 seconds and 750,000,000 nanoseconds.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(moment.Utc());
  Timestamp stamp;
  stamp.set_seconds(seconds.time_since_epoch().count());
  stamp.set_nanos(std::chrono::nanoseconds(moment.Utc() - seconds).count());
  return stamp;
}

/// None outside the years 1 to 9999.
std::optional<DateTime> FromTimestamp(const Timestamp& stamp) {
  if (stamp.seconds() < TimeUtil::kTimestampMinSeconds || stamp.seconds() > TimeUtil::kTimestampMaxSeconds) return {};
  if (stamp.nanos() < 0 || stamp.nanos() >= std::nano::den) return {};
  // Whatever is finer than one tick of `DateTime` is dropped.
  const auto fraction = std::chrono::floor<DateTime::Ticks>(std::chrono::nanoseconds(stamp.nanos()));
  return DateTime::FromUtc(std::chrono::sys_seconds(std::chrono::seconds(stamp.seconds())) + fraction);
}

bool IsReadableVersion(std::string_view version) {
  std::vector<int> numbers;
  for (const auto part : std::views::split(version, '.')) {
    // A part that is no number becomes -1 and is refused together with negative ones, as in
    // "1.7.x".
    numbers.push_back(ParseInteger<int>({part.begin(), part.end()}).value_or(-1));
    if (numbers.back() < 0) return false;
  }
  // The count is tested first, so a lone "1" fails before `numbers[1]` is read. "1.7.0" gives 1,
  // 7, 0 and passes; "1.8.0" does not.
  return numbers.size() >= 2 && numbers.size() <= 4 && numbers[0] == 1 && (numbers[1] == 6 || numbers[1] == 7);
}

}  // namespace

int IdUserOf(const SolverWork& work) {
  // A work without a session counts the same as a session without a user.
  return work.Session() && work.Session()->User ? work.Session()->User->IdUser : -1;
}

std::string UserEmailOf(const SolverWork& work) {
  return work.Session() && work.Session()->User ? work.Session()->User->Email.value_or("") : "";
}

MetaDto BuildHeader(const CfrViewer::Data& solution, const CompoundTaskKey& key, const std::string& name,
                    DateTime created) {
  const CfrStaticBuilder& builder = *solution.Static->GetBuilder();
  MetaDto header;
  header.set_version(kFormatVersion);
  header.set_intro(kIntro);
  header.set_name(name);
  header.set_compoundkeyjson(ToJsonText(key.ToDto()));
  header.set_time(solution.Time);
  header.set_compact(true);
  header.set_normalized(true);
  // Must agree with what `WriteSolverEntry` does: `SolverFile` goes by this flag to open the
  // payload as an archive, and would otherwise take the archive's bytes for plain frames.
  header.set_compressed(true);
  *header.mutable_created() = ToTimestamp(created);
  header.set_memoryrequired(builder.SizeOf);
  header.set_treesize(builder.Tree().Count());
  // Left unset if there is none, so that `ToSolutionMeta` gives a null pointer and not an
  // exploitability of zeros.
  if (solution.Exploitability)
    *header.mutable_exploitability() = ToExploitabilityDto(*solution.Exploitability, builder);
  header.set_iduser(IdUserOf(*builder.Work()));
  header.set_useremail(UserEmailOf(*builder.Work()));
  header.set_withsymmetry(builder.Work()->SuitSymmetry().has_value());
  return header;
}

bool IsSupportedFile(const MetaDto& header) { return !header.halfprecision() && IsReadableVersion(header.version()); }

// Path and size come from the caller, as the header holds neither. `Created` is empty both for a
// header without a time and for one whose time is out of range.
SolutionMeta ToSolutionMeta(const MetaDto& header, std::filesystem::path path, uint64_t file_size, bool sums_only) {
  return {
      .Version = header.version(),
      .Intro = header.intro(),
      .Name = header.name(),
      .CompoundKeyJson = header.compoundkeyjson(),
      .Time = header.time(),
      .Compact = header.compact(),
      .Normalized = header.normalized(),
      .HalfPrecision = header.halfprecision(),
      .Compressed = header.compressed(),
      .Created = header.has_created() ? FromTimestamp(header.created()) : std::nullopt,
      .MemoryRequired = header.memoryrequired(),
      .TreeSize = header.treesize(),
      .Exploitability = header.has_exploitability() ? std::make_shared<const Exploitability>(
                                                          FromExploitabilityDto(header.exploitability(), sums_only))
                                                    : nullptr,
      .FileSize = static_cast<int64_t>(file_size),
      .IdUser = header.iduser(),
      .UserEmail = header.useremail(),
      .Path = std::move(path),
  };
}

CompoundTaskKey ParseStoredKey(std::string_view json) {
  return CompoundTaskKey::FromDto(Preconditions::NotNull(FromJsonText<CompoundTaskKeyDto>(json), "CompoundKeyJson"));
}

}  // namespace quandrel
