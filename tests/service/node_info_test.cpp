/*
 * Checks the aggregated view of a tree node: EVs, equities, hand groups and draws for both
 * players. One test solves a reference spot and asks a local service through the real client; the
 * others use patterned solutions and call the reader directly. There CacheAt gathers the values
 * around a node, InfoAt passes them through the transport message into NodeExtract::Read, and
 * FrameOf picks one player's part of the result. The last test damages a sound message in one
 * place at a time and expects a refusal that names the place.
 */
#include <numeric>

#include "Proto/Domain.pb.h"
#include "domain/errors/http_response_exception.h"
#include "domain/settings/settings.h"
#include "remote/accessor_cache_mapping.h"
#include "remote/backend_api_client.h"
#include "remote/http/curl_transport.h"
#include "remote/internal_api_client.h"
#include "service/node_info/get_aggregated_node_info.h"
#include "solver/accessor/accessor_cache.h"
#include "solver/cfr_solver.h"
#include "static/street/street_locator_lite.h"
#include "support/local_service.h"
#include "support/patterned_solution.h"
#include "support/spots.h"
#include "support/static_fixture.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using namespace GetAggregatedNodeInfoApi;
using testing::AllOf;
using testing::Contains;
using testing::NanSensitiveDoubleNear;
using testing::Not;
using testing::Pointwise;

AccessorCache CacheAt(const ISolverAccessor& solution, const std::string& code, const std::string& runouts) {
  const CfrStaticBuilder& builder = *solution.Static()->GetBuilder();
  return AccessorCache::Around(solution, *builder.Tree().NodeByKey(code),
                               builder.StreetLocatorLite->RunoutsLocator()->Locate(Runouts::Parse(runouts)));
}

// The cache is turned into its transport message and read back in memory, so the encoding and the
// reader's checks are covered without HTTP.
Result InfoAt(const ISolverAccessor& solution, const std::string& code, const std::string& runouts) {
  return GetAggregatedNodeInfo(NodeExtract::Read(ToAccessorCacheDto(CacheAt(solution, code, runouts)),
                                                 solution.Static()->Tree().MetaByKey(code)->Index,
                                                 Runouts::Parse(runouts), QuandrelSettings::Default()));
}

// A player's frame is found through the index in that player's tab. The returned reference points
// into info, so the caller must keep the result in a variable while using it.
const Frame& FrameOf(const Result& info, Owner player) {
  const TabInfo& tab = info.Descriptors->Tables.value();
  return info.Content->at((player == Owner::IP ? tab.IP : tab.OOP)->FrameIndex).value();
}

// NaN matches NaN in EVs, equities and probabilities, and a missing list counts as an empty one,
// so rows without these values still compare. The name is asserted first: a mismatch leaves this
// function before the numbers of two different hands are compared, but the calling test goes on.
void ExpectNear(const BasicInfo& row, const BasicInfo& expected) {
  const std::vector<double> none;
  ASSERT_EQ(row.Name, expected.Name);
  SCOPED_TRACE(*row.Name);
  EXPECT_THAT(row.Ev, NanSensitiveDoubleNear(expected.Ev, 1e-3));
  EXPECT_THAT(row.Equity, NanSensitiveDoubleNear(expected.Equity, 1e-5));
  EXPECT_NEAR(row.Combo, expected.Combo, 1e-5);
  EXPECT_THAT(row.Evs.value_or(none), Pointwise(NanSensitiveDoubleNear(1e-3), expected.Evs.value_or(none)));
  EXPECT_THAT(row.Probabilities.value_or(none),
              Pointwise(NanSensitiveDoubleNear(1e-5), expected.Probabilities.value_or(none)));
}

SolverTask SpotOn(const std::string& flop) { return SmallBettingTask(flop, "TT+,AQs+,50:KQs,AKo", "JJ+,AJs+,T8s"); }

TEST(NodeInfo, GivesTheKnownValuesOfASolvedSpotThroughTheClient) {
  const LocalService service;
  const BackendApiClient backend(std::make_shared<QuandrelInternalApiClient>(
      service.Address(), std::make_shared<CurlTransport>(), Clock::System()));
  const Spot spot = ReferenceSpot("trips");
  const auto solver = CfrSolver::Create(backend.GetStaticBuilder(
      SolverWork::CreateDefault(spot.Task(), service.SessionOf(), QuandrelSettings::Default())));
  for (int iteration = 0; iteration < 200; ++iteration) solver->IterateSlices();
  solver->Finish();

  const StructureMeta& root = solver->Static()->Tree().Root().Meta;
  const Result info = backend.GetAggregatedNodeInfo(CacheAt(solver->Snapshot(), "F", "#"), root, {});
  const StructureEvs& shifts = solver->Static()->GetBuilder()->StructureEvs;
  const Frame &ip = FrameOf(info, Owner::IP), &oop = FrameOf(info, Owner::OOP);
  // Reported EVs include a shift for each player that the reference values leave out, so it is
  // taken off first. The tolerance is wide because 200 iterations only approach the equilibrium,
  // while the equities at the root follow from the ranges and the board alone.
  EXPECT_NEAR(ip.Aggregated->Ev - shifts.GetShift(0, Owner::IP), spot.Expected.IpEv, 0.5);
  EXPECT_NEAR(oop.Aggregated->Ev - shifts.GetShift(0, Owner::OOP), spot.Expected.OopEv, 0.5);
  EXPECT_NEAR(oop.Aggregated->Equity, spot.Expected.OopEquity, 1e-5);
  EXPECT_NEAR(ip.Aggregated->Equity, 1 - spot.Expected.OopEquity, 1e-5);
  EXPECT_EQ(oop.Pockets->size(), spot.Expected.OopPockets);
  EXPECT_EQ(oop.NodeIdEncoding, "F");
  // The out-of-position player opens the flop, so that tab is next to act, and the other player
  // has no action probabilities here.
  EXPECT_EQ(info.Descriptors->StrategyRange->Next, info.Descriptors->StrategyRange->OOP);
  EXPECT_FALSE(ip.Aggregated->Probabilities);

  // A cache with nothing but its static builder has no values to aggregate. The refusal must come
  // back through the client as an HTTP error.
  const AccessorCache empty{.StaticBuilder = solver->Static()->GetBuilder()};
  EXPECT_THAT([&] { backend.GetAggregatedNodeInfo(empty, root, {}); },
              FailsWith<HttpResponseException>("Invalid request"));
}

TEST(NodeInfo, IsTheSameWithSuitSymmetryOnAndOff) {
  // On the monotone flop the river's mapper turns three suits round, so it is not its own inverse.
  for (const auto& [flop, runouts] : {std::pair{"9s7s4c", "2h|Kd"}, std::pair{"9s7s4s", "2h|Kc"}}) {
    // Both solutions cover the same spot and differ only in the symmetry option, so the second
    // serves as the expected result for the first.
    const PatternedSolution with(BuildStatic(SpotOn(flop))),
        without(BuildStatic(SpotOn(flop), {.SuitSymmetry = false}));
    for (const std::string code : {"F:10b", "F:c:c:T:10b", "F:c:c:T:c:c:R:c", "F:c:c:T:c:c:R:10b:c"}) {
      // The parentheses build a std::string first; flop is a plain character pointer, and adding a
      // literal to it would not compile.
      SCOPED_TRACE(flop + (" " + code));
      const Result info = InfoAt(with, code, runouts), expected = InfoAt(without, code, runouts);
      for (const Owner player : kOwners) {
        const Frame &frame = FrameOf(info, player), &other = FrameOf(expected, player);
        ExpectNear(*frame.Aggregated, *other.Aggregated);
        // Rows are paired by index, so unequal sizes must stop the test before the loop reads past
        // the shorter list.
        ASSERT_EQ(frame.Pockets->size(), other.Pockets->size());
        for (size_t i = 0; i < frame.Pockets->size(); ++i) ExpectNear(*frame.Pockets->at(i), *other.Pockets->at(i));
      }
    }
  }
}

TEST(NodeInfo, ShowsAFlushDrawInItsRealSuit) {
  const Result info = InfoAt(PatternedSolution(BuildStatic(SpotOn("9s7s4c"))), "F:c:c", "2h");
  // Swapping diamonds and hearts leaves 9d9h4c unchanged, so only the turn tells the two suits
  // apart. With 2h, AhKh has four hearts and a draw, while AdKd has just three diamonds. On 9s7s4c
  // the four spades of AsKs make the draw.
  const Result paired = InfoAt(PatternedSolution(BuildStatic(SpotOn("9d9h4c"))), "F:c:c:T", "2h");
  const auto flush_draws = [](const Result& result) {
    const auto& categories = *FrameOf(result, Owner::IP).Categories;
    const auto draw = std::ranges::find(categories, "Flush Draw", [](const auto& category) { return category->Draw; });
    // A result without flush draws gives an empty list, so the Contains check fails instead of
    // reading past the end.
    return draw == categories.end() ? std::vector<std::optional<std::string>>() : *(*draw)->Pockets;
  };
  // The code names the node before the turn card, and the runout moves the view on to the turn.
  EXPECT_EQ(FrameOf(info, Owner::IP).NodeId, "F:c:c:T");
  EXPECT_THAT(flush_draws(info), AllOf(Contains("AsKs"), Not(Contains("AhKh"))));
  EXPECT_THAT(flush_draws(paired), AllOf(Contains("AhKh"), Not(Contains("AdKd"))));
}

TEST(NodeInfo, GroupsAndActionsAddUpToTheRange) {
  const Result info = InfoAt(PatternedSolution(BuildStatic(SpotOn("9s7s4c"))), "F:c:c:T:10b", "2h");
  // The other player has bet 10b, so it is this player's decision and the total row has EVs and
  // probabilities by action.
  const Frame& frame = FrameOf(info, Owner::IP);
  const BasicInfo& total = *frame.Aggregated;
  EXPECT_NEAR(std::inner_product(total.Evs->begin(), total.Evs->end(), total.Probabilities->begin(), 0.0), total.Ev,
              1e-4);
  EXPECT_NEAR(std::accumulate(total.Combos->begin(), total.Combos->end(), 0.0), total.Combo, 1e-5);

  double starters = 0, made_hands = 0, draws = 0, chart = 0;
  // A row counts by its share of the total weight. With weights 1 and 3 and EVs 8 and 4, the parts
  // are 8 * 1/4 and 4 * 3/4, which add up to 5.
  const auto part = [&](const BasicInfo& row) { return row.Ev * row.InternalWeight / total.InternalWeight; };
  for (const auto& row : *frame.Starters) starters += part(*row);
  // Made hands and draws each divide the whole range in their own way. Both sums must reach the
  // full EV, so adding them together would count it twice.
  for (const auto& group : *frame.Categories) (group->Draw ? draws : made_hands) += part(*group->Aggregated->HandInfo);
  // A chart point's weight is already a share of the range, so it is not divided by the total.
  for (const auto& point : *frame.EquityChart->at(0)->Points) chart += point->Ev * point->Weight;
  EXPECT_THAT((std::array{starters, made_hands, draws, chart}), testing::Each(testing::DoubleNear(total.Ev, 1e-9)));
}

TEST(NodeInfo, RefusesAMessageThatDoesNotFitItsTask) {
  const PatternedSolution solution(BuildStatic(SpotOn("9s7s4c")));
  const int node = solution.Static()->Tree().MetaByKey("F:c:c:T")->Index;
  const AccessorCacheDto sound = ToAccessorCacheDto(CacheAt(solution, "F:c:c:T", "2h"));
  const auto expect_refusal = [&](const AccessorCacheDto& cache, int index, const char* runouts, const char* text) {
    EXPECT_THAT([&] { NodeExtract::Read(cache, index, Runouts::Parse(runouts), QuandrelSettings::Default()); },
                FailsWith<Failure>(text));
  };
  for (const int index : {-1, 1 << 20}) expect_refusal(sound, index, "2h", "nodeIndex");
  // A turn node needs a turn card, and 9s is already on the flop. The 3h below is a possible turn,
  // but the cache was gathered for 2h and has no values for it.
  for (const char* runouts : {"#", "9s"}) expect_refusal(sound, node, runouts, "runouts");
  expect_refusal(sound, node, "3h", "No values");

  // Changes every entry of a repeated field, so the refusal does not depend on which entry is read
  // first.
  const auto each = [](auto* entries, auto change) { std::ranges::for_each(*entries, change); };
  const std::pair<std::function<void(AccessorCacheDto&)>, const char*> cases[] = {
      {[](auto& cache) { cache.clear_taskjson(); }, "TaskJson"},
      {[](auto& cache) { cache.set_suitmapper(256); }, "SuitMapper"},
      {[](auto& cache) { cache.set_suitmapper(SuitMapper::Swap(Suit::Clubs, Suit::Spades).Value()); }, "SuitMapper"},
      {[](auto& cache) { cache.set_withsymmetry(false); }, "SuitMapper"},
      {[](auto& cache) { cache.clear_equities(); }, "Equities"},
      {[&](auto& cache) { each(cache.mutable_weights(), [](auto& e) { e.set_nodeid("F"); }); }, "NodeId"},
      {[&](auto& cache) { each(cache.mutable_cumulatives(), [](auto& e) { e.set_content(0, -1); }); }, "Cumulatives"},
      {[&](auto& cache) { each(cache.mutable_counterfactuals(), [](auto& e) { e.clear_content(); }); }, "Length"},
      {[&](auto& cache) { each(cache.mutable_strategies(), [](auto& e) { e.add_content(); }); }, "Strategies.Count"}};
  // Each case starts from a fresh copy of the sound message, so one kind of damage cannot hide
  // another. Swapping clubs and spades, for example, is a proper mapper, but it turns 9s7s4c into
  // a different flop.
  for (const auto& [corrupt, text] : cases) {
    AccessorCacheDto cache = sound;
    corrupt(cache);
    expect_refusal(cache, node, "2h", text);
  }
}

}  // namespace
}  // namespace quandrel
