/*
 * Checks the structure tree, its range trees, and the filter and statistics computed from it.
 * TreeRows turns short rows into the metas and range trees that a StructureTree is built from, and
 * SmallTree supplies the 13-node tree that most tests share. The refusal test damages a new copy
 * of those parts in one way per case and expects the build to fail with a given message. Node
 * numbers in the expectations are positions in SmallTree, so a change there affects many tests.
 */
#include "static/tree/structure_tree.h"

#include <functional>
#include <numeric>

#include "static/tree/keyed_entries.h"
#include "static/tree/structure_statistics.h"
#include "static/tree/tree_filter.h"
#include "static/work/solver_work.h"
#include "support/sample_work.h"
#include "support/throws.h"

namespace quandrel {
namespace {

using enum StructureType;
using testing::ElementsAre;
using testing::IsEmpty;

struct Row {
  StructureType Type;
  std::vector<int> Children;
  // The type is qualified because the member's name hides it inside the struct.
  std::optional<quandrel::Owner> Owner;
};

/// What a tree is made from. Codes are "n0", "n1", ... and each range tree is a single node.
struct TreeRows {
  explicit TreeRows(const std::vector<Row>& rows) : Metas(rows.size()) {
    std::vector<int> all(rows.size());
    std::iota(all.begin(), all.end(), 0);
    for (const int i : all) {
      StructureMeta& meta = Metas[i];
      meta.Index = i;
      meta.Code = "n" + std::to_string(i);
      meta.ActionCode = "a";
      meta.Type = rows[i].Type;
      meta.Owner = rows[i].Owner;
      meta.Children = rows[i].Children;
      for (const int child : meta.Children) {
        // A child takes its phase from its parent's, so parents must come before their children in
        // the rows. In SmallTree node 3 is a draw on the flop, which puts node 6 on the turn.
        // Child indexes aren't checked here, so a row must not name a child that doesn't exist.
        Metas[child].ParentType = meta.Type;
        Metas[child].Phase = static_cast<Phase>(static_cast<int>(meta.Phase) + (meta.Type == Draw));
      }
    }
    // One range node with index 0 holds all the metas, for each player.
    Ranges = MakePair([&](Owner owner) { return RangeTreeBuilder{{{.Metas = all}}, 1, owner}; });
  }

  StructureTree Build(std::shared_ptr<const SolverWork> work = nullptr) const { return {work, Metas, Ranges}; }

  std::vector<StructureMeta> Metas;
  Pair<RangeTreeBuilder> Ranges;
};

TreeRows SmallTree() {
  return TreeRows({
      {Range, {1, 2}, Owner::OOP},  // 0: flop
      {Range, {3}, Owner::IP},
      {Range, {4, 5}, Owner::IP},
      {Draw, {6}},
      {Static},
      {Draw, {7}},
      {Range, {8}, Owner::OOP},  // 6: turn
      {Range, {9, 10}, Owner::OOP},
      {Draw, {11}},
      {Static},
      {Confrontation},
      {Range, {12}, Owner::IP},  // 11: river
      {Confrontation},
  });
}

std::vector<int> Listed(std::span<const int> indexes) { return {indexes.begin(), indexes.end()}; }

TEST(StructureTree, GroupsItsNodesByStreet) {
  const StructureTree tree = SmallTree().Build();
  EXPECT_THAT(Listed(tree.NodesOf(Phase::Turn)), ElementsAre(6, 7, 8, 9, 10));
  EXPECT_THAT(Listed(tree.NodesOf(Phase::Flop, Draw)), ElementsAre(3, 5));
  EXPECT_THAT(Listed(tree.NodesOf(Phase::Flop, Owner::IP)), ElementsAre(1, 2));
  EXPECT_THAT(Listed(tree.NodesOf(Phase::River, Static)), IsEmpty());
  // These are the nodes where a street begins: the root on the flop, and on the turn the nodes
  // reached by a draw, 6 from 3 and 7 from 5.
  EXPECT_THAT(Listed(tree.SemiRoots(Phase::Flop)), ElementsAre(0));
  EXPECT_THAT(Listed(tree.SemiRoots(Phase::Turn)), ElementsAre(6, 7));
}

TEST(StructureTree, FindsANodeByCodeIndexOrRootAlias) {
  const StructureTree tree = SmallTree().Build();
  for (const char* key : {"n0", "0", "#", ""}) EXPECT_EQ(tree.MetaByKey(key), tree.MetaAt(0)) << key;
  EXPECT_EQ(tree.MetaByKey(std::nullopt), tree.MetaAt(0));
  for (const char* key : {"n12", "12"}) EXPECT_EQ(tree.MetaByKey(key), &tree[12].Meta) << key;
  // An index is accepted only in the form in which it would be printed, so a leading zero or space
  // finds nothing.
  for (const char* key : {"n13", "13", "-1", "01", " 1"}) EXPECT_EQ(tree.MetaByKey(key), nullptr) << key;
  EXPECT_EQ(tree.MetaAt(-1), nullptr);
  EXPECT_EQ(tree.MetaAt(13), nullptr);
}

TEST(StructureTree, WalksUpAndDown) {
  const StructureTree tree = SmallTree().Build();
  using Edge = StructureNode::Edge;
  // Edges run from the nearest parent to the root, each with the position of the child that was
  // taken: 5 is child 1 of node 2, which is child 1 of node 0.
  EXPECT_THAT(tree[7].Ancestors(), ElementsAre(Edge{&tree[5], 0}, Edge{&tree[2], 1}, Edge{&tree[0], 1}));
  EXPECT_THAT(tree[2].SelfAndDescendants(), ElementsAre(&tree[2], &tree[4], &tree[5], &tree[7], &tree[9], &tree[10]));
  EXPECT_EQ(tree[10].DecidingParent(), (Edge{&tree[7], 1}));
  // The parent of 7 is a draw, where no player decides, and the search doesn't go on past it.
  EXPECT_EQ(tree[7].DecidingParent(), Edge{});
  EXPECT_EQ(tree[10].FindAncestor(Owner::OOP), &tree[10]);
  // FindAncestor returns the node just below the nearest ancestor of that owner, which shows the
  // choice made there. From 10, IP last decided at 2 and went to 5. From 2 itself there is none,
  // because a node doesn't count as its own ancestor.
  EXPECT_EQ(tree[10].FindAncestor(Owner::IP), &tree[5]);
  EXPECT_EQ(tree[2].FindAncestor(Owner::IP), nullptr);
}

TEST(StructureTree, PrintsItself) {
  const StructureTree tree = TreeRows({{Range, {1, 2}, Owner::OOP}, {Static}, {Confrontation}}).Build();
  EXPECT_EQ(tree.ToString(), "StructureTree{3 nodes}");
  EXPECT_EQ(tree.ToStringMultilined(" "),
            " StructureTree: {Count: 3}\n"
            "   {#0, Range, n0, {a#1,a#2}}\n"
            "     {#1, Static, n1, {}, ^#0}\n"
            "     {#2, Confrontation, n2, {}, ^#0}\n");
  EXPECT_EQ(tree.RangeTries().IP.Root().ToString(), "{#0, Range, n0, {#1,#2}, StructureMetas={#0,#1,#2}}");
}

TEST(KeyedEntries, GivesTheSharedFallbackForAPairWithoutItsOwn) {
  KeyedEntries<std::vector<int>> entries({0});
  entries.Set(Phase::River, Confrontation, {1});
  entries.Set(Phase::River, Static, {2});
  // A second Set for the same pair replaces the first.
  entries.Set(Phase::River, Static, {3});
  EXPECT_THAT(entries.Get(Phase::River, Confrontation), ElementsAre(1));
  EXPECT_THAT(entries.Get(Phase::River, Static), ElementsAre(3));
  // The addresses are compared to show that pairs without an entry share one object.
  EXPECT_EQ(&entries.Get(Phase::Turn, Confrontation), &entries.Get(Phase::Flop, Static));
  EXPECT_THAT(entries.Get(Phase::Turn, Confrontation), ElementsAre(0));
}

TEST(StructureTree, KeepsARangeTreeWithGaps) {
  TreeRows tree_rows({{Range, {1, 2}, Owner::OOP}, {Static}, {Confrontation}});
  // Range node indexes may have gaps, and children keep the order in which they are listed, here 7
  // before 3. The count of a billion is only an upper bound for the indexes. Meta 1 is listed
  // twice in its node but appears once in the result.
  tree_rows.Ranges.OOP = {{{0, {0}, {7, 3}}, {7, {1, 1}}, {3, {2}}}, 1'000'000'000, Owner::OOP};
  const StructureTree tree = tree_rows.Build();
  const RangeTreeClient& ranges = tree.RangeTries().OOP;
  EXPECT_EQ(ranges.Count(), 3);
  EXPECT_THAT(ranges.Root().Children, ElementsAre(ranges.NodeFor(1), ranges.NodeFor(2)));
  EXPECT_EQ(ranges.NodeFor(2)->Index, 3);
  EXPECT_THAT(ranges.NodeFor(1)->StructureMetas, ElementsAre(tree.MetaAt(1)));
  EXPECT_EQ(ranges.NodeFor(3), nullptr);
}

TEST(StructureTree, RefusesWhatIsNoSolvableTree) {
  // Each case gives part of the expected message and one change to SmallTree. The build keeps
  // these rules, among others: a child's index is higher than its parent's and inside the tree,
  // each node but the root has one parent, and phases advance only at draws. Codes must not clash
  // with another code, with an index such as "10", or with the root alias "#", since MetaByKey
  // looks up all of them.
  const std::pair<const char*, std::function<void(TreeRows&)>> cases[] = {
      {"empty tree", [](TreeRows& p) { p.Metas.clear(); }},
      {"nodeLookup[c]", [](TreeRows& p) { p.Metas[11].Children = {6}; }},
      {"nodeLookup[c]", [](TreeRows& p) { p.Metas[11].Children = {11}; }},
      {"nodeLookup[c]", [](TreeRows& p) { p.Metas[11].Children = {13}; }},
      {"two parents",
       [](TreeRows& p) {
         // Node 4 already belongs to node 2.
         p.Metas[1].Children = {3, 4};
       }},
      {"no parent", [](TreeRows& p) { p.Metas[2].Children = {5}; }},
      {"index doesn't match", [](TreeRows& p) { p.Metas[4].Index = 0; }},
      {"can't be solved", [](TreeRows& p) { p.Metas[4].Type = Stub; }},
      {"owner", [](TreeRows& p) { p.Metas[1].Owner.reset(); }},
      {"owner", [](TreeRows& p) { p.Metas[4].Owner = Owner::IP; }},
      {"children", [](TreeRows& p) { p.Metas[11].Children = {}; }},
      {"children", [](TreeRows& p) { p.Metas[3].Type = Static; }},
      {"children",
       [](TreeRows& p) {
         // A draw leads to one node. Node 12 also gets a second parent here, but the message
         // expected is the one about children.
         p.Metas[8].Children = {11, 12};
       }},
      {"children", [](TreeRows& p) { p.Metas[11].Type = Draw, p.Metas[11].Owner.reset(); }},
      {"parent type", [](TreeRows& p) { p.Metas[6].ParentType = Range; }},
      {"phase", [](TreeRows& p) { p.Metas[0].Phase = Phase::Preflop; }},
      {"phase", [](TreeRows& p) { p.Metas[6].Phase = Phase::Flop; }},
      {"phase", [](TreeRows& p) { p.Metas[12].Phase = Phase::Finished; }},
      {"order of their draws", [](TreeRows& p) { std::swap(p.Metas[3].Children, p.Metas[5].Children); }},
      {"duplicate key", [](TreeRows& p) { p.Metas[9].Code = "n4"; }},
      {"duplicate key", [](TreeRows& p) { p.Metas[9].Code = "10"; }},
      {"duplicate key", [](TreeRows& p) { p.Metas[9].Code = "#"; }},
      {"range tree's owner", [](TreeRows& p) { p.Ranges.IP.Owner = Owner::OOP; }},
      {"node.Index", [](TreeRows& p) { p.Ranges.IP.NodesCount = 0; }},
      {"without a range node", [](TreeRows& p) { p.Ranges.OOP.Nodes[0].Metas.pop_back(); }},
      {"range node's meta", [](TreeRows& p) { p.Ranges.OOP.Nodes[0].Metas.push_back(13); }},
      {"child is missing", [](TreeRows& p) { p.Ranges.IP.Nodes[0].Children = {1}; }},
      {"nodeLookup[c]", [](TreeRows& p) { p.Ranges.IP.Nodes[0].Children = {0}; }},
      {"two range nodes",
       [](TreeRows& p) {
         // Meta 1 is put into both range nodes, and a node may belong to only one.
         p.Ranges.IP = {{{0, {0, 1}, {1}}, {1, {1}}}, 2, Owner::IP};
       }},
  };
  for (int row = 0; const auto& [message, corrupt] : cases) {
    // Each case starts from an undamaged tree, so the changes can't add up.
    TreeRows tree_rows = SmallTree();
    corrupt(tree_rows);
    // Several cases expect the same message, so the row number tells which one failed.
    EXPECT_THAT([&] { tree_rows.Build(); }, FailsWith<PreconditionException>(message)) << "row " << row;
    ++row;
  }
}

TEST(StructureTree, SurvivesADepthThatWouldOverflowTheStack) {
  // A single chain of 200,000 nodes makes any step that recurses once per level run out of stack.
  // Building the tree, searching up to the root and filtering must therefore all work with loops.
  constexpr int kDepth = 200'000;
  std::vector<Row> rows;
  for (int i = 1; i <= kDepth; ++i) rows.push_back({Range, {i}, Owner::IP});
  rows.push_back({Static});
  const StructureTree tree = TreeRows(rows).Build();
  EXPECT_EQ(tree[kDepth].FindAncestor(Owner::OOP), nullptr);
  // With one child per node, the path to node 1 and the subtree below it make up the whole tree.
  EXPECT_TRUE(TreeFilter(1, {}, tree, TreeFilter::Path::FromRoot).AcceptsAll());
}

std::vector<int> Covered(const TreeFilter& filter) {
  // The candidates come from SmallTree, so this fits only filters that were made for that tree.
  std::vector<int> nodes(SmallTree().Metas.size());
  std::iota(nodes.begin(), nodes.end(), 0);
  std::erase_if(nodes, [&](int node) { return !filter.AcceptsNode(node); });
  return nodes;
}

TEST(TreeFilter, CoversThePathAndTheSubtree) {
  using enum TreeFilter::Path;
  const StructureTree tree = SmallTree().Build();
  const Runouts runouts = Runouts::Parse("2c3d");

  const TreeFilter whole(8, runouts, tree, FromRoot);
  // The path 0, 1, 3, 6 leads to node 8, and 11 and 12 lie below it. Siblings such as 2 and 7 are
  // left out.
  EXPECT_THAT(Covered(whole), ElementsAre(0, 1, 3, 6, 8, 11, 12));
  EXPECT_EQ(whole.RootRunouts(), Runouts{});

  // The path now starts at 6, where the street of node 8 begins. The turn card is already dealt
  // there, so 2c becomes the root runout.
  const TreeFilter turn(8, runouts, tree, FromBaseStreet);
  EXPECT_THAT(Covered(turn), ElementsAre(6, 8, 11, 12));
  EXPECT_EQ(turn.ToString(), "TreeFilter{8, Runouts=2c|3d, RootRunouts=2c}");

  EXPECT_EQ(TreeFilter(0, runouts, tree, FromBaseStreet), TreeFilter::Slice(0, runouts));
  EXPECT_EQ(TreeFilter::Full(0, runouts).RootRunouts(), runouts);
  // Node 8 lies on the turn, so starting at its street requires a turn card.
  EXPECT_THROW(TreeFilter(8, {}, tree, FromBaseStreet), PreconditionException);
  EXPECT_THROW(TreeFilter(13, runouts, tree, FromRoot), PreconditionException);
}

TEST(StructureStatistics, EstimatesTheMemoryOfATree) {
  const StructureStatistics statistics =
      GetStatistics(SmallTree().Build(SampleWork(SampleTask("2c3d4h", "AA", "AKs"))));
  // Leaf counts the draws and end nodes of a street, such as 3, 4 and 5 on the flop. IP and OOP
  // count the children of that player's nodes: nodes 1 and 2 have three between them, and node 0
  // has two.
  EXPECT_EQ(statistics.Content.ToString(),
            "{[Flop, Counters{Leaf=3, IP=3, OOP=2}], [Turn, Counters{Leaf=3, IP=0, OOP=3}], "
            "[River, Counters{Leaf=1, IP=1, OOP=0}]}");
  // With 6 and 4 pockets, S = 3 × 56 + 2 × 48 + 3 × 2320 + 127152 = 134376 and W = 10 × (3 × 40 + 3 × 1912) = 58560.
  EXPECT_EQ(statistics.EstimateSize(), 206'373);
  // The second term is 300 × 1024 × 1024 bytes, added whole to the figure for the tree.
  EXPECT_EQ(statistics.EstimateMemoryRequired(), 238'242 + 314'572'800);
}

}  // namespace
}  // namespace quandrel
