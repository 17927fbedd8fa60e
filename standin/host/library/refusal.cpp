#include "host/library/refusal.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <regex>
#include <vector>

#include <fmt/format.h>

#include "host/cards.h"
#include "host/json.h"
#include "host/library/exports.h"
#include "host/solve/key_members.h"

namespace quandrel::host {
namespace {

/// Longer reasons are no check's, and are not searched.
constexpr size_t kLongestReason = 2000;

/// A long reason with each run of text longer than a line, such as a value of the user's that the library quotes, cut
/// to its start and its length, and its closing quote and colon kept: "'xxxx…(100000 characters)': Name".
std::string Shortened(const std::string& reason) {
  constexpr size_t kMostQuotes = 3;
  std::string text;
  for (size_t start = 0; start < reason.size();) {
    const size_t space = std::min(reason.find(' ', start), reason.size());
    const std::string_view run = std::string_view(reason).substr(start, space - start);
    // The quotes around a value, and a colon after it, are not of it.
    const size_t opening = std::min(run.find_first_not_of("'\"("), kMostQuotes);
    size_t closing = run.size();
    while (closing > opening && closing + kMostQuotes > run.size() &&
           std::string_view("'\":,)").find(run[closing - 1]) != run.npos) {
      --closing;
    }
    const std::string_view value = run.substr(opening, closing - opening);
    if (const std::optional<Excerpt> excerpt = ExcerptOf(value)) {
      text += fmt::format("{}{}…({} characters){}", run.substr(0, opening), excerpt->Start, excerpt->Characters,
                          run.substr(closing));
    } else {
      text += run;
    }
    if (space < reason.size()) text += ' ';
    start = space + 1;
  }
  return text;
}

bool IsSameName(std::string_view one, std::string_view other) {
  return one.size() == other.size() && std::ranges::equal(one, other, [](unsigned char a, unsigned char b) {
           return std::tolower(a) == std::tolower(b);
         });
}

std::vector<std::string_view> PartsOf(std::string_view path) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = path.find('.', start);
    parts.push_back(path.substr(start, end - start));
    if (end == path.npos) return parts;
    start = end + 1;
  }
}

/// The call that the library refused: the function, and its first argument where that is JSON, else null.
struct Request {
  std::string_view Function;
  Json Input;
};

/// Whether the function's first argument is a key, or holds one, whose members the library's names are of.
bool TakesKey(std::string_view function) {
  constexpr std::string_view kKeyTakers[] = {"BuildStructureTree",  "Calculate",   "Queue",
                                             "CalculateBatch",      "QueueBatch",  "CalculateExternal",
                                             "ApplyFolderSettings", "EditStrategy"};
  return std::ranges::count(kKeyTakers, function) > 0;
}

/// Whether the library's name, of one word, is of a member of the request itself rather than of a key: the "key" and
/// "flops" of a batch, or any member that the request of a function that takes no key gives.
bool IsRequestsOwn(std::string_view raw, const Request& request) {
  if (raw.find('.') != raw.npos) return false;
  if (request.Function == "CalculateBatch" || request.Function == "QueueBatch") {
    return IsSameName(raw, "key") || IsSameName(raw, "flops");
  }
  if (request.Function == "CalculateExternal") return IsSameName(raw, "externalConfig");
  return !TakesKey(request.Function) && !Find(request.Input, raw).is_null();
}

/// The member of a request as its JSON writes it, from the library's name, such as "nodeId" for "NodeId".
std::string RequestMember(std::string_view name, const Request& request) {
  if (request.Input.is_object()) {
    for (const auto& [key, value] : request.Input.get_object()) {
      if (IsSameName(key, name)) return std::string(key);
    }
  }
  std::string text(name);
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

/// The member of a key that the library's name for it ends like, such as "task.rake.amount" for "Rake.Amount": of
/// those that do, the one at the key itself, or else in the task, or else the shortest.
std::optional<std::string_view> MemberNamed(const std::vector<std::string_view>& name) {
  std::optional<std::string_view> best;
  const auto rank = [](std::string_view member) {
    const size_t depth = PartsOf(member).size();
    return std::pair{depth == 1 ? 0 : member.starts_with("task.") ? 1 : 2, depth};
  };
  for (const std::string_view member : kKeyMembers) {
    std::vector<std::string_view> parts = PartsOf(member);
    std::erase(parts, "*");
    if (parts.size() < name.size()) continue;
    if (!std::equal(name.begin(), name.end(), parts.end() - static_cast<ptrdiff_t>(name.size()), IsSameName)) continue;
    if (!best || rank(member) < rank(*best)) best = member;
  }
  return best;
}

/// A member as the user knows it: the path that the key writes, and the player whose value the library read.
struct Named {
  std::string Member;    ///< Such as "task.rake.amount"; empty where the name is none of the key's.
  std::string Player;    ///< "IP" or "OOP", or empty.
  bool IsSum = false;    ///< The library added up the member's numbers.
  bool IsCount = false;  ///< The library counted the member's numbers.
  bool IsSeat = false;   ///< The library read the player's seat of a list by seat, such as "betsOnTheTable".
  std::string Raw;       ///< The library's own name.

  /// Such as `"deadPot"`, `"rake"."amount"`, `a lock's "strategy"` or `IP's "stacks"`.
  std::string Text() const {
    if (Member.empty()) return Raw;
    std::vector<std::string_view> parts = PartsOf(Member);
    const std::string leaf = fmt::format("\"{}\"", parts.back());
    std::string text;
    if (parts.front() == "locks" && parts.size() > 1) {
      text = "a lock's " + leaf;
    } else if (parts.size() > 2 && parts[1] == "rules") {
      text = "a rule's " + leaf;
    } else if (parts.size() > 2 && parts[1] == "modifications") {
      text = "a modification's " + leaf;
    } else {
      if (parts.front() == "task" && parts.size() > 1) parts.erase(parts.begin());
      std::vector<std::string> quoted;
      for (const std::string_view part : parts) quoted.push_back(fmt::format("\"{}\"", part));
      text = fmt::to_string(fmt::join(quoted, "."));
    }
    if (IsSeat) return fmt::format("{} at {}'s seat", text, Player);
    return Player.empty() ? text : Player + "'s " + text;
  }

  /// Such as `the task has no "preflopBet"`.
  std::string Missing() const {
    if (Member.empty()) return fmt::format("{} has no value", Raw);
    const std::vector<std::string_view> parts = PartsOf(Member);
    const std::string leaf = fmt::format("\"{}\"", parts.back());
    if (parts.size() == 1) return "the key has no " + leaf;
    if (parts.front() == "locks") return "a lock has no " + leaf;
    if (parts.size() == 3 && parts[1] == "modifications") return "a modification has no " + leaf;
    if (parts.size() == 3 && parts[1] == "rules") return "a rule has no " + leaf;
    if (parts.size() == 2 && parts.front() == "task") return "the task has no " + leaf;
    Named owner = *this;
    owner.Member = Member.substr(0, Member.rfind('.'));
    return owner.Text() + " has no " + leaf;
  }
};

/// "DeadPot", "Stacks.IP", "BetsOnTheTable.Sum()", "key.Task" or "task.rules.raiseNestingLimit".
Named Name(std::string_view raw) {
  // "BetsOnTheTable[Positions.IP]": the number at the seat of a player.
  static const std::regex kSeat(R"((\w+)\[Positions\.(IP|OOP)\])");
  std::match_results<std::string_view::const_iterator> seat;
  if (std::regex_match(raw.begin(), raw.end(), seat, kSeat)) {
    Named named = Name(seat[1].str());
    if (named.Member.empty()) return Named{.Raw = std::string(raw)};
    named.Player = seat[2].str();
    named.IsSeat = true;
    return named;
  }
  Named named{.Raw = std::string(raw)};
  std::vector<std::string_view> parts = PartsOf(raw);
  if (parts.size() > 1 && parts.back() == "Sum()") {
    named.IsSum = true;
    parts.pop_back();
  }
  // A member that may be absent is checked through its value.
  if (parts.size() > 1 && (parts.back() == "Value" || parts.back() == "HasValue")) parts.pop_back();
  if (parts.size() > 1 && (parts.back() == "Length" || parts.back() == "Count")) {
    named.IsCount = true;
    parts.pop_back();
  }
  if (parts.size() > 1 && (IsSameName(parts.back(), "IP") || IsSameName(parts.back(), "OOP"))) {
    named.Player = parts.back() == "IP" || parts.back() == "ip" ? "IP" : "OOP";
    if (!MemberNamed(parts)) parts.pop_back();
  }
  // The key itself, or a batch's key, which is the template of its flops' keys.
  if (parts.size() > 1 && (IsSameName(parts.front(), "key") || IsSameName(parts.front(), "compoundTaskKeyTemplate"))) {
    parts.erase(parts.begin());
  }
  std::optional<std::string_view> member = MemberNamed(parts);
  // A check of an item of a list may name the item, such as "modification.NodeId" for one of "modifications".
  const std::string plural = std::string(parts.front()) + "s";
  if (!member && parts.size() > 1) {
    std::vector<std::string_view> listed = parts;
    listed.front() = plural;
    member = MemberNamed(listed);
  }
  if (member) {
    named.Member = *member;
    // A member of its own for each player, such as "positions"."oop", names the player already.
    if (IsSameName(PartsOf(*member).back(), named.Player)) named.Player.clear();
  } else {
    named.Player.clear();
  }
  return named;
}

/// A member that the library names in a request: one of the request's own as the request writes it, else as `Name`.
Named NameIn(std::string_view raw, const Request& request) {
  if (!IsRequestsOwn(raw, request)) return Name(raw);
  return Named{.Raw = fmt::format("\"{}\"", RequestMember(raw, request))};
}

/// An expression such as "2 * PreflopBet + DeadPot", with each member named as the key writes it.
std::string Expression(const std::string& raw) {
  static const std::regex kIdentifier(R"([A-Za-z_]\w*(?:\.[A-Za-z_]\w*(?:\(\))?)*)");
  std::string text;
  auto last = raw.cbegin();
  for (std::sregex_iterator match(raw.begin(), raw.end(), kIdentifier), end; match != end; ++match) {
    text.append(last, (*match)[0].first);
    // The library's names are capitalised, unlike the words around them.
    const bool is_name = std::isupper(static_cast<unsigned char>(*(*match)[0].first)) != 0;
    text += is_name ? Name((*match)[0].str()).Text() : (*match)[0].str();
    last = (*match)[0].second;
  }
  return text.append(last, raw.cend());
}

bool IsExpression(const std::string& raw) { return raw.find(' ') != raw.npos; }

/// What a player can do about the check, where the member's meaning tells more than the check.
std::string Remedy(const Named& named, std::string_view form, const std::string& value) {
  if (named.Member == "task.rake.amount" && form == ">") {
    const double amount = std::strtod(value.c_str(), nullptr);
    return amount > kPercent
               ? R"(: the rake's "amount" is a share: write 0.05 for 5 %)"
               : fmt::format(R"(: the rake's "amount" is a share: write {} for {} %)", amount / kPercent, amount);
  }
  if (named.Member == "task.allinThreshold") return ": it is a share of the smaller stack, from 0.4 to 1";
  if (named.Member == "targetExploitability") return R"(: write a share of the pot, such as "0.5%")";
  if (named.Member == "task.payouts.betsOnTheTable" && named.IsSum) {
    return R"(, the pot: twice "preflopBet" plus "deadPot")";
  }
  if (named.Member == "task.payouts.betsOnTheTable" && named.IsSeat)
    return R"(, the "preflopBet" that each player made)";
  return "";
}

/// The function's parameters but for the session, as words.
std::string ParametersOf(std::string_view function) {
  try {
    return fmt::format(": write quandrel call {}", FindExport(function).Usage());
  } catch (const std::exception&) {
    return "";
  }
}

/// Whether the member is a share, where "5%" is 0.05, unlike an amount of chips; a member not named may be one.
bool IsShare(const Named& named) {
  constexpr std::string_view kShares[] = {"task.rake.amount", "task.allinThreshold", "task.betAllinThreshold",
                                          "task.raiseAllinThreshold", "task.extraAllinPotForBetThreshold"};
  return named.Member.empty() ||
         std::ranges::any_of(kShares, [&](std::string_view share) { return named.Member.starts_with(share); });
}

/// "5%" as "0.05", where a share is wanted.
std::string AsShare(const Named& named, const std::string& text) {
  if (!text.ends_with('%') || !IsShare(named)) return "";
  double percentage = 0;
  const char* const end = text.data() + text.size() - 1;
  if (std::from_chars(text.data(), end, percentage).ptr != end) return "";
  return fmt::format(": write {} for {}", percentage / kPercent, text);
}

bool IsWhole(const std::string& type) { return type == "int32" || type == "int64"; }

/// The whole number that a text such as 2.0 or 1E9 writes with a point or an exponent, which the library reads in
/// digits alone.
std::optional<int64_t> WholeOf(const std::string& text) {
  constexpr double kLargest = 1e18;
  double number = 0;
  const char* const end = text.data() + text.size();
  if (std::from_chars(text.data(), end, number).ptr != end || number != std::floor(number) ||
      std::abs(number) > kLargest) {
    return std::nullopt;
  }
  return static_cast<int64_t>(number);
}

std::string TypeWords(const std::string& type) {
  if (type == "int32") return "a whole number up to 2147483647";
  if (type == "int64") return "a whole number";
  if (type == "double" || type == "decimal" || type == "single") return "a number";
  if (type == "bool" || type == "boolean") return "true or false";
  return "a " + type;
}

/// Why a member of the payouts may not be given: what it goes with.
std::string OnlyWith(const Named& named) {
  if (named.Member == "task.payouts.progressiveKnockoutsModel") return R"(: it is only for "progressiveKnockouts")";
  if (named.Member.starts_with("task.payouts.knockouts")) return R"(: it is only for a "knockout")";
  return "";
}

std::string Comparison(const std::smatch& match, const Request& request) {
  const std::string value = match[1], form = match[2], bound = match[3], raw = match[4];
  const Named named = NameIn(raw, request);
  if (raw == "parsed.Length" && request.Function == "CalculateExternal") {
    // The hands that the library read in the request's history, of which it solves one.
    return fmt::format(
        R"(the request of CalculateExternal gives {} hands that the library reads in its "{}", where it )"
        "takes one, such as quandrel solve reads from a hand history file",
        value, RequestMember("externalConfig", request));
  }
  // A check of the library's inner values, such as "parsed.Length", which no member of the request names.
  if (named.Member.empty() && !IsExpression(raw) && !IsRequestsOwn(raw, request)) return "";
  if (raw.ends_with(".HasValue") && named.Member == "task.payouts.knockoutsPlacesFrom" && form == "<>") {
    // Whether the first bound is given, against whether the second is.
    return value == "True"
               ? R"("payouts" gives "knockoutsPlacesFrom" without "knockoutsPlacesTo": give both or neither)"
               : R"("payouts" gives "knockoutsPlacesTo" without "knockoutsPlacesFrom": give both or neither)";
  }
  const std::string who = IsExpression(raw) ? Expression(raw) : named.Text();
  const std::string relation = form == "<"    ? "is below"
                               : form == "<=" ? "is not above"
                               : form == ">"  ? "is above"
                               : form == ">=" ? "is not below"
                                              : "is not";
  if (named.IsCount && named.Member == "task.payouts.stacksOnTheTable" && form == "<>") {
    // The library compares the count of the stacks with that of the bets, which are the ones to mend.
    return fmt::format(
        R"("payouts"."betsOnTheTable" has {} {}, where "stacksOnTheTable" has {}: give a bet for each seat, 0 for )"
        "a player who made none",
        bound, bound == "1" ? "number" : "numbers", value);
  }
  if (named.IsCount && !named.Member.empty()) {
    // The check bounds the count, such as "12 > 10: StacksOnTheTable.Length" for at most 10.
    const std::string wanted = form == "<"    ? "at least " + bound
                               : form == "<=" ? "more than " + bound
                               : form == ">"  ? "at most " + bound
                               : form == ">=" ? "fewer than " + bound
                                              : bound;
    return fmt::format("{} has {} {}, where {} {} wanted{}", who, value, value == "1" ? "number" : "numbers", wanted,
                       bound == "1" ? "is" : "are", Remedy(named, form, value));
  }
  if (form == "<>" && named.IsSum) {
    return fmt::format("{} add up to {}, where they must add up to {}{}", who, value, bound,
                       Remedy(named, form, value));
  }
  return fmt::format("{}, {}, {} {}{}", who, value, relation, bound, Remedy(named, form, value));
}

/// The value at a member's path in the request, such as "task.betsRounding", in any letter case; null for none.
const Json& ValueAt(const Json& input, std::string_view member) {
  static const Json absent;
  if (member.empty()) return absent;
  const Json* value = &input;
  for (const std::string_view part : PartsOf(member)) value = &Find(*value, part);
  return *value;
}

/// What is missing where the library found no value.
std::string MissingWords(const std::string& raw, const Request& request) {
  if (raw == "node") {
    return fmt::format(
        R"(the entry has no node {}: write a node's code, such as "F:c", as quandrel show lists them with its actions)",
        ToText(Find(request.Input, "nodeId")));
  }
  if (raw.starts_with("PokerPockets.ParseCards") && IsRequestsOwn("flops", request)) {
    return fmt::format(R"("flops", {}, is not cards: write a text of flops, such as "AsKd7c, 2h3h4h")",
                       ToText(Find(request.Input, "flops")));
  }
  if (raw.starts_with("PokerPockets.ParseCards") && request.Function == "EvaluateOutcome") {
    // The library reads the board and the hands alike, and names none of them.
    for (const std::string_view member : {"community", "handIp", "handOop"}) {
      const Json& cards = Find(request.Input, member);
      if (cards.is_null()) return fmt::format(R"(the request of {} has no "{}")", request.Function, member);
      if (!cards.is_string()) return fmt::format(R"("{}", {}, is not cards, such as "AhKd")", member, ToText(cards));
      const std::string text = CardsOf(std::string(cards.get_string()));
      bool is_cards = text.size() % kCardLength == 0;
      for (size_t at = 0; is_cards && at < text.size(); at += kCardLength)
        is_cards = IsCard(text.substr(at, kCardLength));
      if (!is_cards) return fmt::format(R"("{}", {}, is not cards, such as "AhKd")", member, ToText(cards));
    }
    return "a hand or the board is not cards, such as \"AhKd\"";
  }
  if (IsRequestsOwn(raw, request) || (!TakesKey(request.Function) && raw.find('.') == raw.npos)) {
    return fmt::format(R"(the request of {} has no "{}"{})", request.Function, RequestMember(raw, request),
                       ParametersOf(request.Function));
  }
  // A value of the library's own, such as "PokerPockets.ParseCards(cardsString)", which no member names.
  const Named named = Name(raw);
  return named.Member.empty() ? "" : named.Missing();
}

/// A member of the JSON that is not of the kind that the library reads, such as a text for a list.
std::string NodeKindWords(const std::string& kind, const std::string& path, const Request& request) {
  const std::string wanted = kind == "an array"    ? "a list in [ ]"
                             : kind == "an object" ? "an object in { }"
                                                   : "a number, a text, true or false";
  if (path == "locks.pockets" && kind == "an object") {
    // The library names the map, not the hand in it whose value is no object.
    for (const Json& lock :
         Find(request.Input, "locks").is_array() ? Find(request.Input, "locks").get_array() : boost::json::array()) {
      const Json& pockets = Find(lock, "pockets");
      if (!pockets.is_object()) continue;
      for (const auto& [hand, value] : pockets.get_object()) {
        if (value.is_object()) continue;
        return fmt::format(
            R"(a lock's "pockets" gives {} the value {}, where an object is wanted, such as {{"strategy": [0, 1]}})",
            ToText(Json(hand)), ToText(value));
      }
    }
    return R"(a lock's "pockets" must give each hand an object, such as "AA": {"strategy": [0, 1]})";
  }
  const Named named = NameIn(path, request);
  const std::string example = named.Member.ends_with(".actions")      ? R"(, such as ["33%", "75%"])"
                              : named.Member == "task.payouts.places" ? R"(, such as "500;300;200")"
                              : IsRequestsOwn(path, request) && IsSameName(path, "flops")
                                  ? R"(, such as "AsKd7c, 2h3h4h")"
                                  : "";
  // The library names a list where one of its items is of the wrong kind, and the member where it is itself.
  const auto is_of_kind = [&](const Json& value) {
    return kind == "an array" ? value.is_array() : kind == "an object" ? value.is_object() : value.is_primitive();
  };
  const Json& given = ValueAt(request.Input, named.Member);
  const bool is_item = given.is_array() && !std::ranges::all_of(given.get_array(), is_of_kind);
  return fmt::format("{}{} must be {}{}", is_item ? "each item of " : "", named.Text(), wanted, example);
}

/// A form of the library's checks, and the words for it. The first group of each pattern is what precedes the check.
struct Form {
  std::regex Pattern;
  std::string (*Words)(const std::smatch&, const Request& request);
};

const std::vector<Form>& Forms() {
  // A number as the library writes it, such as -5, 1E+15, 1E-05 or NaN.
  static const std::string kNumber = R"([-+]?[\w.]+(?:[-+]\d+)?)";
  static const std::string kValue = "('[^']*'|" + kNumber + ")";
  static const std::vector<Form> forms{
      {std::regex(kValue + " (<=|>=|<>|<|>) (" + kNumber + R"()(?: epsilon:\S+)?: (.+))"), Comparison},
      {std::regex(R"(value is null: (.+))"),
       [](const std::smatch& match, const Request& request) {
         if (match[1] == "input") {
           return fmt::format("{} needs its argument{}", request.Function, ParametersOf(request.Function));
         }
         return MissingWords(match[1].str(), request);
       }},
      {std::regex(R"(([\w.]+) must have a value)"),
       [](const std::smatch& match, const Request& request) { return MissingWords(match[1].str(), request); }},
      {std::regex(kValue + R"( is not finite: (.+))"),
       [](const std::smatch& match, const Request& request) {
         const Named named = NameIn(match[2].str(), request);
         return fmt::format("{}, {}, is not a finite number{}", named.Text(), match[1].str(),
                            Remedy(named, "", match[1].str()));
       }},
      {std::regex(R"('(.*)' is not a finite positive number: (.+))"),
       [](const std::smatch& match, const Request& request) {
         const Named named = NameIn(match[2].str(), request);
         return fmt::format("{}, \"{}\", is not a number above 0{}", named.Text(), match[1].str(),
                            Remedy(named, "", match[1].str()));
       }},
      {std::regex(R"('(.*)' is smaller than single precision holds: (.+))"),
       [](const std::smatch& match, const Request& request) {
         const Named named = NameIn(match[2].str(), request);
         return fmt::format("{}, \"{}\", is too small a number for the library to hold{}", named.Text(), match[1].str(),
                            Remedy(named, "", match[1].str()));
       }},
      {std::regex(R"(the strategy sums to (\S+), which is neither 0 nor a positive number that single precision )"
                  R"(holds: pockets\[(.*)\]\.strategy)"),
       [](const std::smatch& match, const Request&) {
         return fmt::format(
             R"(a lock's "strategy" for "{}" adds up to {}, where it gives each action a share from 0 to 1, such as )"
             "[0, 1]",
             match[2].str(), match[1].str());
       }},
      {std::regex(R"(A rule's actions are missing: items)"),
       [](const std::smatch&, const Request&) {
         return std::string(
             R"(a rule has no "actions": give its sizes, such as "actions": ["33%", "75%"], or "actions": [] for none)");
       }},
      {std::regex(R"(Duplicate key in a JSON object: (\S+)(?: \(at ([^)]*)\))?)"),
       [](const std::smatch& match, const Request& request) {
         // The library finds members in any letter case, so two of one name in different cases are one twice.
         const std::string path = match[2].matched ? match[2].str() + "." + match[1].str() : match[1].str();
         const Named named = NameIn(path, request);
         return fmt::format("{} is given twice, in one letter case or another, where the library reads one: keep one",
                            named.Member.empty() ? fmt::format("\"{}\"", match[1].str()) : named.Text());
       }},
      {std::regex(R"(The JSON node must be (an array|an object))"),
       [](const std::smatch& match, const Request& request) {
         // The argument itself is of the wrong kind.
         return fmt::format("the argument of {} must be {}{}", request.Function,
                            match[1] == "an array" ? "a list in [ ]" : "an object in { }",
                            ParametersOf(request.Function));
       }},
      {std::regex(R"(Could not parse (\w+) from (.*?)(?: \(at ([^)]*)\))?$)"),
       [](const std::smatch& match, const Request& request) {
         const std::string value = match[2], words = TypeWords(match[1]);
         if (!match[3].matched) return fmt::format("{} is not {}{}", value, words, AsShare(Named{}, value));
         const Named named = NameIn(match[3].str(), request);
         if (const std::optional<int64_t> whole = IsWhole(match[1]) ? WholeOf(value) : std::nullopt) {
           return fmt::format(
               "{}, {}, is {} written with a point or an exponent, which the library does not read: "
               "write {}",
               named.Text(), value, words, *whole);
         }
         if (match[1] == "string") {
           // A number or a flag where the library reads a text, which it takes in quotes only.
           const std::string example =
               named.Member.ends_with(".actions")
                   ? fmt::format(R"(: write sizes in quotes, such as "{}%" for a share of the pot or "{}" for chips)",
                                 value, value)
                   : fmt::format(R"(: write it in quotes, "{}")", value);
           return fmt::format("{}, {}, is not a text in quotes{}", named.Text(), value, example);
         }
         return fmt::format("{}, {}, is not {}{}", named.Text(), value, words, AsShare(named, value));
       }},
      {std::regex(R"(([A-Z][\w.]*)\.All\(v => v (>=|>|<=|<) ([-+]?[\d.]+)\))"),
       [](const std::smatch& match, const Request&) {
         // The check that every number holds, told by the one that does not.
         const std::string form = match[2];
         const std::string relation = form == ">="   ? "below"
                                      : form == ">"  ? "not above"
                                      : form == "<=" ? "above"
                                                     : "not below";
         return fmt::format("{} has a number {} {}", Name(match[1].str()).Text(), relation, match[3].str());
       }},
      {std::regex(R"(([A-Z][\w.]*)\.(?:IsDefaultOrEmpty|IsEmpty\(\)))"),
       [](const std::smatch& match, const Request&) {
         return fmt::format("{} is empty", Name(match[1].str()).Text());
       }},
      {std::regex(R"(Could not parse a (number|count) from the list item '(.*)')"),
       [](const std::smatch& match, const Request&) {
         // A list such as "500;300;200" or "200*3", which is three of 200.
         if (match[1] == "count")
           return fmt::format("the list item '{}' has no count after its *, such as 200*3", match[2].str());
         return fmt::format("the list item '{}' is no number, such as 500, nor a number and a count, such as 200*3",
                            match[2].str());
       }},
      {std::regex(R"(([A-Z]\w*) is not null && ([A-Z]\w*) is not null)"),
       [](const std::smatch& match, const Request&) {
         const Named one = Name(match[1].str()), other = Name(match[2].str());
         const bool is_rake = one.Member == "task.payouts" && other.Member == "task.rake";
         return fmt::format("the task has both {} and {}, which do not go together{}", one.Text(), other.Text(),
                            is_rake ? ": a tournament's prizes take no rake, so leave one of them out" : "");
       }},
      {std::regex(R"(([A-Z]\w*) is null \|\| ([A-Z]\w*) is (true|false))"),
       [](const std::smatch& match, const Request& request) {
         const Named wanted = Name(match[2].str());
         const Json& given = ValueAt(request.Input, wanted.Member);
         return fmt::format("with {}, the task must say {}: {}, where it {}", Name(match[1].str()).Text(),
                            wanted.Text(), match[3].str(), given.is_null() ? "leaves it out" : "has " + ToText(given));
       }},
      {std::regex(R"((.+) != null: ([A-Z][\w.]*))"),
       [](const std::smatch& match, const Request&) {
         const Named named = Name(match[2].str());
         return fmt::format("{}, {}, may not be given here{}", named.Text(), match[1].str(), OnlyWith(named));
       }},
      {std::regex(R"(([A-Z]\w*)\.HasValue)"),
       [](const std::smatch& match, const Request&) {
         const Named named = Name(match[1].str());
         return fmt::format("{} may not be given here{}", named.Text(), OnlyWith(named));
       }},
      {std::regex(R"(IsEmpty\(\)|WithPlaces\(\) \|\| IsKnockout\(\) \|\| IsProgressiveKnockouts\(\))"),
       [](const std::smatch&, const Request&) {
         // The checks of a record as a whole: the payouts' tests that they give something to win, with a prize or not.
         return std::string(R"("payouts" gives no prize: give its "places", such as "500;300;200", or a "knockout" or )"
                            R"("progressiveKnockouts")");
       }},
      {std::regex(R"((\S+) not allowed: Positions\.(?:IP|OOP))"),
       [](const std::smatch& match, const Request&) {
         return fmt::format(R"("payouts"."positions" gives IP and OOP the same seat, {}: each needs a seat of its own)",
                            match[1].str());
       }},
      {std::regex(R"(The JSON node must be (an array|an object|a plain value) \(at ([^)]*)\))"),
       [](const std::smatch& match, const Request& request) { return NodeKindWords(match[1], match[2], request); }},
      {std::regex(R"((\S+) does not reach the (Turn|River): runouts)"),
       [](const std::smatch& match, const Request& request) {
         const Json& given = Find(request.Input, "runouts");
         const std::string node = ToText(Find(request.Input, "nodeId")), street = match[2] == "Turn" ? "turn" : "river";
         if (given.is_string() && !CardsOf(std::string(given.get_string())).empty() && match[1] == "#") {
           return fmt::format(R"("runouts", {}, has no card that the library reads, and node {} needs the {} card)",
                              ToText(given), node, street);
         }
         return fmt::format(R"("runouts" gives {}, and node {} needs the {} card too: add it, such as "runouts": "2h")",
                            match[1] == "#" ? std::string("no card") : match[1].str(), node, street);
       }},
      {std::regex(R"(a batch has at most (\d+) different flops: flops)"),
       [](const std::smatch& match, const Request&) {
         return fmt::format(
             R"("flops" lists more than {} different flops, the most that a batch takes: split it into batches)",
             match[1].str());
       }},
      {std::regex(R"(power(Ip|Oop)\.IsCompatible)"),
       [](const std::smatch& match, const Request& request) {
         const std::string player = match[1] == "Ip" ? "IP" : "OOP";
         return fmt::format(
             R"(the hand of {}, {}, and "community", {}, are not 7 different cards: the board needs 5 cards, and )"
             "no card may be in both",
             player, ToText(Find(request.Input, "hand" + match[1].str())), ToText(Find(request.Input, "community")));
       }},
      {std::regex(R"((.+): rules\[(\d+)\])"),
       [](const std::smatch& match, const Request&) {
         // A rule as the host's warnings name it: by its place from 1.
         static const std::regex kRule(R"(rules\[(\d+)\])");
         const auto numbered = [](const std::string& index) {
           return fmt::format("task.rules #{}", std::strtoul(index.c_str(), nullptr, 10) + 1);
         };
         std::string text;
         auto last = match[1].first;
         for (std::sregex_iterator rule(match[1].first, match[1].second, kRule), end; rule != end; ++rule) {
           text.append(last, (*rule)[0].first).append(numbered((*rule)[1].str()));
           last = (*rule)[0].second;
         }
         text.append(last, match[1].second);
         return fmt::format("{}: {}", numbered(match[2].str()), text);
       }},
      {std::regex(R"((.+): locks(?:\[([^\]]*)\])?\.(\w+))"),
       [](const std::smatch& match, const Request&) {
         // A lock as the host's warnings name it: by its node, where the library gives one.
         constexpr std::string_view kRefused = "Invalid request: ";
         std::string text = match[1];
         const std::string lead = text.starts_with(kRefused) ? std::string(kRefused) : "";
         text.erase(0, lead.size());
         const std::string lock = match[2].matched ? fmt::format("the lock at {},", match[2].str()) : "a lock's";
         static const std::regex kNoNode(R"(The tree has no node (.*))");
         if (std::smatch node; std::regex_match(text, node, kNoNode)) {
           text = fmt::format(R"(the tree has no node {}: write a node's code, such as "F:c", as quandrel show )"
                              "lists them with its actions",
                              node[1].str());
         }
         return fmt::format("{}{} \"{}\": {}", lead, lock, match[3].str(), text);
       }},
      {std::regex(R"(Unmatched value was (.*))"),
       [](const std::smatch& match, const Request& request) {
         // A player that the request names, which is the one value of the user's that the library reads so.
         const Json& player = Find(request.Input, "player");
         if (!player.is_string() || player.get_string() != match[1].str()) return std::string();
         return fmt::format(R"("{}", {}, is not IP or OOP)", RequestMember("player", request), ToText(player));
       }},
      {std::regex(R"(Unrecognized Guid format\.)"),
       [](const std::smatch&, const Request& request) {
         return fmt::format("{} takes an entry's id, as quandrel call GetHistory lists them", request.Function);
       }},
  };
  return forms;
}

/// Where the library found the JSON of an argument invalid, by line and column too, and what a file's name there means.
std::string JsonFault(std::string_view function, const std::vector<std::string>& arguments, const std::string& reason) {
  static const std::regex kFault(R"(Invalid JSON at byte (\d+))");
  std::smatch match;
  if (arguments.empty() || !std::regex_search(reason, match, kFault)) return reason;
  const std::string& text = arguments.front();
  const size_t at = std::min<size_t>(std::strtoull(match[1].str().c_str(), nullptr, 10), text.size());
  const size_t line = std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n') + 1;
  const size_t line_start = text.rfind('\n', at == 0 ? 0 : at - 1);
  const size_t column = at - (line_start == text.npos || at == 0 ? 0 : line_start + 1) + 1;
  std::string words = fmt::format("{} (line {}, column {})", match.str(), line, column) + match.suffix().str();
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == text.npos || (text[start] != '{' && text[start] != '[' && text[start] != '"')) {
    words += fmt::format("; {} takes the JSON itself, not a file's name: write quandrel call {} \"$(cat FILE)\"",
                         function, function);
  }
  return match.prefix().str() + words;
}

/// A check of the library's that the host has no words for, told in the library's own after the host's.
std::string Untold(std::string_view function, const std::string& reason) {
  return fmt::format("the library refused {} for a reason that this host cannot tell in other words, in its own: {}",
                     function, reason);
}

}  // namespace

std::string InPlayersWords(std::string_view function, const std::vector<std::string>& arguments,
                           const std::string& whole_reason) {
  // A reason of a line, such as one naming a file by its path, is kept whole.
  const std::string reason = whole_reason.size() > kLongestReason ? Shortened(whole_reason) : whole_reason;
  if (reason.size() > kLongestReason) return reason;
  if (reason.find("Invalid JSON at byte ") != reason.npos) return JsonFault(function, arguments, reason);
  boost::json::error_code error;
  Json input = arguments.empty() ? Json() : boost::json::parse(arguments.front(), error);
  if (error) input = nullptr;
  const Request request{function, std::move(input)};
  static const std::regex kCode(R"( \((QD\d+)\)$)");
  std::smatch code;
  const std::string check = std::regex_search(reason, code, kCode) ? code.prefix().str() : reason;
  for (const Form& form : Forms()) {
    std::smatch match;
    // A check is the whole reason, or follows what the library put before it, such as "Invalid request: ".
    if (!std::regex_search(check, match, form.Pattern) || match.suffix().length() > 0) continue;
    if (match.prefix().length() > 0 && !match.prefix().str().ends_with(": ")) continue;
    const std::string told = form.Words(match, request);
    if (told.empty()) return Untold(function, reason);
    std::string words = match.prefix().str() + told;
    return code.empty() ? words : words + code[0].str();
  }
  // Such as "Items.Count() == 2" or "Payload is not null": a check of the library's that no form above tells.
  static const std::regex kCodeLike(R"(==|!=|&&|\|\||=>|::|\(\)|\b[A-Z]\w*\.[A-Z]\w*|\bis (?:not )?null\b)");
  if (std::regex_search(check, kCodeLike)) return Untold(function, reason);
  return reason;
}

}  // namespace quandrel::host
