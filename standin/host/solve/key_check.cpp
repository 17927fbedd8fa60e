#include "host/solve/key_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "host/cards.h"
#include "host/distance.h"
#include "host/solve/key_members.h"
#include "host/solve/range_notation.h"
#include "host/solve/spot.h"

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

constexpr size_t kFlopCards = 3;

/// The families of hand categories, which a lock may name as well as the categories that the library lists.
constexpr std::string_view kCategoryGroups[] = {"Flush", "Top Pair", "High card"};

/// What the library does not read of a range, in words that hold whether or not the key is solved.
std::string Dropped(size_t left) {
  if (left == 1) return "the library does not read it";
  if (left == 2) return "the library reads neither it nor the item after it";
  return fmt::format("the library reads neither it nor the {} items after it", left - 1);
}

/// Empty unless the label looks like a weight.
std::string WeightHint(const LabelledItem& item) {
  if (!item.Weighted) return "";
  return fmt::format("; {} is no weight: write {}", QuotedExcerpt(item.Label), QuotedExcerpt(*item.Weighted));
}

/// Where the library refuses a range, as it does a player's, or passes over it, as it does a lock's.
enum class LabelClash { Refused, PassedOver };

void CheckRange(const std::string& whose, const Json& range, LabelClash clash, KeyFindings& findings) {
  if (!range.is_string()) return;
  const RangeReading reading = ReadRange(range.get_string());
  if (reading.SecondLabel) {
    const LabelledItem& second = *reading.SecondLabel;
    const std::string text =
        fmt::format("{} has a second label, {} at {}", whose, QuotedExcerpt(second.Label), QuotedExcerpt(second.Item));
    if (clash == LabelClash::Refused) {
      findings.Refusals.push_back(text + ", and the library refuses a range with two" + WeightHint(second));
    } else {
      findings.Oversights.push_back(text + ", and a lock's range with two locks nothing" + WeightHint(second));
    }
  } else {
    for (const LabelledItem& item : reading.WeightLikeLabels) {
      findings.Oversights.push_back(
          fmt::format("{} has {}, where the library reads {} as a label, so {} is at full weight{}", whose,
                      QuotedExcerpt(item.Item), QuotedExcerpt(item.Label), item.Token, WeightHint(item)));
    }
  }
  for (const std::string& item : reading.WeightsOutOfBounds) {
    findings.Oversights.push_back(fmt::format(
        "{} has {}, whose weight is not from 0 to 100 % of a hand, and the library takes it as it stands, for this "
        "item and those after it until the next weight",
        whose, QuotedExcerpt(item)));
  }
  if (reading.Unknown) {
    findings.Oversights.push_back(fmt::format("{} stops before {}, which is no range item, so {}", whose,
                                              QuotedExcerpt(reading.Unknown->Item), Dropped(reading.Unknown->Left)));
  }
}

/// The names that the library reads in the record at `path`, empty for the key itself.
std::vector<std::string_view> MembersAt(std::string_view path) {
  std::vector<std::string_view> names;
  for (std::string_view member : kKeyMembers) {
    if (!path.empty() && !(member.starts_with(path) && member.substr(path.size()).starts_with('.'))) continue;
    member.remove_prefix(path.empty() ? 0 : path.size() + 1);
    if (member.find('.') == member.npos) names.push_back(member);
  }
  return names;
}

/// A member that the library reads at `path`, written `name` in any letter case, or else the closest one.
struct Match {
  std::string_view Member;
  bool IsExact = false;
};

/// The words of a name such as "raiseNestingLimit", in lower case.
std::vector<std::string> WordsOf(std::string_view name) {
  std::vector<std::string> words;
  for (const char c : name) {
    if (words.empty() || std::isupper(static_cast<unsigned char>(c))) words.emplace_back();
    words.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return words;
}

/// How many words `member` adds to those of `name`, if it has them all in their order, as "raiseNestingLimit" has those
/// of "raiseLimit". None for a name of one word, which too many members would have.
std::optional<size_t> WordsAdded(std::string_view name, std::string_view member) {
  const std::vector<std::string> words = WordsOf(name), member_words = WordsOf(member);
  if (words.size() < 2) return std::nullopt;
  auto next = member_words.begin();
  for (const std::string& word : words) {
    next = std::find(next, member_words.end(), word);
    if (next++ == member_words.end()) return std::nullopt;
  }
  return member_words.size() - words.size();
}

/// The closest in spelling, or else the one that adds the fewest words to the name.
std::optional<Match> MatchMember(std::string_view path, std::string_view name) {
  // No member is half as long, so a longer name is like none, and spelling it out would take long.
  constexpr size_t kLongestLike = 64;
  std::optional<Match> match, by_words;
  size_t closest = std::max<size_t>(1, name.size() / 3) + 1;
  std::optional<size_t> fewest_added;
  for (const std::string_view member : MembersAt(path)) {
    if (member == "*" || EqualsIgnoringCase(member, name)) return Match{member, true};
    if (name.size() > kLongestLike) continue;
    if (const size_t distance = Distance(member, name); distance < closest) {
      closest = distance;
      match = Match{member};
    }
    if (const std::optional<size_t> added = WordsAdded(name, member);
        added && (!fewest_added || added < fewest_added)) {
      fewest_added = added;
      by_words = Match{member};
    }
  }
  return match ? match : by_words;
}

/// `value` lies at `path` in the key, and is told to the user as `where`, such as "task.rules #2", empty for the key.
void CheckMembers(const Json& value, const std::string& path, const std::string& where,
                  std::vector<std::string>& oversights) {
  if (value.is_array()) {
    const boost::json::array& items = value.get_array();
    for (size_t i = 0; i < items.size(); ++i) {
      CheckMembers(items[i], path, fmt::format("{} #{}", where, i + 1), oversights);
    }
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [name, member] : value.get_object()) {
    const std::optional<Match> match = MatchMember(path, name);
    if (match && match->IsExact) {
      const std::string inner = path.empty() ? std::string(match->Member) : path + "." + std::string(match->Member);
      const std::string inner_where = where.empty() ? std::string(name) : where + "." + std::string(name);
      if (!MembersAt(inner).empty()) CheckMembers(member, inner, inner_where, oversights);
      continue;
    }
    std::string text = fmt::format("{} in {} is no member that the library reads", QuotedExcerpt(name),
                                   where.empty() ? "the key" : where);
    if (match) text += fmt::format(" (did you mean {}?)", QuotedExcerpt(match->Member));
    oversights.push_back(std::move(text));
  }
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
      oversights.push_back(fmt::format("task.rules #{} has \"{}\": {}, which is not {} or {}", i + 1, member.Name,
                                       ToText(value), fmt::join(member.Values.first(member.Values.size() - 1), ", "),
                                       last));
    }
  }
}

/// A number as the library reads it, which takes one in quotes too; NaN for what it cannot read, which it names itself.
double NumberRead(const Json& value);

/// The values of a task that shape its tree and that the library takes unchecked, where they make no sense as they
/// stand: a threshold for one kind of bet outside the range that "allinThreshold" keeps to, or missing for a player, a
/// negative extra pot or nesting limit, an empty action, and a modification that neither adds nor deletes.
void CheckTreeShape(const Json& task, std::vector<std::string>& oversights) {
  constexpr double kLeastThreshold = 0.4, kGreatestThreshold = 1;
  for (const std::string_view name : {"betAllinThreshold", "raiseAllinThreshold"}) {
    const Json& threshold = Find(task, name);
    if (!threshold.is_object()) continue;
    for (const auto& [position, player] : {std::pair{"ip", "IP"}, std::pair{"oop", "OOP"}}) {
      const Json& value = Find(threshold, position);
      const double number = NumberRead(value);
      if (value.is_null()) {
        oversights.push_back(
            fmt::format("\"{}\" gives no \"{}\", so {}'s is 0, outside the {} to {} that "
                        "\"allinThreshold\" keeps to",
                        name, position, player, kLeastThreshold, kGreatestThreshold));
      } else if (!(number >= kLeastThreshold && number <= kGreatestThreshold)) {
        oversights.push_back(
            fmt::format("\"{}\".\"{}\", {}, is outside the {} to {} that \"allinThreshold\" keeps to, "
                        "and the library takes it unchecked",
                        name, position, ToText(value), kLeastThreshold, kGreatestThreshold));
      }
    }
  }
  if (const Json& extra = Find(task, "extraAllinPotForBetThreshold"); extra.is_object()) {
    for (const std::string_view position : {"ip", "oop"}) {
      const Json& value = Find(extra, position);
      if (!value.is_null() && NumberRead(value) < 0) {
        oversights.push_back(
            fmt::format("\"extraAllinPotForBetThreshold\".\"{}\", {}, is below 0 pots, and the "
                        "library takes it unchecked",
                        position, ToText(value)));
      }
    }
  }
  const Json& rules = Find(task, "rules");
  for (size_t i = 0; rules.is_array() && i < rules.get_array().size(); ++i) {
    const Json& rule = rules.get_array()[i];
    for (const std::string_view limit : {"raiseNestingLimit", "raiseGlobalNestingLimit"}) {
      if (const Json& value = Find(rule, limit); !value.is_null() && NumberRead(value) < 0) {
        oversights.push_back(fmt::format("task.rules #{} has \"{}\": {}, below 0, which the library takes unchecked",
                                         i + 1, limit, ToText(value)));
      }
    }
    const Json& actions = Member(rule, "actions");
    // Actions that are no list are the library's to refuse.
    for (const Json& action : actions.is_array() ? actions.get_array() : boost::json::array()) {
      if (action.is_string() && action.get_string().find_first_not_of(" \t") == std::string_view::npos) {
        oversights.push_back(
            fmt::format("task.rules #{} has the action {}, which gives no bet", i + 1, ToText(action)));
      }
    }
  }
  const Json& modifications = Find(task, "modifications");
  for (size_t i = 0; modifications.is_array() && i < modifications.get_array().size(); ++i) {
    const Json& operation = Find(modifications.get_array()[i], "operation");
    if (operation == Json("Add") || operation == Json("Delete")) continue;
    oversights.push_back(
        fmt::format("task.modifications #{} has \"operation\": {}, which is not \"Add\" or "
                    "\"Delete\", so the library adds the action",
                    i + 1, operation.is_null() ? "none" : ToText(operation)));
  }
}

/// A target that a solve meets within its first iterations, or that a solve is unlikely ever to reach, as a share of
/// the pot.
void CheckTarget(const Json& root, const Json& task, std::vector<std::string>& oversights) {
  constexpr double kPercent = 100, kLeast = 1e-5;
  const Json& target = Find(root, "targetExploitability");
  if (!target.is_string() && !target.is_number()) return;
  std::string text = target.is_string() ? std::string(target.get_string()) : ToText(target);
  const bool is_share = text.ends_with('%');
  if (is_share) text.pop_back();
  const double number = NumberRead(Json(text));
  const double pot = 2 * NumberRead(Find(task, "preflopBet")) + std::max(0.0, NumberRead(Find(task, "deadPot")));
  const double share = is_share ? number / kPercent : number / pot;
  if (!(share > 0) || !std::isfinite(share)) return;  // The library refuses it, or the pot, itself.
  if (share >= 1) {
    oversights.push_back(
        fmt::format("\"targetExploitability\", {}, is no less than the pot, so the solve stops within its "
                    "first iterations, before its strategy means much: write a small share, such as \"0.5%\"",
                    ToText(target)));
  } else if (share < kLeast) {
    oversights.push_back(
        fmt::format("\"targetExploitability\", {}, is below a thousandth of a percent of the pot, "
                    "which a solve may never reach: it ends only with Ctrl-C",
                    ToText(target)));
  }
}

/// The library reads the flop as one run of cards, whatever separates them.
void CheckFlop(const Json& flop, std::vector<std::string>& refusals) {
  if (flop.is_null()) {
    refusals.emplace_back("the task has no \"flop\", such as \"Qh9h4c\"");
    return;
  }
  if (!flop.is_string()) {
    refusals.push_back(fmt::format("the flop {} is no text of cards, such as \"Qh9h4c\"", ToText(flop)));
    return;
  }
  const FlopsReading reading = ReadFlops(CardsOf(std::string(flop.get_string())));
  if (reading.Fault) {
    refusals.push_back(fmt::format("the flop {} has {}", QuotedExcerpt(flop.get_string()), *reading.Fault));
  } else if (reading.Flops.empty()) {
    refusals.push_back(fmt::format("the flop {} has no cards, where a flop such as \"Qh9h4c\" is expected",
                                   QuotedExcerpt(flop.get_string())));
  }
}

double NumberRead(const Json& value) {
  if (!value.is_string()) return Number(value);
  const std::string_view text = value.get_string();
  double number = std::numeric_limits<double>::quiet_NaN();
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  return error == std::errc() && end == text.data() + text.size() ? number : std::numeric_limits<double>::quiet_NaN();
}

/// The stacks are those before the preflop bet, which is paid out of each.
void CheckStacks(const Json& task, std::vector<std::string>& refusals) {
  const Json &list = Find(task, "stacksArray"), &single = Find(task, "stacks");
  std::vector<std::pair<std::string, double>> stacks;
  if (list.is_array()) {
    const boost::json::array& values = list.get_array();
    if (values.size() != 2) {
      refusals.push_back(fmt::format("\"stacksArray\" has {} number{}, where it takes two: IP's stack and OOP's",
                                     values.size(), values.size() == 1 ? "" : "s"));
      return;
    }
    stacks = {{"IP's stack in \"stacksArray\"", NumberRead(values[0])},
              {"OOP's stack in \"stacksArray\"", NumberRead(values[1])}};
  } else if (list.is_null() && single.is_null()) {
    refusals.emplace_back("the task has no \"stacks\", nor a \"stacksArray\"");
    return;
  } else if (list.is_null()) {
    stacks = {{"\"stacks\"", NumberRead(single)}};
  }
  const double bet = NumberRead(Find(task, "preflopBet"));
  for (const auto& [name, stack] : stacks) {
    // The library takes a single stack of 0 for none.
    if (stack <= 0) {
      refusals.push_back(fmt::format("{}, {}, is not above 0", name, ToText(Json(stack))));
    } else if (stack < bet) {
      refusals.push_back(
          fmt::format("{}, {}, is less than \"preflopBet\", {}, which each player pays out of it "
                      "before the flop",
                      name, ToText(Json(stack)), ToText(Json(bet))));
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

/// The cards that a lock's runouts text names, such as "Kh|2c" or "?|2c".
std::string CardsOfRunouts(std::string_view text) {
  std::string cards;
  for (size_t at = 0; at + 1 < text.size(); ++at) {
    if (IsCard(text.substr(at, kCardLength))) cards += text.substr(at++, kCardLength);
  }
  return cards;
}

/// The pockets that both ranges name, whatever the board.
std::vector<std::string> PocketsInCommon(std::string_view range, std::string_view other) {
  constexpr size_t kDeck = kRanks.size() * kSuits.size();
  const auto card = [](size_t index) {
    return std::string{kRanks[index / kSuits.size()], kSuits[index % kSuits.size()]};
  };
  std::vector<std::string> pockets;
  for (size_t first = 0; first < kDeck; ++first) {
    for (size_t second = first + 1; second < kDeck; ++second) {
      const std::string pocket = card(first) + card(second);
      if (HasPocket(range, pocket) && HasPocket(other, pocket)) pockets.push_back(pocket);
    }
  }
  return pockets;
}

/// Whether any of the pockets lies off the board.
bool IsAnyOffBoard(const std::vector<std::string>& pockets, std::string_view board) {
  return std::ranges::any_of(pockets, [&](std::string_view pocket) {
    return !HasCard(board, pocket.substr(0, kCardLength)) && !HasCard(board, pocket.substr(kCardLength));
  });
}

/// The tree of the key's task, as the library builds it without solving, on the first of `flops`, where the key has
/// locks to check against it. Empty where the library cannot build it before a solve, as with automatic sizes.
class LockTree {
 public:
  LockTree(const Library& library, const Json& task, const std::vector<std::string>& flops)
      : library_(library), task_(task), flops_(flops) {}

  /// Null for a code that the tree does not have.
  const Node* Find(std::string_view code) {
    if (!nodes_) Load();
    const auto node = std::ranges::find(*nodes_, code, &Node::Code);
    return node == nodes_->end() ? nullptr : &*node;
  }

  const std::string& CodeOf(const Action& action) const { return nodes_->at(action.Child).Code; }

 private:
  void Load() {
    nodes_.emplace();
    if (!task_.is_object() || flops_.empty()) return;
    boost::json::object task = task_.get_object();
    for (auto member = task.begin(); member != task.end();) {
      member = EqualsIgnoringCase(member->key(), "flop") ? task.erase(member) : std::next(member);
    }
    task["flop"] = flops_.front();
    try {
      *nodes_ = ReadNodes(List(library_.Ask("BuildStructureTree", {ToText(task), "false"}), "nodes"));
    } catch (const std::runtime_error&) {
      // The library tells why when it solves.
    }
  }

  const Library& library_;
  const Json& task_;
  const std::vector<std::string>& flops_;
  std::optional<std::vector<Node>> nodes_;
};

/// Where the locks are solved: on the flops of a batch, or on the key's own.
struct LockPlace {
  const Json& Task;
  const std::vector<std::string>& Flops;
  bool IsBatch = false;
};

/// What the library would pass over, or refuses, in a lock that its node's player and actions tell: a strategy too
/// long for them, a range of which the player to act holds no hand, and in a batch a runout card on one of its flops.
void CheckLockAtNode(const Json& pockets, const std::string& code, const std::string& where, const std::string& runouts,
                     const LockPlace& place, LockTree& tree, CategoryNames& categories, KeyFindings& findings) {
  const std::vector<std::string> runout_cards = SplitCards(runouts);
  std::vector<std::string> flops;
  for (const std::string& flop : place.Flops) {
    const auto on_flop = std::ranges::find_if(runout_cards, [&](const auto& card) { return HasCard(flop, card); });
    if (on_flop == runout_cards.end()) {
      flops.push_back(flop);
    } else if (place.IsBatch) {
      findings.Oversights.push_back(
          fmt::format("{} deals {}, which lies on the flop {}, so it is left out there", where, *on_flop, flop));
    }
  }
  const Node* const node = tree.Find(code);
  if (node && node->Actions.empty()) {
    findings.Oversights.push_back(fmt::format("{} is where the hand is over, so it locks nothing", where));
  } else if (node && node->Actions.front().IsDeal()) {
    findings.Oversights.push_back(fmt::format(
        "{} is where a card is dealt, so it locks nothing: the next decision is {}, with the card in \"runouts\"",
        where, tree.CodeOf(node->Actions.front())));
  }
  if (!node || node->Actions.empty() || node->Actions.front().IsDeal()) return;
  const std::string& actor = node->Actions.front().Player;
  const Json& range = Find(place.Task, actor == "IP" ? "ipRange" : "oopRange");

  for (const auto& [key, lock] : pockets.get_object()) {
    if (const Json& strategy = Find(lock, "strategy");
        strategy.is_array() && strategy.get_array().size() > node->Actions.size()) {
      std::vector<std::string> children;
      for (const Action& action : node->Actions) children.push_back(tree.CodeOf(action));
      findings.Refusals.push_back(fmt::format("{} gives {} {} numbers, where {} has {} actions, one for each of {}",
                                              where, QuotedExcerpt(key), strategy.get_array().size(), node->Code,
                                              node->Actions.size(), fmt::join(children, ", ")));
    }
    if (!range.is_string() || categories.Closest(key) == key || ReadRange(key).Unknown) continue;
    // Which pockets the two name does not hang on the board, which only takes some of them away.
    const std::vector<std::string> in_common = PocketsInCommon(key, range.get_string());
    std::vector<std::string> empty_on;
    for (const std::string& flop : flops) {
      if (!IsAnyOffBoard(in_common, flop + runouts)) empty_on.push_back(flop);
    }
    if (empty_on.empty()) continue;
    findings.Oversights.push_back(fmt::format(
        "{} names {}, of which {}, who acts there, holds no hand{}, so it locks "
        "nothing",
        where, QuotedExcerpt(key), actor, place.IsBatch ? " on " + fmt::to_string(fmt::join(empty_on, ", ")) : ""));
  }
}

void CheckLocks(const Json& locks, const LockPlace& place, LockTree& tree, CategoryNames& categories,
                KeyFindings& findings) {
  if (!locks.is_array()) return;
  // A key that the library refuses gets no tree.
  const bool has_tree = findings.Refusals.empty();
  for (const Json& lock : locks.get_array()) {
    const Json &node = Find(lock, "nodeId"), &runouts = Find(lock, "runouts"), &pockets = Find(lock, "pockets");
    if (!pockets.is_object()) continue;
    if (node.is_null())
      findings.Oversights.emplace_back(R"(a lock has no "nodeId", so it locks F, the first decision)");
    std::string where = "the lock at " + (node.is_string() ? std::string(node.get_string()) : "F");
    if (runouts.is_string() && !runouts.get_string().empty()) where += fmt::format(" ({})", runouts.get_string());

    for (const auto& [key, strategy] : pockets.get_object()) {
      const std::optional<std::string> category = categories.Closest(key);
      if (category == key) continue;
      const std::optional<UnknownItem> unknown = ReadRange(key).Unknown;
      if (!unknown || unknown->Read > 0) {
        CheckRange("the range " + QuotedExcerpt(key) + " of " + where, Json(key), LabelClash::PassedOver, findings);
        continue;
      }
      std::string text = fmt::format("{} names {}, which is no range, hand category or group, so it locks nothing",
                                     where, QuotedExcerpt(key));
      if (category) text += fmt::format(" (did you mean {}?)", QuotedExcerpt(*category));
      findings.Oversights.push_back(std::move(text));
    }
    if (has_tree) {
      CheckLockAtNode(pockets, node.is_string() ? std::string(node.get_string()) : "F", where,
                      CardsOfRunouts(runouts.is_string() ? runouts.get_string() : ""), place, tree, categories,
                      findings);
    }
  }
}

}  // namespace

KeyFindings CheckKey(const Library& library, const std::string& key, const std::string& flops) {
  boost::json::error_code error;
  const Json root = boost::json::parse(key, error, {}, {.allow_trailing_commas = true});
  if (error) return {};

  KeyFindings findings;
  CheckMembers(root, "", "", findings.Oversights);
  const Json& task = Find(root, "task");
  for (const auto& [player, name] : {std::pair{"OOP", "oopRange"}, std::pair{"IP", "ipRange"}}) {
    CheckRange(std::string(player) + "'s range", Find(task, name), LabelClash::Refused, findings);
  }
  CheckRules(Find(task, "rules"), findings.Oversights);
  CheckTreeShape(task, findings.Oversights);
  CheckTarget(root, task, findings.Oversights);
  const bool is_batch = !flops.empty();
  // A batch solves the task on its own flops in place of the key's.
  if (task.is_object() && !is_batch) CheckFlop(Find(task, "flop"), findings.Refusals);
  if (task.is_object()) CheckStacks(task, findings.Refusals);
  CategoryNames categories(library);
  const Json& flop = Find(task, "flop");
  const std::vector<std::string> places = ReadFlops(is_batch           ? flops
                                                    : flop.is_string() ? std::string(flop.get_string())
                                                                       : "")
                                              .Flops;
  LockTree tree(library, task, places);
  CheckLocks(Find(root, "locks"), {task, places, is_batch}, tree, categories, findings);
  return findings;
}

std::string NoCard(std::string_view text, size_t at) {
  const auto is_continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
  size_t end = std::min(at + kCardLength, text.size());
  while (end < text.size() && is_continuation(text[end])) ++end;
  const std::string_view written = text.substr(at, end - at),
                         suit = written.substr(std::min<size_t>(1, written.size()));
  // The symbols that boards are printed with, black and white.
  constexpr std::pair<std::string_view, char> kSymbols[] = {{"♠", 's'}, {"♤", 's'}, {"♥", 'h'}, {"♡", 'h'},
                                                            {"♦", 'd'}, {"♢", 'd'}, {"♣", 'c'}, {"♧", 'c'}};
  std::string fixed{static_cast<char>(std::toupper(static_cast<unsigned char>(written[0])))};
  if (suit.size() == 1) fixed += static_cast<char>(std::tolower(static_cast<unsigned char>(suit[0])));
  for (const auto& [symbol, letter] : kSymbols) {
    if (suit == symbol) fixed += letter;
  }
  return fmt::format("{}, which is no card: {}", QuotedExcerpt(written),
                     IsCard(fixed) ? fmt::format("write {}", QuotedExcerpt(fixed))
                                   : fmt::format("a card is a rank, one of {}, and a suit, one of {}", kRanks, kSuits));
}

FlopsReading ReadFlops(std::string_view text) {
  FlopsReading reading;
  std::string current;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find_first_of(" \t\n\r,;", start), text.size());
    std::string_view field = text.substr(start, end - start);
    start = end + 1;
    field = field.substr(0, field.find(':'));
    for (size_t at = 0; at < field.size(); at += kCardLength) {
      const std::string_view card = field.substr(at, kCardLength);
      if (card == "NO" || card == "No") continue;
      if (!IsCard(card)) {
        reading.Fault = NoCard(field, at);
        return reading;
      }
      if (HasCard(current, card)) {
        reading.Fault = fmt::format("{} twice", card);
        return reading;
      }
      current += card;
    }
    if (current.size() > kFlopCards * kCardLength) {
      reading.Fault = fmt::format("{}, more than the three cards of a flop", QuotedExcerpt(current));
      return reading;
    }
    if (current.size() == kFlopCards * kCardLength) reading.Flops.push_back(std::exchange(current, ""));
  }
  if (!current.empty()) reading.Fault = fmt::format("{}, fewer than the three cards of a flop", QuotedExcerpt(current));
  return reading;
}

}  // namespace quandrel::host
