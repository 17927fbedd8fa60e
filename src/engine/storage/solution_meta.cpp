/*
 * Turns a solution's metadata into one-line or indented text and compares two of them by value; a
 * new field has to be added by hand to the indented text and to the comparison.
 */
#include "engine/storage/solution_meta.h"

#include <tuple>

#include "solver/exploitability/exploitability.h"
#include "utilities/text/formatting.h"
#include "utilities/text/multiline.h"

namespace quandrel {

std::string SolutionMeta::ToString() const {
  RecordText text(std::string("Meta"));
  // Visits the members that the header's `BOOST_DESCRIBE_CLASS` names, so one left out there stays
  // out of this text.
  ForEachMember(*this, [&](std::string_view name, const auto& member) { text.Add(name, member); });
  return text.ToString();
}

std::string SolutionMeta::ToStringMultilined(std::string_view indent) const {
  // Picks its members itself and leaves out `CompoundKeyJson`, which `ToString` gives.
  return MultilineHelper("ISolverDiskStorageService.Meta", indent)
      .Append(Version, "Version")
      .Append(Intro, "Intro")
      .Append(Name, "Name")
      .Append(Time, "Time")
      .Append(Compact, "Compact")
      .Append(Normalized, "Normalized")
      .Append(HalfPrecision, "HalfPrecision")
      .Append(Compressed, "Compressed")
      .AppendValue(Created, "Created")
      .Append(ToSizeString(MemoryRequired), "MemoryRequired")
      .Append(TreeSize, "TreeSize")
      .AppendValue(Exploitability, "Exploitability")
      .Append(IdUser, "IdUser")
      .Append(ToSizeString(FileSize), "FileSize")
      .ToString();
}

bool SolutionMeta::operator==(const SolutionMeta& other) const {
  const auto values = [](const SolutionMeta& m) {
    // The tuple holds references into `m`, so no string is copied; taking `m` by value would leave
    // them dangling.
    return std::tie(m.Version, m.Intro, m.Name, m.CompoundKeyJson, m.Time, m.Compact, m.Normalized, m.HalfPrecision,
                    m.Compressed, m.Created, m.MemoryRequired, m.TreeSize, m.FileSize, m.IdUser, m.UserEmail);
  };
  // Two set pointers compare by content, so separately read copies can be equal; otherwise the
  // pointers themselves compare, equal only when both are null.
  const bool same_exploitability = Exploitability && other.Exploitability ? *Exploitability == *other.Exploitability
                                                                          : Exploitability == other.Exploitability;
  return same_exploitability && values(*this) == values(other);
}

}  // namespace quandrel
