#include "host/solve/key_check.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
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

/// A whole number as the library reads one, in JSON or in a text of digits alone; none for what it refuses as no
/// whole number, such as "1,0" or 2.0, which it names itself.
std::optional<int64_t> WholeRead(const Json& value) {
  if (value.is_int64()) return value.get_int64();
  if (!value.is_string()) return std::nullopt;
  const std::string_view text = value.get_string();
  const size_t start = std::min(text.find_first_not_of(" \t"), text.size()), end = text.find_last_not_of(" \t") + 1;
  int64_t number = 0;
  const auto [at, error] = std::from_chars(text.data() + start, text.data() + std::max(start, end), number);
  return error == std::errc() && at == text.data() + std::max(start, end) && start < end ? std::optional(number)
                                                                                         : std::nullopt;
}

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
  if (reading.SecondLabel && reading.SecondLabel->Weighted && clash == LabelClash::Refused) {
    // A weight that the library cannot read makes a label of it, unlike those of the items before.
    const LabelledItem& second = *reading.SecondLabel;
    findings.Refusals.push_back(fmt::format(
        "{} has {}, where {} is no weight that the library reads, so it takes it for a label, and refuses a range "
        "whose items have different labels: write {}",
        whose, QuotedExcerpt(second.Item), QuotedExcerpt(second.Label), QuotedExcerpt(*second.Weighted)));
  } else if (reading.SecondLabel) {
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
  for (const WeightedItem& item : reading.SmallPercentages) {
    findings.Oversights.push_back(fmt::format(
        "{} has {}, whose weight before the item is a percentage, so {} is at {:.9g} % of a hand: write \"{:.9g}:{}\" "
        "for {:.9g} %, or \"{}:{:.9g}\" to keep it",
        whose, QuotedExcerpt(item.Item), item.Token, item.Weight * kPercent, item.Weight * kPercent * kPercent,
        item.Token, item.Weight * kPercent * kPercent, item.Token, item.Weight));
  }
  if (reading.Unknown) {
    std::string hint;
    if (const std::optional<std::string>& meant = reading.Unknown->Meant) {
      hint = std::isdigit(static_cast<unsigned char>(meant->front())) != 0
                 ? fmt::format(" (a percentage stands before the item: write {})", QuotedExcerpt(*meant))
                 : fmt::format(" (a fraction behind the item has a point: write {})", QuotedExcerpt(*meant));
    }
    findings.Oversights.push_back(fmt::format("{} stops before {}, which is no range item{}, so {}", whose,
                                              QuotedExcerpt(reading.Unknown->Item), hint,
                                              Dropped(reading.Unknown->Left)));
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
    // A raise to a multiple of the bet faced; a bet rule refuses one.
    const bool raises = Find(rule, "state") != Json("Bet");
    // Actions that are no list are the library's to refuse.
    for (const Json& action : actions.is_array() ? actions.get_array() : boost::json::array()) {
      if (!action.is_string()) continue;
      const std::string_view text = action.get_string();
      if (text.find_first_not_of(" \t") == std::string_view::npos) {
        oversights.push_back(
            fmt::format("task.rules #{} has the action {}, which gives no bet", i + 1, ToText(action)));
      }
      const size_t end = text.find_last_not_of(" \t");
      if (!raises || end == text.npos || (text[end] != 'x' && text[end] != 'X')) continue;
      // A raise is at least the bet faced and as much again, which twice the first bet of a street is.
      constexpr double kMinRaise = 2;
      const std::optional<double> multiple = ReadNumber(text.substr(0, end));
      if (!multiple || !(*multiple < kMinRaise)) continue;
      oversights.push_back(fmt::format(
          "task.rules #{} has the raise {}, {}, so the library makes it a min-raise there without a word: write "
          "\"{}x\" or more for a raise of its own",
          i + 1, ToText(action),
          *multiple <= 1 ? "to no more than the bet faced, which is no raise at all"
                         : "to less than twice the bet faced, which is below a min-raise over a street's first bet",
          kMinRaise));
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

/// A model's name that the library does not know, for which it takes "Auto".
void CheckModel(const Json& payouts, std::string_view member, std::span<const std::string_view> names,
                std::vector<std::string>& oversights) {
  const Json& value = Find(payouts, member);
  if (value.is_null()) return;
  const std::string name = value.is_string() ? std::string(value.get_string()) : ToText(value);
  if (std::ranges::count(names, name) > 0) return;
  std::string text =
      fmt::format("\"payouts\".\"{}\", {}, is not \"{}\" or \"{}\", so the library takes \"Auto\"", member,
                  ToText(value), fmt::join(names.first(names.size() - 1), "\", \""), names.back());
  if (const std::optional<Near> closest = Nearest(name, names, std::max<size_t>(1, name.size() / 3))) {
    // Names differ from one another in more than their letter case.
    text += closest->Distance == 0 ? fmt::format(": write \"{}\"", closest->Name)
                                   : fmt::format(" (did you mean \"{}\"?)", closest->Name);
  }
  oversights.push_back(std::move(text));
}

/// Values that the library replaces or leaves unread without a word: a model's unknown name, the places of the
/// bounties the wrong way round, a rake cap of 0, a task without rules, and "stacks" beside "stacksArray".
void CheckQuietValues(const Json& task, std::vector<std::string>& oversights) {
  const Json& payouts = Find(task, "payouts");
  CheckModel(payouts, "knockoutsModel", kKnockoutsModels, oversights);
  CheckModel(payouts, "progressiveKnockoutsModel", kProgressiveKnockoutsModels, oversights);
  const Json &from = Find(payouts, "knockoutsPlacesFrom"), &to = Find(payouts, "knockoutsPlacesTo");
  const std::optional<int64_t> first = WholeRead(from), last = WholeRead(to);
  if (first && last && *first > *last) {
    oversights.push_back(fmt::format(
        "\"payouts\".\"knockoutsPlacesFrom\", {}, is above \"knockoutsPlacesTo\", {}, and the library takes them "
        "the other way round: write the better place in \"knockoutsPlacesFrom\"",
        ToText(from), ToText(to)));
  }
  if (const Json& cap = Find(Find(task, "rake"), "cap"); !cap.is_null() && NumberRead(cap) == 0) {
    oversights.push_back(fmt::format(
        R"("rake"."cap", {}, takes no rake at all: leave "cap" out for a rake without a cap)", ToText(cap)));
  }
  const Json& rules = Find(task, "rules");
  if (task.is_object() && (rules.is_null() || (rules.is_array() && rules.get_array().empty()))) {
    oversights.emplace_back(
        R"(the task has no "rules", so neither player may bet and the hand is checked down, which one iteration )"
        R"(solves: add rules such as {"state": "Bet", "actions": ["50%"]})");
  }
  if (const Json& stacks = Find(task, "stacks"), &list = Find(task, "stacksArray");
      !stacks.is_null() && !list.is_null()) {
    oversights.push_back(fmt::format(R"(the task has both "stacks", {}, and "stacksArray", {}, and the library )"
                                     R"(reads only "stacksArray")",
                                     ToText(stacks), ToText(list)));
  }
}

/// A target that a solve meets within its first iterations, or that a solve is unlikely ever to reach, as a share of
/// the pot.
void CheckTarget(const Json& root, const Json& task, std::vector<std::string>& oversights) {
  constexpr double kLeast = 1e-5;
  const Json& target = Find(root, "targetExploitability");
  if (!target.is_string() && !target.is_number()) return;
  std::string text = target.is_string() ? std::string(target.get_string()) : ToText(target);
  text.erase(text.find_last_not_of(" \t\n\v\f\r") + 1);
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
  return ReadNumber(value.get_string()).value_or(std::numeric_limits<double>::quiet_NaN());
}

/// A number's text with a separator that players write between thousands: commas in its whole part, which the library
/// drops as such, or a point before exactly three digits, which it reads as a decimal point.
struct GroupedNumber {
  double Read = 0;
  /// Its commas stand after one to three digits that do not start with 0, and before each three: "1,000,000". Or its
  /// point does, once: "10.000".
  bool IsThousands = false;
  bool IsPoint = false;  ///< Its separator is a point, which the library reads as a decimal point.
  std::string Plain;     ///< Without its separators: what the library reads for commas, and thousands for a point.
  std::string Decimal;   ///< With its one comma as a decimal point; empty where it has more, or a point too.
};

/// None for a text without such a separator, or one that the library cannot read, which it names itself.
std::optional<GroupedNumber> ReadSeparators(std::string_view text) {
  const std::optional<double> read = ReadNumber(text);
  const size_t start = std::min(text.find_first_not_of(" \t\n\v\f\r+-"), text.size());
  const size_t end = std::min(text.find_first_not_of("0123456789,", start), text.size());
  const std::string_view whole = text.substr(start, end - start);
  constexpr size_t kGroup = 3;
  const auto is_leading_group = [](std::string_view digits) {
    return digits.size() >= 1 && digits.size() <= kGroup && digits.front() != '0';
  };
  if (!read) return std::nullopt;
  if (whole.find(',') == whole.npos) {
    // "10.000" and "1.500", and not "0.500", whose whole part is no group of thousands.
    const std::string_view rest = text.substr(end), trimmed = rest.substr(0, rest.find_last_not_of(" \t\n\v\f\r") + 1);
    const bool is_point = is_leading_group(whole) && trimmed.size() == kGroup + 1 && trimmed.front() == '.' &&
                          trimmed.find_first_not_of("0123456789", 1) == trimmed.npos;
    if (!is_point) return std::nullopt;
    std::string plain(text);
    plain.erase(end, 1);
    return GroupedNumber{.Read = *read, .IsThousands = true, .IsPoint = true, .Plain = std::move(plain)};
  }

  GroupedNumber number{.Read = *read, .IsThousands = true};
  for (size_t group = 0, at = 0; at <= whole.size(); ++group) {
    const size_t comma = std::min(whole.find(',', at), whole.size()), digits = comma - at;
    number.IsThousands =
        number.IsThousands && (group == 0 ? is_leading_group(whole.substr(at, digits)) : digits == kGroup);
    at = comma + 1;
  }
  number.Plain = std::string(text);
  number.Plain.erase(std::remove(number.Plain.begin() + static_cast<ptrdiff_t>(start),
                                 number.Plain.begin() + static_cast<ptrdiff_t>(end), ','),
                     number.Plain.begin() + static_cast<ptrdiff_t>(end));
  if (std::ranges::count(whole, ',') == 1 && text.find('.') == text.npos) {
    number.Decimal = std::string(text);
    number.Decimal[number.Decimal.find(',')] = '.';
  }
  return number;
}

/// "the prizes 2000 and 1000", or "one prize of 500300200".
std::string PrizesRead(const std::vector<std::string>& items) {
  if (items.size() == 1 && items.front().find('*') == std::string::npos) return "one prize of " + items.front();
  const std::string& last = items.back();
  if (items.size() == 1) return "the prizes " + last;
  return fmt::format("the prizes {} and {}", fmt::join(std::span(items).first(items.size() - 1), ", "), last);
}

/// A places text with a comma: the library reads it in each prize as a thousands separator, where a player may mean
/// one between prizes, which ";" separates, or a decimal point. With a point before three digits, which the library
/// reads as a decimal point, where a player may mean thousands. And prizes that rise, where places go from first down.
void CheckPlaces(const std::string& name, std::string_view text, KeyFindings& findings) {
  std::vector<std::string> read, fixed, thousands;
  std::vector<std::pair<double, std::string>> prizes;
  bool has_comma = false, has_point = false;
  const bool is_one = text.find(';') == text.npos;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find(';', start), text.size());
    const std::string_view item = text.substr(start, end - start), value = item.substr(0, item.find('*'));
    const std::string count(item.substr(value.size()));
    start = end + 1;
    if (!ReadNumber(value)) return;  // The library names what it cannot read.
    const std::optional<GroupedNumber> number = ReadSeparators(value);
    const bool is_point = number && number->IsPoint;
    has_comma = has_comma || (number && !is_point);
    has_point = has_point || is_point;
    read.push_back((number ? fmt::format("{}", number->Read) : std::string(value)) + count);
    const bool is_decimal = number && !is_point && !number->IsThousands && !number->Decimal.empty();
    fixed.push_back((!number || is_point ? std::string(value) : is_decimal ? number->Decimal : number->Plain) + count);
    thousands.push_back((is_point ? number->Plain : std::string(value)) + count);
    prizes.emplace_back(*ReadNumber(value), std::string(item));
  }
  if (!has_comma && has_point) {
    findings.Oversights.push_back(fmt::format(
        "{} has {}, which the library reads as {}, since it takes a point for a decimal point, where a point may "
        "separate thousands: write {} for thousands",
        name, QuotedExcerpt(text), PrizesRead(read), QuotedExcerpt(fmt::to_string(fmt::join(thousands, ";")))));
    return;
  }
  if (!has_comma) {
    const auto rises =
        std::ranges::adjacent_find(prizes, [](const auto& one, const auto& next) { return one.first < next.first; });
    if (rises == prizes.end()) return;
    const std::string from = rises->second, to = std::next(rises)->second;
    std::ranges::stable_sort(prizes, std::ranges::greater(), &std::pair<double, std::string>::first);
    std::vector<std::string> down;
    for (const auto& [prize, item] : prizes) down.push_back(item);
    findings.Oversights.push_back(fmt::format(
        "{} has {}, whose prizes rise from {} to {}, where the first is first place's and each after it the "
        "next place's: write {} from first place down",
        name, QuotedExcerpt(text), from, to, QuotedExcerpt(fmt::to_string(fmt::join(down, ";")))));
    return;
  }
  const std::optional<GroupedNumber> single =
      is_one && text.find('*') == text.npos ? ReadSeparators(text) : std::nullopt;
  std::string advice;
  if (single && single->IsThousands) {
    std::string apart(text);
    std::ranges::replace(apart, ',', ';');
    advice = fmt::format("; prizes are apart by \";\": write {}, or {} for one prize", QuotedExcerpt(apart),
                         QuotedExcerpt(single->Plain));
  } else {
    advice = fmt::format(": write {}", QuotedExcerpt(fmt::to_string(fmt::join(fixed, ";"))));
  }
  findings.Refusals.push_back(
      fmt::format("{} has {}, which the library reads as {}, since it drops a comma as a thousands separator{}", name,
                  QuotedExcerpt(text), PrizesRead(read), advice));
}

/// A number of the key in a text with a comma, as the library reads it: refused where the comma cannot separate
/// thousands, and warned of where it can; and in one with a point that can separate thousands, warned of.
void CheckNumberText(const std::string& name, std::string_view text, const NumberMember& member,
                     KeyFindings& findings) {
  const NumberForm form = member.Form;
  if (form == NumberForm::List) {
    CheckPlaces(name, text, findings);
    return;
  }
  const bool is_share = form == NumberForm::Share && text.ends_with('%');
  const std::string_view number_text = text.substr(0, text.size() - (is_share ? 1 : 0));
  const std::optional<GroupedNumber> number = ReadSeparators(number_text);
  if (!number) return;
  const std::string unit = is_share ? "%" : "";
  // A share or a percentage has no thousands.
  if (number->IsPoint && (member.IsShare || is_share)) return;
  if (number->IsPoint) {
    findings.Oversights.push_back(fmt::format(
        "{} has {}, which the library reads as {}{}, since it takes a point for a decimal point, where a point may "
        "separate thousands: write {} for thousands, or {} to keep it",
        name, QuotedExcerpt(text), number->Read, unit, QuotedExcerpt(number->Plain + unit),
        QuotedExcerpt(fmt::format("{}{}", number->Read, unit))));
    return;
  }
  const std::string text_read =
      fmt::format("{} has {}, which the library reads as {}{}, since it drops a comma as a thousands separator", name,
                  QuotedExcerpt(text), number->Read, unit);
  if (number->IsThousands) {
    const std::string decimal = number->Decimal.empty() ? ""
                                                        : fmt::format(", or {} where the comma is a decimal point",
                                                                      QuotedExcerpt(number->Decimal + unit));
    findings.Oversights.push_back(
        fmt::format("{}: write {}{}", text_read, QuotedExcerpt(number->Plain + unit), decimal));
  } else if (number->Decimal.empty()) {
    findings.Refusals.push_back(text_read + ": write it without commas, with \".\" for a decimal point");
  } else {
    findings.Refusals.push_back(fmt::format("{}: write {}", text_read, QuotedExcerpt(number->Decimal + unit)));
  }
}

/// Calls `check` with each text at `member`'s path below `value` and its name as the key writes it, such as
/// "rake"."amount": a list's elements share its path, and "*" stands for each name of a map.
template <class Check>
void ForEachText(const Json& value, const NumberMember& member, std::string_view path, const std::string& name,
                 const Check& check) {
  if (path.empty()) {
    // A list's numbers are its items; a text in its place is no list, which the library refuses as such.
    const boost::json::array none;
    for (const Json& item : member.IsList&& value.is_array() ? value.get_array() : none) {
      if (item.is_string()) check(name, item.get_string());
    }
    if (!member.IsList && value.is_string()) check(name, value.get_string());
    return;
  }
  if (value.is_array()) {
    for (const Json& item : value.get_array()) ForEachText(item, member, path, name, check);
    return;
  }
  if (!value.is_object()) return;
  const size_t dot = std::min(path.find('.'), path.size());
  const std::string_view part = path.substr(0, dot), rest = path.substr(std::min(dot + 1, path.size()));
  const auto inner = [&](std::string_view key) {
    // The task's members are named as in the task, as everywhere.
    if (name.empty() && key == "task") return std::string();
    return (name.empty() ? "" : name + ".") + QuotedExcerpt(key);
  };
  if (part != "*") {
    ForEachText(Find(value, part), member, rest, inner(part), check);
    return;
  }
  for (const auto& [key, item] : value.get_object()) ForEachText(item, member, rest, inner(key), check);
}

void CheckNumberTexts(const Json& root, KeyFindings& findings) {
  for (const NumberMember& member : kNumberMembers) {
    ForEachText(root, member, member.Path, "",
                [&](const std::string& name, std::string_view text) { CheckNumberText(name, text, member, findings); });
  }
}

/// The stacks are those before the preflop bet, which is paid out of each.
void CheckStacks(const Json& task, std::vector<std::string>& refusals) {
  const Json &list = Find(task, "stacksArray"), &single = Find(task, "stacks");
  std::vector<std::pair<std::string, double>> stacks;
  std::vector<const Json*> stack_values;
  if (list.is_array()) {
    const boost::json::array& values = list.get_array();
    if (values.size() != 2) {
      refusals.push_back(fmt::format("\"stacksArray\" has {} number{}, where it takes two: IP's stack and OOP's",
                                     values.size(), values.size() == 1 ? "" : "s"));
      return;
    }
    stack_values = {&values[0], &values[1]};
    stacks = {{"IP's stack in \"stacksArray\"", NumberRead(values[0])},
              {"OOP's stack in \"stacksArray\"", NumberRead(values[1])}};
  } else if (list.is_null() && single.is_null()) {
    refusals.emplace_back("the task has no \"stacks\", nor a \"stacksArray\"");
    return;
  } else if (list.is_null()) {
    stack_values = {&single};
    stacks = {{"\"stacks\"", NumberRead(single)}};
  }
  const Json& bet_value = Find(task, "preflopBet");
  const double bet = NumberRead(bet_value);
  // The library compares the stacks with the bet before it reads either as a number.
  // A text that reads as no number is the library's to name.
  const auto is_text_of = [](const Json& value, auto kind) {
    const std::optional<double> read = value.is_string() ? ReadNumber(value.get_string()) : std::nullopt;
    return read && kind(*read);
  };
  const auto is_nan = [](double number) { return std::isnan(number); };
  if (is_text_of(bet_value, [](double number) { return !std::isfinite(number); })) {
    refusals.push_back(fmt::format(R"("preflopBet", {}, is not a number of chips)", ToText(bet_value)));
  }
  for (size_t i = 0; i < stacks.size(); ++i) {
    const auto& [name, stack] = stacks[i];
    if (is_text_of(*stack_values[i], is_nan)) {
      refusals.push_back(fmt::format("{}, NaN, is not a number of chips", name));
      // The library takes a single stack of 0 for none.
    } else if (stack <= 0) {
      refusals.push_back(fmt::format("{}, {}, is not above 0", name, ToText(Json(stack))));
    } else if (std::isfinite(bet) && stack < bet) {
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
  CheckQuietValues(task, findings.Oversights);
  CheckTarget(root, task, findings.Oversights);
  CheckNumberTexts(root, findings);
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
