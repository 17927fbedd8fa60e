/*
 * Exercises strategy locks end to end on small postflop trees: entries that pair a node and a
 * runout filter with pocket keys become a container, which writes fixed rows into the strategies
 * of a solve. A test builds a static tree with or without suit symmetry, applies entries to fresh
 * strategies and reads one pocket's row back through the same suit mapping that the solve uses.
 * Other tests call the clash search, normalization, validation and suit relocation directly. Two
 * randomized tests work out the winning lock on their own and compare it with the stored one. The
 * tree has to be built before entries are applied, and applied before a row is read.
 */
#include <cmath>
#include <random>
#include <set>

#include <boost/dynamic_bitset.hpp>

#include "solver/locks/lock_entries.h"
#include "solver/locks/strategy_lock_container.h"
#include "static/street/street_locator_lite.h"
#include "support/static_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::FloatEq;
using testing::IsEmpty;
using testing::Pointwise;

using Row = std::vector<float>;

constexpr char kFacingBet[] = "F:10b";  // Fold, call or raise.
constexpr char kTurn[] = "F:c:c:T";
constexpr char kRiver[] = "F:c:c:T:c:c:R";

// Keys stay in the order given, and duplicates are kept, since tests depend on both. With no
// pockets the list is empty but not null, and such an entry still counts: it frees the runouts it
// matches.
LockEntry Lock(std::string node, std::string runouts, std::vector<std::pair<std::string, Row>> pockets) {
  LockEntry entry{node, RunoutsFilter::Parse(runouts), JsonMap<PocketEntry>()};
  for (auto& [key, strategy] : pockets) entry.Pockets->emplace_back(key, PocketEntry{strategy});
  return entry;
}

/// Diamonds and hearts are interchangeable on this flop.
class Locks : public testing::Test {
 protected:
  // Both players get the same range. A later call swaps the tree under the fixture, so entries
  // must be applied again before rows are read; otherwise the strategies would still belong to the
  // tree before.
  void Build(bool with_symmetry, const std::string& flop = "9s7s4c") {
    const std::string range = "AA,KK,99,AKs,AKo,A9s,65s";
    static_ = BuildStatic(SmallBettingTask(flop, range, range), {.SuitSymmetry = with_symmetry});
  }

  void SetUp() override { Build(true); }

  const RunoutsLocator& Locator() const { return static_->Streets().RunoutsLocator(); }

  // At least one entry must lock something, because the container comes back null when none does
  // and is dereferenced here without a check.
  void Apply(std::vector<LockEntry> entries) {
    // A new container for each call keeps the locks of an earlier case or trial from leaking into
    // the next.
    strategies_.emplace(static_);
    for (const Phase phase : kPostflopPhases) strategies_->Create(phase);
    StrategyLockContainer::FromEntries(*static_->GetBuilder(), std::move(entries))->ApplyTo(*strategies_);
  }

  /// The stored values of a pocket in the host's suits; empty while it is free.
  Row Locked(const std::string& code, const std::string& runouts, const std::string& pocket) const {
    const StructureMeta& node = *static_->Tree().MetaByKey(code);
    // The solve may store a runout under other suits, so the pocket has to go through the mapper
    // returned with it. For example 2h|3d is solved as 2d|3h, where AhKh is found as AdKd.
    const auto [solved, mapper] = Locator().Locate(Runouts::Parse(runouts));
    const StreetPockets& pockets = static_->Streets().Find(solved)->Pockets(*node.Owner);
    const int position = pockets.IndexOf(mapper.Map(PokerPockets::ParsePocket(pocket)));
    const CfrPlusStrategy strategy = strategies_->TryGetStrategy(node, solved).value();
    const LockMeta& lock = strategy.LockMeta();
    // A missing unlock set on a locked node means that no pocket is free; otherwise a set bit
    // frees the pocket at that position.
    if (lock.Type == LockMeta::LockType::None || (lock.PocketUnlock && lock.PocketUnlock->test(position))) return {};
    Row row;
    // Values are laid out by action and then by pocket, so one pocket's strategy is a column
    // gathered across the actions.
    for (int action = 0; action < strategy.ChildrenCount(); ++action) row.push_back(strategy.Row(action)[position]);
    return row;
  }

  std::shared_ptr<const CfrStatic> static_;
  std::optional<StrategyContainer> strategies_;
};

TEST_F(Locks, CompleteAndScaleTheirProbabilities) {
  // With three actions, {0.2} leaves 0.8, split evenly as 0.4 and 0.4, and an empty row becomes
  // thirds. {1, 0.5, 0.5} sums to 2 and is halved; {3, 1} already exceeds 1, so it is scaled by 4
  // and the missing action gets 0. All zeros stay as given. Two values of 3e38 add up to more than
  // a float can hold, yet must still give halves.
  const std::pair<Row, Row> cases[] = {
      {{0.2f}, {0.2f, 0.4f, 0.4f}}, {{1, 0.5f, 0.5f}, {0.5f, 0.25f, 0.25f}}, {{0, 0, 0}, {0, 0, 0}},
      {{3, 1}, {0.75f, 0.25f, 0}},  {{3e38f, 3e38f, 0}, {0.5f, 0.5f, 0}},    {{}, {1 / 3.f, 1 / 3.f, 1 / 3.f}}};
  for (const auto& [given, stored] : cases) {
    Apply({Lock(kFacingBet, "#", {{"AA", given}})});
    EXPECT_THAT(Locked(kFacingBet, "#", "AcAs"), Pointwise(FloatEq(), stored));
  }
}

TEST_F(Locks, TakeTheFirstRangeThenMadeHandThenDrawThenGroup) {
  // The list order is deliberately at odds with the precedence: OverPair stands before AA and
  // Flush Draw before A-high, so a plain first match over all keys would fail below.
  Apply({Lock(kFacingBet, "#",
              {{"Top Pair", {0.1f}},
               {"OverPair", {0.2f}},
               {"Flush Draw", {0.3f}},
               {"A-high", {0.4f}},
               {"AA", {0.5f}},
               {"KcKs,AA", {0.6f}},
               {"Combo Draw", {0.7f}}})});
  // AcAs fits both AA and the later KcKs,AA, and the first range wins. KdKh fits no range and
  // falls to OverPair. AsKs has a flush draw too, but its made hand decides. 6s5s has both a flush
  // draw and an open-ended straight draw on 9s7s4c and takes Combo Draw, though Flush Draw is
  // listed earlier.
  const std::pair<std::string, float> cases[] = {{"AcAs", 0.5f}, {"KcKs", 0.6f}, {"KdKh", 0.2f},
                                                 {"AsKs", 0.4f}, {"6s5s", 0.7f}, {"Ad9d", 0.1f}};
  for (const auto& [pocket, fold] : cases) EXPECT_EQ(Locked(kFacingBet, "#", pocket).at(0), fold) << pocket;
  // A set matches none of the keys, so it stays free on a locked node.
  EXPECT_THAT(Locked(kFacingBet, "#", "9d9h"), IsEmpty());
  EXPECT_THAT(Locked("F", "#", "AcAs"), IsEmpty());
}

TEST_F(Locks, LetALaterEntryReplaceOrUnlockItsRunouts) {
  // A later entry replaces an earlier one as a whole on the runouts it matches, not pocket by
  // pocket. The second matches any turn with river 2c, so on Qd|2c AA is free and KK is locked,
  // while 2c|Qd keeps the first. The third has no pockets and frees every river after turn 3s,
  // including 3s|2c, which the second had locked.
  Apply({Lock(kRiver, "#", {{"AA", {1, 0}}}), Lock(kRiver, "?|2c", {{"KK", {0, 1}}}), Lock(kRiver, "3s", {})});
  EXPECT_THAT(Locked(kRiver, "2c|Qd", "AcAs"), ElementsAre(1, 0));
  EXPECT_THAT(Locked(kRiver, "Qd|2c", "AcAs"), IsEmpty());
  EXPECT_THAT(Locked(kRiver, "Qd|2c", "KcKs"), ElementsAre(0, 1));
  EXPECT_THAT(Locked(kRiver, "3s|2c", "KcKs"), IsEmpty());
}

TEST_F(Locks, OnAnyMemberLockItsWholeClassAndAreExactWithoutSymmetry) {
  const std::vector entries = {Lock("F", "#", {{"AhKh", {0, 1}}}), Lock(kTurn, "2h", {{"AhKh", {0, 1}}}),
                               Lock(kRiver, "2c|3h", {{"AdKd", {0, 1}}})};
  struct Case {
    std::string Node, Runouts, Pocket;
    // The first flag is the expectation without symmetry, the second the one with it.
    bool IsNamed, IsInClass;
  };
  // Cards and pocket swap suits together: AhKh on 2h is alike to AdKd on 2d, but not to AdKd on
  // 2h. The order of the cards counts as well, so a lock on 2c|3h does not reach 3h|2c.
  const Case cases[] = {{"F", "#", "AhKh", true, true},         {"F", "#", "AdKd", false, true},
                        {"F", "#", "AcKc", false, false},       {kTurn, "2h", "AhKh", true, true},
                        {kTurn, "2d", "AdKd", false, true},     {kTurn, "2h", "AdKd", false, false},
                        {kTurn, "3h", "AhKh", false, false},    {kRiver, "2c|3h", "AdKd", true, true},
                        {kRiver, "2c|3d", "AhKh", false, true}, {kRiver, "2c|3d", "AdKd", false, false},
                        {kRiver, "3h|2c", "AdKd", false, false}};
  for (const bool with_symmetry : {true, false}) {
    Build(with_symmetry);
    Apply(entries);
    for (const Case& c : cases) {
      EXPECT_EQ(!Locked(c.Node, c.Runouts, c.Pocket).empty(), with_symmetry ? c.IsInClass : c.IsNamed)
          << c.Node << " " << c.Runouts << " " << c.Pocket << " " << with_symmetry;
    }
  }
}

TEST_F(Locks, SettleMembersThatDifferByTheLaterEntryThenTheFirstMember) {
  // Within one entry the smaller hand wins, whatever the order of its keys: AdKd precedes AhKh, so
  // {0, 1} holds on the flop. Between entries the later one wins, so 2h overrides 2d.
  Apply({Lock("F", "#", {{"AhKh", {1, 0}}, {"AdKd", {0, 1}}}), Lock(kTurn, "2d", {{"AA", {1, 0}}}),
         Lock(kTurn, "2h", {{"AA", {0, 1}}}), Lock(kRiver, "2c", {{"AhKh", {1, 0}}, {"AdKd", {0, 1}}})});
  EXPECT_THAT(Locked("F", "#", "AhKh"), ElementsAre(0, 1));
  EXPECT_THAT(Locked(kTurn, "2d", "AcAs"), ElementsAre(0, 1));
  // Hands compare by runout first and pocket second. AhKh on 2c|3d therefore beats its counterpart
  // AdKd on 2c|3h and keeps {1, 0}; in the next check AhKh on 2c|3h loses to AdKd on 2c|3d.
  EXPECT_THAT(Locked(kRiver, "2c|3d", "AhKh"), ElementsAre(1, 0));
  EXPECT_THAT(Locked(kRiver, "2c|3h", "AhKh"), ElementsAre(0, 1));
}

// A solve under symmetry plays hands alike as one. Where exact locks set two of them apart, one lock is lost.
TEST_F(Locks, FindTheHandsAlikeWhoseExactLocksASolveUnderSymmetryCannotKeep) {
  struct Case {
    const char* Name;
    std::vector<LockEntry> Entries;
    std::optional<std::pair<std::string, std::pair<std::string, std::string>>> Clash;  ///< Node, then "runouts pocket".
  };
  // A clash needs two explicit locks with different rows. Where just one of two alike hands is
  // locked, the lock widens to the other without a clash, as with AA on 2d when the 2h entry locks
  // only KK. On the river many runouts clash, but a single pair is reported.
  const Case cases[] = {
      {"apart", {Lock("F", "#", {{"AhKh", {1, 0}}, {"AdKd", {0, 1}}})}, {{"F", {"# AdKd", "# AhKh"}}}},
      {"widened", {Lock("F", "#", {{"AhKh", {0, 1}}})}, std::nullopt},
      {"alike", {Lock("F", "#", {{"AhKh", {0, 1}}, {"AdKd", {0, 1}}})}, std::nullopt},
      {"by category", {Lock("F", "#", {{"Top Pair", {0, 1}}, {"AA", {1, 0}}})}, std::nullopt},
      {"entries apart",
       {Lock(kTurn, "2d", {{"AA", {1, 0}}}), Lock(kTurn, "2h", {{"AA", {0, 1}}})},
       {{kTurn, {"2d AcAd", "2h AcAh"}}}},
      {"other hands on cards alike",
       {Lock(kTurn, "2d", {{"AA", {1, 0}}}), Lock(kTurn, "2h", {{"KK", {0, 1}}})},
       std::nullopt},
      {"other cards", {Lock(kTurn, "2d", {{"AA", {1, 0}}}), Lock(kTurn, "3h", {{"AA", {0, 1}}})}, std::nullopt},
      {"on a river",
       {Lock(kRiver, "2c", {{"AhKh", {1, 0}}, {"AdKd", {0, 1}}})},
       {{kRiver, {"2c|Ac AdKd", "2c|Ac AhKh"}}}},
  };
  const auto text = [](const std::pair<Runouts, Pocket>& hand) {
    return hand.first.ToText() + " " + hand.second.Text();
  };
  for (const bool with_symmetry : {true, false}) {
    Build(with_symmetry);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (with_symmetry ? " under symmetry" : ""));
      const auto locks = StrategyLockContainer::FromEntries(*static_->GetBuilder(), c.Entries);
      const std::optional<LockClash> clash = locks->FindClash(*static_->GetBuilder(), Locator());
      // Without symmetry no two hands share a strategy, so even contradictory locks must not be
      // reported.
      ASSERT_EQ(clash.has_value(), with_symmetry && c.Clash.has_value());
      if (!clash) continue;
      EXPECT_EQ(clash->Node->Code, c.Clash->first);
      // Which of the two hands comes back as the locked one is left open, so the pair is sorted
      // before it is compared.
      const auto [first, second] = std::minmax(clash->Locked, clash->Alike);
      EXPECT_EQ(std::pair(text(first), text(second)), c.Clash->second);
    }
  }
}

// Random locks on one to three turn cards: under symmetry each named hand plays its lock, unless two hands alike are
// locked apart, which the check of clashes names and where the later lock wins for those two alone; without symmetry
// every lock is played.
TEST_F(Locks, UnderSymmetryPlayEachLockOrNameTwoHandsAlikeThatTheyLockApartAndPlayTheLaterThere) {
  const std::vector<std::string> cards = {"2h", "2d", "2c", "3h", "3d"};
  // The swap pairs AhKh with AdKd, AhKd with AdKh and AcAh with AdAc. AcKc, AhAd and KhKd map to
  // themselves, so on 2c they have no counterpart that could clash.
  const std::vector<std::string> pockets = {"AhKh", "AdKd", "AcKc", "AhKd", "AdKh", "AhAd", "AcAh", "AdAc", "KhKd"};
  const std::vector<Row> rows = {{1, 0}, {0, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}};
  const SuitMapper swap = SuitMapper::Swap(Suit::Diamonds, Suit::Hearts);
  // The fixed seed makes a failing trial repeatable with the same standard library; the
  // distributions may draw differently in another one.
  std::mt19937 random(42);
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  int clashes = 0;
  for (const bool with_symmetry : {true, false}) {
    Build(with_symmetry);
    const int children = static_cast<int>(static_->Tree().MetaByKey(kTurn)->Children.size());
    for (int trial = 0; trial < 100; ++trial) {
      // Card, pocket, row; a card's pockets go into one entry.
      std::vector<std::tuple<std::string, std::string, Row>> named;
      std::vector<LockEntry> entries;
      const int card_count = std::uniform_int_distribution(1, 3)(random);
      for (int i = 0; i < card_count; ++i) {
        const std::string card = pick(cards);
        // One entry per card is needed: a second would replace the first entirely, and the lookup
        // of an entry by its runout text would become ambiguous.
        if (std::ranges::any_of(entries, [&](const LockEntry& entry) { return entry.RunoutsFilter.ToText() == card; }))
          continue;
        entries.push_back(Lock(kTurn, card, {}));
        for (int j = std::uniform_int_distribution(1, 2)(random); j > 0; --j) {
          const std::string pocket = pick(pockets);
          if (pocket.find(card) != std::string::npos) continue;
          if (std::ranges::any_of(
                  named, [&](const auto& lock) { return std::get<0>(lock) == card && std::get<1>(lock) == pocket; }))
            continue;
          Row row = pick(rows);
          // Padded to the full number of actions so that it can be compared with a stored row. The
          // rows already sum to 1, so the padding zeros are also what gets stored.
          row.resize(children, 0);
          entries.back().Pockets->emplace_back(pocket, PocketEntry{row});
          named.emplace_back(card, pocket, row);
        }
      }
      std::erase_if(entries, [](const LockEntry& entry) { return entry.Pockets->empty(); });
      if (entries.empty()) continue;
      SCOPED_TRACE(ToStringSafe(entries) + (with_symmetry ? " under symmetry" : ""));
      const auto locks = StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries);
      if (const std::optional<LockClash> clash = locks->FindClash(*static_->GetBuilder(), Locator())) {
        ASSERT_TRUE(with_symmetry);
        ++clashes;
        // Gives an empty row for a hand that no entry names, so the checks below prove that both
        // reported hands were really locked.
        const auto row_of = [&](const std::pair<Runouts, Pocket>& hand) {
          const auto lock = std::ranges::find_if(named, [&](const auto& lock) {
            return Runouts::Parse(std::get<0>(lock)) == hand.first &&
                   PokerPockets::ParsePocket(std::get<1>(lock)) == hand.second;
          });
          return lock == named.end() ? Row{} : std::get<2>(*lock);
        };
        const auto& [a, b] = std::pair(clash->Locked, clash->Alike);
        EXPECT_TRUE(a.first.Map(swap) == b.first && swap.Map(a.second) == b.second) << "not alike";
        EXPECT_FALSE(row_of(a).empty());
        EXPECT_FALSE(row_of(b).empty());
        EXPECT_NE(row_of(a), row_of(b));
      }
      // A key plays each hand's own lock, but where the hand alike has another: that of the later entry, and of one
      // entry that of the first hand.
      const auto played = [&](const std::string& card, const std::string& pocket, const Row& row) {
        const std::pair own(Runouts::Parse(card), PokerPockets::ParsePocket(pocket));
        // The swap is its own inverse, so a hand has at most one counterpart here, and looking up
        // that single hand is enough.
        const std::pair alike(own.first.Map(swap), swap.Map(own.second));
        const auto entry_of = [&](Runouts runouts) {
          return std::ranges::find(entries, runouts.ToText(),
                                   [](const LockEntry& e) { return e.RunoutsFilter.ToText(); }) -
                 entries.begin();
        };
        const auto other = std::ranges::find_if(named, [&](const auto& lock) {
          return std::pair(Runouts::Parse(std::get<0>(lock)), PokerPockets::ParsePocket(std::get<1>(lock))) == alike;
        });
        if (!with_symmetry || other == named.end()) return row;
        const auto [own_entry, alike_entry] = std::pair(entry_of(own.first), entry_of(alike.first));
        // With AhKh and AdKd both locked on 2c in one entry, AdKd is smaller and its row is
        // expected for both. On 2h and 2d in separate entries, the larger index wins instead.
        const bool alike_wins = own_entry != alike_entry ? alike_entry > own_entry : alike < own;
        return alike_wins ? std::get<2>(*other) : row;
      };
      Apply(entries);
      for (const auto& [card, pocket, row] : named) {
        EXPECT_THAT(Locked(kTurn, card, pocket), Pointwise(FloatEq(), played(card, pocket, row)))
            << card << " " << pocket;
      }
    }
  }
  // Guards against a pass that proves nothing: if the draws hardly ever produced a clash, the
  // checks inside that branch would not run.
  EXPECT_GT(clashes, 3) << "the cases hardly test the check of clashes";
}

// Where a class has several mappings, a hand may be alike to several others, and to others on its own runout: on a
// monotone flop every suit but the flop's is alike, and on a river both cards move together.
TEST_F(Locks, UnderSymmetryPlayTheWinnerAmongAllHandsAlikeAndNameAClashOnlyWhereHandsAlikeAreLockedApart) {
  struct Case {
    std::string Flop, Node;
    std::vector<std::string> Cards;
  };
  // Three suits are interchangeable on 9s7s2s, two on 9s7s4c. Qs keeps its suit under these
  // mappings, so on that turn AhKh, AdKd and AcKc are all alike on one runout. 2h|2d is alike to
  // 2d|2h, not to itself.
  const Case cases[] = {{"9s7s2s", kTurn, {"Qh", "Qd", "Qc", "3h", "3d", "Qs"}},
                        {"9s7s4c", kRiver, {"2c|3h", "2c|3d", "2h|3d", "2d|3h", "3h|2c", "2h|2d"}},
                        {"9s7s2s", kRiver, {"Qh|3d", "Qd|3h", "Qc|3h", "Qh|3c", "Qs|3h", "Qh|Qd"}}};
  const std::vector<std::string> pockets = {"AhKh", "AdKd", "AcKc", "AhKd", "AdKh", "AcKh", "AhAd", "AcAh", "AdAc"};
  const std::vector<Row> rows = {{1, 0}, {0, 1}, {0.25f, 0.75f}};
  std::mt19937 random(7);
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
  };
  using Hand = std::pair<Runouts, Pocket>;
  struct Named {
    Hand Locked;
    long Entry = 0;
    Row Played;
  };
  int clashes = 0;
  for (const Case& c : cases) {
    Build(true, c.Flop);
    // Three interchangeable suits allow six mappings, so a single swap would miss some alike
    // hands; the locator is asked about each mapping instead.
    std::vector<SuitMapper> symmetries;
    for (const SuitMapper mapper : SuitMapper::All) {
      if (Locator().IsSymmetry(mapper)) symmetries.push_back(mapper);
    }
    const int children = static_cast<int>(static_->Tree().MetaByKey(c.Node)->Children.size());
    for (int trial = 0; trial < 60; ++trial) {
      std::vector<Named> named;
      std::vector<LockEntry> entries;
      for (int i = std::uniform_int_distribution(1, 3)(random); i > 0; --i) {
        const std::string card = pick(c.Cards);
        if (std::ranges::any_of(entries, [&](const LockEntry& entry) { return entry.RunoutsFilter.ToText() == card; }))
          continue;
        entries.push_back(Lock(c.Node, card, {}));
        const Runouts runouts = Runouts::Parse(card);
        for (int j = std::uniform_int_distribution(1, 3)(random); j > 0; --j) {
          const Pocket pocket = PokerPockets::ParsePocket(pick(pockets));
          // A pocket that shares a card with its runout cannot be dealt, so it would have no row
          // to read back.
          if (!runouts.ToCardsSet().Compatible(pocket)) continue;
          if (std::ranges::any_of(named, [&](const Named& lock) { return lock.Locked == Hand(runouts, pocket); }))
            continue;
          Row row = pick(rows);
          row.resize(children, 0);
          entries.back().Pockets->emplace_back(pocket.ToString(), PocketEntry{row});
          named.push_back({{runouts, pocket}, static_cast<long>(entries.size()) - 1, row});
        }
      }
      std::erase_if(entries, [](const LockEntry& entry) { return entry.Pockets->empty(); });
      if (entries.empty()) continue;
      for (Named& lock : named) {
        // The index stored while drawing counted entries that may since have been erased.
        // Precedence depends on the position in the list that is really applied, so it is looked
        // up again.
        lock.Entry = std::ranges::find(entries, lock.Locked.first.ToText(),
                                       [](const LockEntry& e) { return e.RunoutsFilter.ToText(); }) -
                     entries.begin();
      }
      SCOPED_TRACE(c.Flop + " " + ToStringSafe(entries));
      const auto alike = [&](const Hand& a, const Hand& b) {
        return std::ranges::any_of(
            symmetries, [&](SuitMapper m) { return a.first.Map(m) == b.first && m.Map(a.second) == b.second; });
      };
      // Every pair of named hands is compared, which gives an answer independent of the search
      // under test. Alike hands with equal rows do not count as apart.
      bool apart = false;
      for (const Named& a : named) {
        for (const Named& b : named) apart = apart || (alike(a.Locked, b.Locked) && a.Played != b.Played);
      }
      const auto locks = StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries);
      const std::optional<LockClash> clash = locks->FindClash(*static_->GetBuilder(), Locator());
      // Checked in both directions: a clash must be found when one exists and must not be reported
      // otherwise.
      ASSERT_EQ(clash.has_value(), apart);
      if (clash) {
        ++clashes;
        const auto row_of = [&](const Hand& hand) {
          const auto lock = std::ranges::find(named, hand, &Named::Locked);
          return lock == named.end() ? Row{} : lock->Played;
        };
        EXPECT_TRUE(alike(clash->Locked, clash->Alike));
        EXPECT_FALSE(row_of(clash->Locked).empty());
        EXPECT_FALSE(row_of(clash->Alike).empty());
        EXPECT_NE(row_of(clash->Locked), row_of(clash->Alike));
      }
      Apply(entries);
      for (const Named& own : named) {
        // Starts from the hand itself and moves to a later entry, or within one entry to a smaller
        // hand. The mappings form a group, so comparing against this one hand reaches its whole
        // class.
        const Named* winner = &own;
        for (const Named& other : named) {
          if (!alike(own.Locked, other.Locked)) continue;
          const bool wins = other.Entry != winner->Entry ? other.Entry > winner->Entry : other.Locked < winner->Locked;
          if (wins) winner = &other;
        }
        const std::string runouts = own.Locked.first.ToText(), pocket = own.Locked.second.ToString();
        EXPECT_THAT(Locked(c.Node, runouts, pocket), Pointwise(FloatEq(), winner->Played)) << runouts << " " << pocket;
      }
    }
  }
  EXPECT_GT(clashes, 5) << "the cases hardly test the check of clashes";
}

// A hand that a category locks on one card is alike to a hand that a range locks on the card alike.
TEST_F(Locks, UnderSymmetrySetACategoryAgainstARangeOnCardsAlike) {
  // On Kh every ace-king is top pair. AdKd there is alike to AhKh on Kd, which the later entry
  // sets to the opposite row, so under symmetry both play {1, 0}. AcKc on Kd is named by no entry
  // but takes {0, 1} from its counterpart on Kh.
  const std::vector entries = {Lock(kTurn, "Kh", {{"Top Pair", {0, 1}}}), Lock(kTurn, "Kd", {{"AhKh", {1, 0}}})};
  struct Case {
    std::string Runouts, Pocket;
    Row Exact, UnderSymmetry;  ///< Empty where free.
  };
  const Case cases[] = {{"Kd", "AhKh", {1, 0}, {1, 0}},
                        {"Kh", "AdKd", {0, 1}, {1, 0}},
                        {"Kh", "AcKc", {0, 1}, {0, 1}},
                        {"Kd", "AcKc", {}, {0, 1}},
                        {"Kd", "AcAh", {}, {}}};
  for (const bool with_symmetry : {true, false}) {
    Build(with_symmetry);
    const auto locks = StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries);
    const std::optional<LockClash> clash = locks->FindClash(*static_->GetBuilder(), Locator());
    ASSERT_EQ(clash.has_value(), with_symmetry);
    if (clash) {
      const auto text = [](const std::pair<Runouts, Pocket>& hand) {
        return hand.first.ToText() + " " + hand.second.ToString();
      };
      EXPECT_THAT((std::set{text(clash->Locked), text(clash->Alike)}), ElementsAre("Kd AhKh", "Kh AdKd"));
    }
    Apply(entries);
    const int children = static_cast<int>(static_->Tree().MetaByKey(kTurn)->Children.size());
    for (const Case& c : cases) {
      Row expected = with_symmetry ? c.UnderSymmetry : c.Exact;
      // An empty row means free and must stay empty; padded with zeros it would stand for a locked
      // row of zeros.
      if (!expected.empty()) expected.resize(children, 0);
      EXPECT_THAT(Locked(kTurn, c.Runouts, c.Pocket), Pointwise(FloatEq(), expected))
          << c.Runouts << " " << c.Pocket << " " << with_symmetry;
    }
  }
}

TEST_F(Locks, LeaveFreePocketsAndMissingStreetsAlone) {
  const auto locks = StrategyLockContainer::FromEntries(
      *static_->GetBuilder(), {Lock("F", "#", {{"AA", {0, 1}}}), Lock(kTurn, "#", {{"AA", {0, 1}}})});
  strategies_.emplace(static_);
  // Only the flop exists, so the turn lock has nowhere to go and must be skipped without failing.
  strategies_->Create(Phase::Flop);
  const CfrPlusStrategy root = *strategies_->TryGetStrategy(static_->Tree().Root().Meta, {});
  // 7 cannot be a probability, so a pocket that the lock leaves alone is easy to tell from one
  // that was written.
  root.CopyFrom(Row(root.Size(), 7));
  locks->ApplyTo(*strategies_);
  // The position advances with the pockets because a strategy row follows the same order. The
  // values are read through the object fetched before the locks were applied, so it has to refer
  // to the container's own storage.
  for (int position = 0; const Pocket pocket : static_->Streets().Root().Pockets(Owner::OOP)) {
    EXPECT_EQ(root.Row(1)[position++], pocket.HandClass().Text() == "AA" ? 1 : 7);
  }

  const ControlTokenSource control;
  // Cancelled before the call, so the exception does not depend on timing.
  control.Cancel();
  EXPECT_THROW(locks->ApplyTo(*strategies_, control.Token()), OperationCanceledException);
}

TEST_F(Locks, AreNoneWhenNoEntryLocksAnything) {
  // None of these reaches a decision: F:c:c is where the turn card is about to be dealt, a flop
  // node has no turn card 2c to match, 9s already lies on the flop, and the last key selects no
  // pocket.
  const std::vector entries = {Lock("F:c:c", "#", {{"AA", {1}}}), Lock("F", "2c", {{"AA", {1}}}),
                               Lock(kTurn, "9s", {{"AA", {1}}}), Lock("F", "#", {{"a:AA,b:KK", {1}}})};
  EXPECT_EQ(StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries), nullptr);
}

TEST_F(Locks, RefuseWhatCannotBeMeant) {
  // {2, -1} sums to 1 but is refused for its negative part. A pocket without any strategy is an
  // error too, unlike an empty row, which is completed evenly. An unknown node is refused even
  // when its entry has no pockets.
  const std::pair<LockEntry, std::string> cases[] = {
      {Lock("F:x", "#", {}), "no node F:x"},
      {Lock("F", "#", {{"AA", {1, 0, 0}}}), "3 <> 2: strategy.Length"},
      {Lock("F", "#", {{"AA", {2, -1}}}), "-1 < 0: strategy"},
      {Lock("F", "#", {{"AA", {NAN}}}), "not finite"},
      {Lock("F", "#", {{"AA", {INFINITY}}}), "not finite"},
      {{.Pockets = JsonMap<PocketEntry>{{"AA", {}}}}, "value is null: strategy"}};
  for (const auto& [entry, text] : cases) {
    const std::vector entries = {entry};
    EXPECT_THAT([&] { StrategyLockContainer::FromEntries(*static_->GetBuilder(), entries); }, FailsWith(text));
    // Normalizing has to refuse the same input with the same message, so that bad entries do not
    // slip through there.
    EXPECT_THAT([&] { NormalizeLocks(entries, static_->Tree()); }, FailsWith(text));
  }
}

TEST_F(Locks, RefuseRunoutsThatTheirNodeHasNotDealt) {
  // A filter may fix fewer cards than its node has, down to none. An unknown node passes this
  // check, since it has no street to compare with; building the container is what reports it.
  for (const auto& [node, runouts] : {std::pair("F", "#"),
                                      {kTurn, "Kh"},
                                      {kTurn, "#"},
                                      {kRiver, "Kh|2c"},
                                      {kRiver, "Kh"},
                                      {kRiver, "?|2c"},
                                      {"F:x", "Kh|2c"}}) {
    EXPECT_NO_THROW(ValidateLockStreet(Lock(node, runouts, {}), static_->Tree())) << node << " " << runouts;
  }
  // A wildcard counts as a dealt card: ?|2c needs two and is too long for a turn node. The message
  // prints the filter in its normal form, so Kh,2c appears as Kh|2c.
  const std::tuple<const char*, const char*, std::string> refused[] = {
      {kTurn, "Kh,2c", "'Kh|2c' deals more cards than the Turn node F:c:c:T has: locks[F:c:c:T].runouts"},
      {kTurn, "?|2c", "'?|2c' deals more cards than the Turn node"},
      {"F", "Kh", "'Kh' deals more cards than the Flop node F has: locks[F].runouts"},
      {"#", "?|2c", "locks[#].runouts"}};
  for (const auto& [node, runouts, reason] : refused) {
    EXPECT_THAT([&] { ValidateLockStreet(Lock(node, runouts, {}), static_->Tree()); }, FailsWith(reason)) << runouts;
  }
}

TEST_F(Locks, NormalizeToWhatCountsFromTheRootDown) {
  const LockEntry replaced = Lock(kTurn, "2c", {{"KK", {1}}}), all_turns = Lock(kTurn, "#", {{"AA", {1}}}),
                  unlocking = Lock(kTurn, "3c", {}), idle = Lock(kRiver, "3c", {}),
                  old_root = Lock("F", "#", {{"KK", {1}}}), root = Lock("#", "#", {{"AA", {1}}});
  // The later all-turns entry covers 2c, and the root entry written as # replaces the one written
  // as F. The entry for 3c stays because it frees what all turns locked, while the river entry
  // goes because there is no river lock to free. The survivors come out from the root down, not in
  // input order.
  EXPECT_THAT(NormalizeLocks(std::vector{idle, replaced, old_root, all_turns, unlocking, root}, static_->Tree()),
              ElementsAre(root, all_turns, unlocking));
}

TEST_F(Locks, AreLocatedInTheSolvedSuits) {
  // Moving 2h|3d to 2d|3h swaps diamonds and hearts in the exact hands, while KK+ and Set name no
  // suits and stay. KhAh is the same hand as AhKh, so only the first of the two is kept.
  const LockEntry entry =
      Lock(kRiver, "2h|3d", {{"AhKh", {1}}, {"KhAh", {0}}, {"AdKd", {0.5f}}, {"KK+", {0}}, {"Set", {1}}});
  EXPECT_EQ(LocateLock(entry, Locator()),
            Lock(kRiver, "2d|3h", {{"AdKd", {1}}, {"AhKh", {0.5f}}, {"KK+", {0}}, {"Set", {1}}}));
  // With the turn open, no single mapping fits every runout that the filter matches, so the entry
  // must come back unchanged.
  const LockEntry open_turn = Lock(kRiver, "?|3h", {{"AhKh", {1}}});
  EXPECT_EQ(LocateLock(open_turn, Locator()), open_turn);
}

}  // namespace
}  // namespace quandrel
