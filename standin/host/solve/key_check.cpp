#include "host/solve/key_check.h"

#include <strings.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>

#include "host/solve/range_notation.h"

namespace quandrel::host {
namespace {

/// The values that the library knows for each member of a rule.
struct RuleMember {
  std::string_view Name;
  std::span<const std::string_view> Values;
};
constexpr std::string_view kPlayers[] = {"IP", "OOP"}, kStates[] = {"Bet", "Raise"},
                           kPhases[] = {"Flop", "Turn", "River"};
constexpr RuleMember kRuleMembers[] = {{"player", kPlayers}, {"state", kStates}, {"phase", kPhases}};

/// The families of hand categories, which a lock may name as well as the categories that the library lists.
constexpr std::string_view kCategoryGroups[] = {"Flush", "Top Pair", "High card"};

bool EqualsIgnoringCase(std::string_view one, std::string_view other) {
  return one.size() == other.size() && strncasecmp(one.data(), other.data(), one.size()) == 0;
}

/// The library finds members in any letter case.
const Json& Find(const Json& parent, std::string_view name) {
  static const Json absent;
  if (!parent.is_object()) return absent;
  for (const auto& [key, value] : parent.get_object()) {
    if (EqualsIgnoringCase(key, name)) return value;
  }
  return absent;
}

std::string Quoted(std::string_view text) { return ToText(Json(text)); }

std::optional<std::string> RangeOversight(const std::string& whose, const Json& range) {
  if (!range.is_string()) return std::nullopt;
  const std::optional<UnknownItem> unknown = FindUnknownItem(range.get_string());
  if (!unknown) return std::nullopt;
  const std::string dropped = unknown->Left == 1 ? "it is left out"
                              : unknown->Left == 2
                                  ? "it and the item after it are left out"
                                  : fmt::format("it and the {} items after it are left out", unknown->Left - 1);
  return fmt::format("{} stops before {}, which is no range item, so {}", whose, Quoted(unknown->Item), dropped);
}

void CheckRules(const Json& rules, std::vector<std::string>& oversights) {
  if (!rules.is_array()) return;
  for (size_t i = 0; i < rules.get_array().size(); ++i) {
    for (const RuleMember& member : kRuleMembers) {
      const Json& value = Find(rules.get_array()[i], member.Name);
      if (value.is_null()) continue;
      const std::string text = value.is_string() ? std::string(value.get_string()) : ToText(value);
      if (std::ranges::count(member.Values, text) > 0) continue;
      const std::string_view last = member.Values.back();
      oversights.push_back(fmt::format("rule {} has \"{}\": {}, which is not {} or {}", i + 1, member.Name,
                                       ToText(value), fmt::join(member.Values.first(member.Values.size() - 1), ", "),
                                       last));
    }
  }
}

/// The names of the hand categories and their groups, asked of the library only when a lock needs them.
class CategoryNames {
 public:
  explicit CategoryNames(const Library& library) : library_(library) {}

  /// The name itself, a name that differs from it only in letter case, or none.
  std::optional<std::string> Closest(std::string_view key) {
    if (names_.empty()) Load();
    if (names_.contains(std::string(key))) return std::string(key);
    const auto similar =
        std::ranges::find_if(names_, [&](const std::string& name) { return EqualsIgnoringCase(name, key); });
    return similar == names_.end() ? std::nullopt : std::optional(*similar);
  }

 private:
  void Load() {
    const Json configuration = library_.Ask("GetConfiguration");
    for (const std::string_view list : {"madeHandStaticOrder", "drawStaticOrder"}) {
      for (const Json& name : List(configuration, list)) names_.emplace(name.as_string());
    }
    names_.insert(std::begin(kCategoryGroups), std::end(kCategoryGroups));
  }

  const Library& library_;
  std::set<std::string> names_;
};

void CheckLocks(const Json& locks, CategoryNames& categories, std::vector<std::string>& oversights) {
  if (!locks.is_array()) return;
  for (const Json& lock : locks.get_array()) {
    const Json &node = Find(lock, "nodeId"), &runouts = Find(lock, "runouts"), &pockets = Find(lock, "pockets");
    if (!pockets.is_object()) continue;
    std::string where = "the lock at " + (node.is_string() ? std::string(node.get_string()) : "F");
    if (runouts.is_string() && !runouts.get_string().empty()) where += fmt::format(" ({})", runouts.get_string());

    for (const auto& [key, strategy] : pockets.get_object()) {
      const std::optional<std::string> category = categories.Closest(key);
      const std::optional<UnknownItem> unknown = FindUnknownItem(key);
      if (category == key || !unknown) continue;
      if (unknown->Read > 0) {
        oversights.push_back(*RangeOversight("the range " + Quoted(key) + " of " + where, Json(key)));
        continue;
      }
      std::string text = fmt::format("{} names {}, which is no range, hand category or group, so it locks nothing",
                                     where, Quoted(key));
      if (category) text += fmt::format(" (did you mean {}?)", Quoted(*category));
      oversights.push_back(std::move(text));
    }
  }
}

}  // namespace

std::vector<std::string> FindOversights(const Library& library, const std::string& key) {
  boost::json::error_code error;
  const Json root = boost::json::parse(key, error, {}, {.allow_trailing_commas = true});
  if (error) return {};

  std::vector<std::string> oversights;
  const Json& task = Find(root, "task");
  for (const auto& [player, name] : {std::pair{"OOP", "oopRange"}, std::pair{"IP", "ipRange"}}) {
    if (auto oversight = RangeOversight(std::string(player) + "'s range", Find(task, name))) {
      oversights.push_back(*oversight);
    }
  }
  CheckRules(Find(task, "rules"), oversights);
  CategoryNames categories(library);
  CheckLocks(Find(root, "locks"), categories, oversights);
  return oversights;
}

}  // namespace quandrel::host
