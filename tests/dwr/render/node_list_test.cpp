/*
 * Drives a layered node list with stub nodes that log their phase calls, and compares the log with
 * the order expected. The nodes write to one global vector, so a test empties it first and again
 * before a second walk. A list is a node too and can hang inside another list. The lists keep bare
 * pointers, so the nodes, declared as locals, have to live until the last walk.
 */
#include "dwr/render/dwr_node_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwr_render_node_list_test {

namespace {

std::vector<std::string> g_drawn;

// Records its name whenever a phase runs; phase 3 may add a further node to a list.
class NamedNode : public DwrNode {
 public:
  explicit NamedNode(std::string name, uint32_t result = 1) : name_(std::move(name)), result_(result) {}
  uint32_t Phase0(uint32_t a) override { return Note(0, a); }
  uint32_t Phase1(uint32_t a) override { return Note(1, a); }
  uint32_t Phase2(uint32_t a) override { return Note(2, a); }
  // The further node is added before this one notes itself, so it is already in the list while the
  // walk is still inside this call. addTo stays set, so a second walk would add the node once
  // more.
  uint32_t Phase3(uint32_t a) override {
    if (addTo) addTo->Add(addLayer, addNode);
    return Note(3, a);
  }
  DwrNodeList* addTo = nullptr;
  int addLayer = 0;
  DwrNode* addNode = nullptr;

 private:
  uint32_t Note(int phase, uint32_t a) {
    // An entry reads name, phase, argument: "b:1:7" is node b in phase 1 with argument 7.
    g_drawn.push_back(name_ + ":" + std::to_string(phase) + ":" + std::to_string(a));
    return result_;
  }
  std::string name_;
  uint32_t result_;
};

TEST(DwrNodeList, DrawsLayerByLayerInTheOrderOfAdding) {
  g_drawn.clear();
  DwrNodeList list;
  NamedNode a("a"), b("b"), c("c"), d("d");
  EXPECT_TRUE(list.Add(5, &a));  // layers 0 to 4 stand empty before it
  EXPECT_EQ(list.LayerCount(), 6);
  EXPECT_TRUE(list.Add(0, &b));
  EXPECT_TRUE(list.Add(2, &c));
  EXPECT_TRUE(list.AddDefault(&d));  // layer 0
  EXPECT_TRUE(list.Add(0, &b));  // twice: drawn twice
  EXPECT_FALSE(list.AddDefault(nullptr));
  EXPECT_EQ(list.NodeCount(1), 0u);
  EXPECT_EQ(list.RunPhase3(), 1u);
  // Layer 0 runs b, d, b as added, then layer 2 runs c and layer 5 runs a, although a was added
  // first.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"b:3:0", "d:3:0", "b:3:0", "c:3:0", "a:3:0"}));

  g_drawn.clear();
  list.Invoke(1, 7);
  EXPECT_EQ(g_drawn.front(), "b:1:7");
}

TEST(DwrNodeList, ANodeAddedDuringTheWalkRunsInIt) {
  g_drawn.clear();
  DwrNodeList list;
  NamedNode adder("adder"), late("late"), same("same");
  adder.addTo = &list;
  adder.addLayer = 3;
  adder.addNode = &late;
  list.Add(1, &adder);
  NamedNode sameAdder("sameAdder");
  sameAdder.addTo = &list;
  sameAdder.addLayer = 1;
  sameAdder.addNode = &same;
  list.Add(1, &sameAdder);
  list.RunPhase3();
  // "same" joins the end of layer 1 while that layer is being walked, so it still comes before
  // "late", which waits in layer 3.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"adder:3:0", "sameAdder:3:0", "same:3:0", "late:3:0"}));
}

TEST(DwrNodeList, AFailingNodeFailsTheWalkButNotTheOthers) {
  g_drawn.clear();
  DwrNodeList list, empty;
  EXPECT_EQ(empty.RunPhase3(), 1u);
  NamedNode ok1("ok1"), bad("bad", 0), ok2("ok2");
  list.Add(0, &ok1);
  list.Add(0, &bad);
  list.Add(1, &ok2);
  // One result of 0 makes the whole walk 0, yet ok2 in the next layer still runs, which gives
  // three entries.
  EXPECT_EQ(list.RunPhase3(), 0u);
  EXPECT_EQ(g_drawn.size(), 3u);
}

TEST(DwrNodeList, ClearDropsTheLayersAndListsNest) {
  g_drawn.clear();
  DwrNodeList root, inner0, inner1;
  NamedNode x("x"), y("y");
  root.Add(0, &inner0);
  root.Add(1, &inner1);
  inner1.Add(0, &x);
  inner0.Add(5, &y);
  root.Invoke(3);
  // The root's layers decide first: y sits in layer 5 of inner0 and still precedes x in layer 0 of
  // inner1.
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"y:3:0", "x:3:0"}));

  inner0.Clear();
  inner1.Clear();
  EXPECT_EQ(inner0.LayerCount(), 0);
  g_drawn.clear();
  root.RunPhase3();
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_EQ(root.TotalCount(), 2u);  // the nested lists stay attached
  EXPECT_TRUE(inner0.Add(0, &y));  // storage given back, the list works again
  root.RunPhase3();
  EXPECT_EQ(g_drawn, (std::vector<std::string>{"y:3:0"}));
}

TEST(DwrNodeList, RefusesLayersFromDataPastTheCapAndNullNodes) {
  DwrNodeList list;
  NamedNode a("a");
  EXPECT_FALSE(list.Add(-1, &a));
  EXPECT_FALSE(list.Add(DwrNodeList::kMaxLayers, &a));
  // Valid layers run from 0 to kMaxLayers - 1; the refused calls leave no trace in the count
  // below.
  EXPECT_TRUE(list.Add(DwrNodeList::kMaxLayers - 1, &a));
  EXPECT_FALSE(list.Add(0, nullptr));
  EXPECT_EQ(list.TotalCount(), 1u);
  EXPECT_EQ(list.NodeAt(0, 0), nullptr);
}

}  // namespace

}  // namespace dwr_render_node_list_test
