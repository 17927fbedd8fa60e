/*
 * Checks how builder and static replies are mapped into the calculator's own types and validated,
 * by spoiling sound replies. Replies makes a sound pair from a sample task, a test changes fields
 * through its accessors, and Receive then maps and validates what is there. Changes are either
 * accepted, with the programs or the computed values compared to those of the sound reply where
 * they must not differ, or refused with a Failure whose text names the broken rule. Receive only
 * maps and checks, while Iterate also runs the calculator on the accepted programs.
 */
#include "remote/builder_dto_mapping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "Proto/Domain.pb.h"
#include "calculator/cfr_calculator.h"
#include "calculator/strategy_container.h"
#include "service/tree/tree_operations.h"
#include "static/program/program_validation.h"
#include "static/street/street_locator.h"
#include "support/sample_work.h"
#include "support/throws.h"

namespace quandrel {
namespace {

/// The service's own replies for a raked spot with bets and raises, to be spoilt and then received.
struct Replies {
  // The bets and raises give the flop leaves, which the plain sample task lacks. The 50% bet shows
  // up as 10 chips under the key F:10b.
  static SolverTask RakedTask() {
    SolverTask task = SampleTask();
    task.Rules = {{.RaiseNestingLimit = 1, .Actions = {"50%"}}};
    task.Rake = {.Amount = 0.05};
    return task;
  }

  // Work comes first, because both replies are made with its settings and have to fit the same
  // tree.
  explicit Replies(const SolverTask& task = RakedTask()) {
    Work = SampleWork(task);
    Builder = GetStaticBuilders({&task, 1}, Work->Settings()).cfrstaticbuilder(0);
    Static = GetStatic(task, Work->Settings());
  }

  // The decoder is mapped just for its checks and the result is dropped. The programs come from
  // Static but are validated against the tree in Builder, so a change to either message can make
  // this throw.
  CfrCalculatorBuilder Receive() const {
    ToPocketsDecoder(Builder);
    CfrCalculatorBuilder programs = ToCfrCalculatorBuilder(Static);
    ValidatePrograms(programs, ToCfrStaticBuilder(Builder, Work).Tree());
    return programs;
  }

  // The mutable_ getters of protobuf create a missing message, so using one of these accessors on
  // a cleared part brings it back, empty. Clear a part as the last step of a change.
  auto& Node() { return *Builder.mutable_structuretree()->mutable_nodes(1); }
  auto& Pockets() { return *Builder.mutable_pocketsdecoder()->mutable_pockets(); }
  auto& Starter() { return *Builder.mutable_pocketsdecoder()->mutable_startersmapping()->mutable_oop(0); }
  auto& Streets() { return *Static.mutable_calculatorbuilder()->mutable_builders(); }
  // Streets are stored in playing order: 0 is the flop, 1 the turn and 2 the river.
  auto& Turn() { return Streets()[1]; }
  auto& Values() { return *Turn().mutable_storage()->mutable_counterfactualcontainer(); }
  auto& Reach() { return *Turn().mutable_storage()->mutable_cumulativecontainers()->mutable_oop(); }
  auto& Multiply() { return *Turn().mutable_multiply()->mutable_oop()->mutable_operations(); }
  auto& AddUp() { return *Turn().mutable_addup()->mutable_oop()->mutable_operations(); }
  auto& Folds() { return *Turn().mutable_evaluateleaves()->mutable_oop()->mutable_staticoperation(); }
  auto& Showdowns() { return *Streets()[2].mutable_evaluateleaves()->mutable_ip()->mutable_confrontationoperation(); }

  /// The values at the root, and the best ones, of a few passes from the start that also update the regrets.
  std::vector<Counterfactual> Iterate() const {
    auto builder = std::make_shared<CfrStaticBuilder>(ToCfrStaticBuilder(Builder, Work));
    builder->PocketsDecoder = std::make_shared<PocketsDecoder>(ToPocketsDecoder(Builder));
    // The factory below reads this from the builder, so it has to be set before Build runs.
    builder->StreetLocatorLite = std::make_shared<StreetLocatorLite>(Work);
    // Receive runs when the lambda is made, not when it is called, so a refused reply throws here,
    // before Build.
    builder->CfrStaticFactory = [programs = Receive()](std::shared_ptr<const CfrStaticBuilder> self,
                                                       const ControlToken& token) {
      auto streets = StreetLocator::Run(*self->StreetLocatorLite, nullptr, token);
      return std::make_shared<const CfrStatic>(std::move(self), std::move(streets), programs);
    };
    const std::shared_ptr<const CfrStatic> cfr_static = CfrStatic::Build(builder);
    StrategyContainer strategies(cfr_static);
    for (const Phase phase : kPostflopPhases) strategies.Create(phase);
    const CfrCalculator calculator(cfr_static);
    std::vector<Counterfactual> values;
    // Each pass updates the regrets in the strategies that the next pass works with, so a wrong
    // row that does no harm in the first pass can still show in a later one. The order of passes
    // is part of the result.
    for (int iteration = 0; iteration < 3; ++iteration) {
      for (const Owner hero : kOwners) {
        const Pass pass{.Hero = hero, .Update = RegretUpdate{.Weight = 1.5f, .Factor = 1.5f}, .WithBestResponse = true};
        const RootCalculatorTarget::Root root = calculator.Calculate(strategies, {}, pass).Roots.at(0);
        values.insert(values.end(), {root.Values, root.BestValues});
      }
    }
    return values;
  }

  /// Gives the first child of the turn's first decision of OOP the row of the decision's own reach. So that the row
  /// is not copied onto itself, the multiply keeps it.
  void ShareTheFirstChildsReach() {
    auto& operation = Multiply()[0];
    // Both are copied before anything is rewritten, because the loops below also change the
    // targets of this very operation.
    const int own = operation.source(), child = operation.targets(0);
    const auto replace = [&](auto& slots) { std::replace(slots.begin(), slots.end(), child, own); };
    // From here on, whatever names the child's row has to name the decision's row instead: the
    // storage map, the sets, the multiplies and the leaves. One place left out would read a row
    // that is no longer filled.
    for (auto& entry : *Reach().mutable_storage()) {
      if (entry.value() == child) entry.set_value(own);
    }
    for (auto* set : {Reach().mutable_staticset(), Reach().mutable_confrontationset(), Reach().mutable_drawset(),
                      Reach().mutable_rootset()})
      replace(*set);
    for (auto& other : Multiply()) {
      // Multiplies further down start from the child's reach, so their source moves too.
      if (other.source() == child) other.set_source(own);
      replace(*other.mutable_targets());
    }
    // The leaves of IP take their sources from the reach of OOP, which is why these are the ones
    // redirected.
    auto& leaves = *Turn().mutable_evaluateleaves()->mutable_ip();
    for (auto* kind : {leaves.mutable_confrontationoperation(), leaves.mutable_staticoperation()}) {
      for (auto& instruction : *kind->mutable_instructionsbasic()) {
        if (instruction.source() == child) instruction.set_source(own);
      }
      for (auto& instruction : *kind->mutable_instructionsextra()) {
        if (instruction.source() == child) instruction.set_source(own);
      }
    }
    // The first target now equals the source, and an offset of 1 leaves that target out of the
    // work.
    operation.set_offset(1);
  }

  std::shared_ptr<const SolverWork> Work;
  CfrStaticBuilderDto Builder;
  CfrStaticDto Static;
};

TEST(BuilderDtoMapping, ReadsTheValuesOfABuilder) {
  Replies replies;
  CfrStaticBuilderDto& dto = replies.Builder;
  dto.mutable_evswin()->set_ip(12.5);
  dto.mutable_evswin()->set_oop(30.25);
  dto.clear_evspre();
  // A scale of 0 counts as not given, and 30.25, the larger of the two EvsWin values, takes its
  // place. The 0.25 set at the end is used as it is.
  dto.set_exploitabilityscale(0);
  // The 7 goes into the list of IP and the 8 into that of OOP, both in the entry's OOP field.
  // Different numbers make a mix-up of GetShift and GetOpponentShift visible.
  dto.mutable_structureevs()->mutable_ip(1)->set_oop(7);
  dto.mutable_structureevs()->mutable_oop(1)->set_oop(8);
  const CfrStaticBuilder builder = ToCfrStaticBuilder(dto, replies.Work);

  EXPECT_EQ(builder.ExploitabilityScale, 30.25);
  EXPECT_EQ(builder.EvsBase, (Pair<float>{100, 100}));
  EXPECT_EQ(builder.EvsPre, std::nullopt);
  EXPECT_EQ(builder.StructureEvs.GetOpponentShift(1, Owner::OOP), 7);
  EXPECT_EQ(builder.StructureEvs.GetShift(1, Owner::OOP), 8);
  // A check comes from no configured action, so CreatedWith stays empty, while the bet below keeps
  // the "50%" it was made from.
  EXPECT_EQ(builder.Tree().MetaByKey("F:c")->CreatedWith, std::nullopt);
  const StructureMeta& bet = *builder.Tree().MetaByKey("F:10b");
  EXPECT_EQ(bet.CreatedWith, "50%");
  EXPECT_EQ(bet.Owner, Owner::IP);
  EXPECT_EQ(bet.Bets, (Pair<double>{0, 10}));

  dto.set_exploitabilityscale(0.25);
  EXPECT_EQ(ToCfrStaticBuilder(dto, replies.Work).ExploitabilityScale, 0.25);
}

TEST(BuilderDtoMapping, ToleratesWhatTheSchemaAllows) {
  Replies replies;
  // Taken before the first change, so that the spoilt replies are compared with programs from a
  // sound one.
  const CfrCalculatorBuilder expected = replies.Receive();
  replies.Starter().set_name("unknown");
  replies.Streets().Add();
  replies.Turn().set_phase(PhaseDto::River);
  replies.Turn().mutable_storage()->set_nodecount(-1);
  replies.Multiply()[0].set_offset(256);
  // Extra instructions of a fold are ignored, even with a target far out of range. The same target
  // in a part that is read would be refused.
  replies.Folds().add_instructionsextra()->set_target(INT_MAX);
  EXPECT_TRUE(replies.Receive() == expected);

  // A source of -1 stands for a child without a value and is accepted, whereas 1,000,000 in the
  // same place is refused in the test of corrupted replies. The programs do change here, so just
  // the absence of a failure is checked.
  replies.AddUp().rbegin()->set_sources(1, -1);
  EXPECT_NO_THROW(replies.Receive());

  // Neither reads nor writes a row that is not there.
  replies.Multiply()[0].set_offset(9);
  for (auto& operation : replies.AddUp()) operation.set_sources(0, -1);
  EXPECT_NO_THROW(replies.Receive());
}

// The programs differ from the sound ones in these cases, so it is the computed values that must
// agree, and exactly, with no tolerance.
TEST(BuilderDtoMapping, ComputesWhatTheSchemaAllowsAsASoundReply) {
  const std::pair<const char*, std::function<void(Replies&)>> cases[] = {
      {"a multiply that keeps rows which hold the reach", [](Replies& r) { r.ShareTheFirstChildsReach(); }},
      {"a villain's first child without a value",
       [](Replies& r) {
         auto& villains = *std::ranges::find_if(r.AddUp(), [](const auto& operation) { return !operation.ishero(); });
         villains.set_sources(0, -1);
       }},
  };
  const Replies sound;
  const std::vector<Counterfactual> expected = sound.Iterate();
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    // Copying duplicates both messages in full and shares the immutable Work, so a change stays
    // within its own case.
    Replies changed = sound;
    change(changed);
    // Tried on its own first, so that a refused change is reported as such and stops the test
    // before Iterate.
    ASSERT_NO_THROW(changed.Receive());
    EXPECT_EQ(changed.Iterate(), expected);
  }

  // Without bets the flop has no leaves, so it needs no leaf programs.
  const Replies checks(SampleTask());
  Replies without_leaves = checks;
  // Index 0 is the flop. The same step on the turn, which has leaves, is refused with
  // "Instructions.Length".
  without_leaves.Streets()[0].clear_evaluateleaves();
  EXPECT_EQ(without_leaves.Iterate(), checks.Iterate());
}

TEST(BuilderDtoMapping, RefusesACorruptedReply) {
  // Each row pairs a part of the expected message with one way to break a sound reply. Indices are
  // tried with -1, 1,000,000 or INT_MAX, so both ends of the range are covered. Protobuf keeps an
  // enum number it doesn't know, so the type 6 reaches the mapping and has to be refused there.
  // Overwriting Multiply()[0] with Multiply()[1] leaves the count right but one node without an
  // operation, which a check of the length alone would let through.
  const std::pair<const char*, std::function<void(Replies&)>> cases[] = {
      {"null: PocketsDecoderDto", [](Replies& r) { r.Builder.clear_pocketsdecoder(); }},
      {"ParseCards", [](Replies& r) { r.Pockets().set_ip(0, "aces"); }},
      {"listed twice", [](Replies& r) { r.Pockets().set_ip(0, r.Pockets().ip(1)); }},
      {"PocketIndices", [](Replies& r) { r.Starter().add_pocketindices(r.Pockets().oop_size()); }},
      {"null: Pair_RangeTreeDto", [](Replies& r) { r.Builder.mutable_structuretree()->clear_rangetries(); }},
      {"3 <> 2: values.Length", [](Replies& r) { r.Node().add_bets(5); }},
      {"Unmatched value was 6", [](Replies& r) { r.Node().set_type(static_cast<StructureTypeDto>(6)); }},
      {"nodeLookup[c]", [](Replies& r) { r.Node().set_children(0, 0); }},
      {"Shifts.Length", [](Replies& r) { r.Builder.mutable_structureevs()->mutable_oop()->RemoveLast(); }},
      {"not finite: Shifts", [](Replies& r) { r.Builder.mutable_structureevs()->mutable_ip(2)->set_oop(NAN); }},
      {"null: Pair_Double", [](Replies& r) { r.Builder.clear_exploitabilityscale(), r.Builder.clear_evswin(); }},

      {"Builders.Count", [](Replies& r) { r.Streets().RemoveLast(); }},
      {"null: StreetCalculatorStorageBuilderDto", [](Replies& r) { r.Turn().clear_storage(); }},
      {"AddUp.Operations", [](Replies& r) { r.Turn().clear_addup(); }},
      {"Instructions.Length", [](Replies& r) { r.Turn().clear_evaluateleaves(); }},
      {"null: MultiplyBuilderDto", [](Replies& r) { r.Turn().mutable_multiply()->clear_oop(); }},
      {"duplicate Storage key", [](Replies& r) { *r.Values().add_storage() = r.Values().storage(0); }},
      {"has no slot", [](Replies& r) { r.Values().mutable_storage(1)->set_key(0); }},
      {"Storage.Count", [](Replies& r) { r.Values().add_storage()->set_value(INT_MAX); }},
      {"Storage.Value", [](Replies& r) { r.Reach().mutable_storage(1)->set_value(1'000'000); }},
      {"Storage.Value", [](Replies& r) { r.Reach().mutable_storage(1)->set_value(-1); }},
      {"RootSet", [](Replies& r) { r.Reach().mutable_rootset()->RemoveLast(); }},
      {"DrawSet", [](Replies& r) { r.Values().set_drawset(0, 1'000'000); }},

      {"Multiply.Operations", [](Replies& r) { r.Multiply().RemoveLast(); }},
      {"Multiply.Operations", [](Replies& r) { r.Multiply()[0].set_node(INT_MAX); }},
      {"no operation: Multiply", [](Replies& r) { r.Multiply()[0] = r.Multiply()[1]; }},
      {"out of order: Multiply", [](Replies& r) { std::reverse(r.Multiply().begin(), r.Multiply().end()); }},
      {"Multiply.Source", [](Replies& r) { r.Multiply()[0].set_source(-1); }},
      {"Multiply.Targets", [](Replies& r) { r.Multiply()[0].add_targets(0); }},
      {"Multiply.Targets", [](Replies& r) { r.Multiply()[0].set_targets(1, 1'000'000); }},

      {"out of order: AddUp", [](Replies& r) { std::reverse(r.AddUp().begin(), r.AddUp().end()); }},
      {"AddUp.IsHero", [](Replies& r) { r.AddUp()[0].set_ishero(!r.AddUp()[0].ishero()); }},
      {"AddUp.Sources.Length", [](Replies& r) { r.AddUp()[0].clear_sources(); }},
      {"AddUp.Sources", [](Replies& r) { r.AddUp().rbegin()->set_sources(1, 1'000'000); }},
      {"AddUp.Target", [](Replies& r) { r.AddUp()[0].set_target(1'000'000); }},

      {"Instructions.Length", [](Replies& r) { r.Showdowns().add_instructionsbasic(); }},
      {"EvaluateLeaves.Owner", [](Replies& r) { r.Folds().set_owner(OwnerDto::IP); }},
      {"IsConfrontation", [](Replies& r) { r.Folds().set_isconfrontation(true); }},
      {"Instruction.Source", [](Replies& r) { r.Folds().mutable_instructionsbasic(0)->set_source(1'000'000); }},
      {"Instruction.Target", [](Replies& r) { r.Showdowns().mutable_instructionsextra(1)->set_target(-1); }},
      {"Instruction.Ev", [](Replies& r) { r.Folds().mutable_instructionsbasic(0)->set_ev(INFINITY); }},
      {"Instruction.Evs", [](Replies& r) { r.Showdowns().mutable_instructionsextra(0)->set_tieev(NAN); }},
  };
  const Replies sound;
  for (int row = 0; const auto& [message, corrupt] : cases) {
    // A fresh copy for each row keeps an earlier corruption from causing the failure expected of a
    // later one.
    Replies replies = sound;
    corrupt(replies);
    // Messages such as "Multiply.Targets" occur in several rows, so the row number, counted from
    // 0, tells which one failed.
    EXPECT_THAT([&] { replies.Receive(); }, FailsWith<Failure>(message)) << "row " << row;
    ++row;
  }
}

}  // namespace
}  // namespace quandrel
