#include <gmock/gmock.h>

#include "api/commands/solving/edited_key.h"
#include "api/commands/solving/flop_list.h"
#include "cards/cards_set.h"
#include "support/static_fixture.h"

namespace quandrel {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(FlopList, JoinsFieldsIntoFlopsAndDropsRepeats) {
  EXPECT_THAT(ParseFlopList("AsKd7c;AsKd7c:0.5, 7cKdAs\r\n2h 3h\t 2h :1 4h"), ElementsAre("7cKdAs", "2h3h4h"));
  EXPECT_THAT(ParseFlopList(" ,;\n"), IsEmpty());
}

TEST(FlopList, RefusesCardsThatMakeNoFlop) {
  for (const auto& [text, message] : {std::pair("AsKd", "current.IsEmpty"),
                                      {"AsKd 7c2h", "4 > 3: current.Count"},
                                      {"AsKd7x", "value is null: PokerPockets.ParseCards(cardsString)"}}) {
    EXPECT_THAT([&] { ParseFlopList(text); }, testing::ThrowsMessage<PreconditionException>(testing::StrEq(message)));
  }
}

TEST(FlopList, HoldsAsManyFlopsAsDifferUnderSuitSymmetry) {
  const std::vector<CardsSet> flops = CardsSet().ExtendTo(3);
  const auto text_of = [&](size_t count) {
    std::string text;
    for (size_t flop = 0; flop < count; ++flop) text += flops[flop].ToString() + ";" + flops[0].ToString() + ",";
    return text;
  };
  EXPECT_THAT(ParseFlopList(text_of(kMaxBatchFlops)), testing::SizeIs(1755)) << "a repeat counts once";
  for (const size_t count : {kMaxBatchFlops + 1, flops.size()}) {
    EXPECT_THAT([&] { ParseFlopList(text_of(count)); }, testing::ThrowsMessage<PreconditionException>(testing::StrEq(
                                                            "a batch has at most 1755 different flops: flops")))
        << count;
  }
}

/// Hearts and diamonds are interchangeable on this flop.
class EditedKeyTest : public testing::Test {
 protected:
  static LockEntry Lock(const char* node, const char* runouts, const char* pockets, std::vector<float> strategy,
                        const char* type) {
    return {node, RunoutsFilter::Parse(runouts), {{{pockets, PocketEntry{std::move(strategy), type}}}}};
  }

  /// Of both players' whole ranges.
  static LockEntry Auto(const char* node, const char* runouts = "") {
    return Lock(node, runouts, "QQ+,AK", {0.5, 0.5}, "auto");
  }
  static LockEntry Manual(const char* node, const char* runouts = "") {
    return Lock(node, runouts, "AhKh", {1, 0}, "manual");
  }

  /// The edited key names the entry that it edits when it has roots, and never the source of the key it comes from.
  CompoundTaskKey Edit(const std::vector<LockEntry>& locks, std::vector<LockEntry> old = {}) const {
    const CompoundTaskKey edited = EditedKey({.Task = task_, .Locks = std::move(old), .SourceId = Guid::New()}, locks,
                                             *static_->GetBuilder(), source_);
    EXPECT_EQ(edited.SourceId, edited.Task->Roots ? std::optional(source_) : std::nullopt) << StartOf(edited);
    return edited;
  }

  /// The node and the runouts, or "full".
  static std::string StartOf(const CompoundTaskKey& key) {
    const std::optional<Roots>& roots = key.Task->Roots;
    return roots ? *roots->OutputId + " " + *roots->Runouts : "full";
  }

  const Guid source_ = Guid::New();
  const SolverTask task_ = SmallBettingTask("9s7s2c", "QQ+,AK", "QQ+,AK");
  const std::shared_ptr<const CfrStatic> static_ = BuildStatic(task_);
};

TEST_F(EditedKeyTest, StartsAtTheEditOnlyIfOnePathOfLocksFixesTheRangesThere) {
  const LockEntry checks = Lock("F", "", "QQ+,AK", {1, 0}, "auto");
  const struct {
    const char* Name;
    std::vector<LockEntry> Locks;
    const char* Start;
  } cases[] = {
      {"no locks", {}, "full"},
      {"the top", {Manual("F")}, "full"},
      {"a lone lock", {Manual("F:c")}, "full"},
      {"a path in any order", {Manual("F:c:10b"), Auto("#"), Auto("F:c")}, "F:c:10b #"},
      {"an edit above another", {Auto("F"), Manual("F:c"), Manual("F:c:10b")}, "F:c #"},
      {"a gap", {Auto("F"), Auto("F:c"), Manual("F:c:c:T:c", "3c")}, "F:c #"},
      {"two branches", {Auto("F"), Manual("F:c"), Manual("F:10b")}, "full"},
      {"a turn", {Auto("F"), Auto("F:c"), Manual("F:c:c:T", "3c")}, "F:c:c:T 3c"},
      {"every turn", {Auto("F"), Auto("F:c"), Manual("F:c:c:T")}, "full"},
      {"two turns", {Auto("F"), Auto("F:c"), Auto("F:c:c:T", "4c"), Manual("F:c:c:T:c", "3c")}, "full"},
      {"a path that leaves pockets free", {Lock("F", "", "QQ+", {1, 0}, "auto"), Manual("F:c")}, "full"},
      {"free pockets that never come",
       {Lock("F", "", "QQ+,AK", {0, 1}, "auto"), Auto("F:c"), Lock("F:c:10b", "", "AA", {0, 1}, "auto"),
        Manual("F:c:10b:c:T", "3c")},
       "F:c:10b:c:T 3c"},
      {"free pockets that come",
       {checks, Auto("F:c"), Lock("F:c:10b", "", "AA", {0, 1}, "auto"), Manual("F:c:10b:c:T", "3c")},
       "full"},
  };
  for (const auto& [name, locks, start] : cases) EXPECT_EQ(StartOf(Edit(locks)), start) << name;
}

TEST_F(EditedKeyTest, RaisesTheStartToALockThatChanged) {
  const std::vector locks = {Auto("F"), Auto("F:c"), Auto("F:c:c:T", "3c"), Manual("F:c:c:T:c", "3c")};
  EXPECT_EQ(StartOf(Edit(locks, {Auto("F"), Auto("F:c"), Manual("F:10b")})), "F:c:c:T:c 3c");
  EXPECT_EQ(StartOf(Edit(locks, {Auto("F"), Manual("F:c:c:T", "3c")})), "F:c:c:T 3c");
  EXPECT_EQ(StartOf(Edit(locks, {Manual("F:c"), Manual("F:c:c:T", "3c")})), "F:c #");
  EXPECT_EQ(StartOf(Edit(locks, {Manual("F")})), "full");
  // A lock that lies above on another card, or on a suit that the solution does not treat alike, is outside the
  // subtree and stays as the source plays it. One on every card lies above on the subtree's too.
  for (const char* other : {"4c", "3d"}) {
    EXPECT_EQ(StartOf(Edit(locks, {Auto("F"), Auto("F:c"), Manual("F:c:c:T", other)})), "F:c:c:T:c 3c") << other;
  }
  EXPECT_EQ(StartOf(Edit(locks, {Auto("F"), Auto("F:c"), Manual("F:c:c:T", "?")})), "F:c:c:T 3c");
}

// A host sends the locks above an edit as it reads them on the edit's runout: another runout of the class names the
// same rows in other suits, and in another order once they are moved into the solved suits. A solution read back from
// its file reads a last bit away from what it was solved with.
TEST_F(EditedKeyTest, KeepsTheStartBelowALockThatFixesTheSameRows) {
  const auto turn = [](const char* runouts, const char* first, std::vector<float> strategy, const char* second) {
    return LockEntry{"F:c:c:T", RunoutsFilter::Parse(runouts),
                     JsonMap<PocketEntry>{{first, PocketEntry{strategy, "auto"}},
                                          {second, PocketEntry{std::vector{strategy[1], strategy[0]}, "auto"}},
                                          {"QQ+,AK", PocketEntry{std::vector{0.5f, 0.5f}, "auto"}}}};
  };
  const std::vector old = {Auto("F"), Auto("F:c"), turn("3d", "AdKd", {1, 0}, "AhKh"), Manual("F:c:c:T:c", "3d")};
  const struct {
    const char* Name;
    LockEntry Sent;
    const char* Start;
  } cases[] = {
      {"the same rows in other suits", turn("3h", "AdKd", {0, 1}, "AhKh"), "F:c:c:T:c 3d"},
      {"the same rows in another order", turn("3d", "AhKh", {0, 1}, "AdKd"), "F:c:c:T:c 3d"},
      {"the same rows a last bit away", turn("3d", "AdKd", {1, 6e-8f}, "AhKh"), "F:c:c:T:c 3d"},
      {"other rows", turn("3h", "AdKd", {1, 0}, "AhKh"), "F:c:c:T 3d"},
      {"rows a little away", turn("3d", "AdKd", {1, 1e-6f}, "AhKh"), "F:c:c:T 3d"},
  };
  for (const auto& [name, sent, start] : cases) {
    EXPECT_EQ(StartOf(Edit({Auto("F"), Auto("F:c"), sent, Manual("F:c:c:T:c", "3h")}, old)), start) << name;
  }
}

// The subtree starts on the runouts that are solved, and the lock keeps its own suits, so that a solve with either
// symmetry plays it where it was set.
TEST_F(EditedKeyTest, StartsAnEditInTheSolvedSuitsAndKeepsItsLocksOwn) {
  const CompoundTaskKey key = Edit({Auto("F"), Auto("F:c"), Manual("F:c:c:T", "3h")});
  EXPECT_EQ(StartOf(key), "F:c:c:T 3d");
  EXPECT_EQ(key.Locks.back(), Manual("F:c:c:T", "3h"));
}

TEST_F(EditedKeyTest, KeepsTheFirstLockOfANodeUnlessItIsEmpty) {
  EXPECT_THAT(Edit({Manual("F"), Auto("#"), {"F:c"}, Manual("F:c")}).Locks, ElementsAre(Manual("F")));
  EXPECT_THROW(Edit({Manual("F:7b")}), PreconditionException);
}

}  // namespace
}  // namespace quandrel
