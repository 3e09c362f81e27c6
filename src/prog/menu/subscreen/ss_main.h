// A sub-screen visit: the graph of screen nodes for the request flags, run one node a frame inside the
// sub-screen task until a node clears the context's running flag, with the visit's model pools,
// lights, screen layouts, money display and weapon-swap task around the loop. The body of the code
// module ss_main.
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_node.h"

struct SsContext;
struct ModuleRecord;

// The closing sequence: a fade to black, the leaving screen's callback, then everything the visit made
// released; link 0 the exit node.
class SsCloseNode : public SsNode {
 public:
  SsCloseNode() : SsNode(1) {}
  int Run(SsContext* context) override;
};
// Ends the visit's loop.
class SsExitNode : public SsNode {
 public:
  SsExitNode() : SsNode(0) {}
  int Run(SsContext* context) override;
};

// The nodes of a visit, made by SsGraphBuild; `first` is entered first.
struct SsGraph {
  SsCloseNode* close = nullptr;
  SsExitNode* exit = nullptr;
  SsNode* nodes[12] = {};  // the screens' loaders and screens
  int count = 0;
  bool pause = false;      // the pause graph (case, items, map, files, caps)
  SsNode* first = nullptr;
};
// Builds the graph for the context's request (links of every node set), without entering it.
bool SsGraphBuild(SsContext* context, SsGraph* graph);
void SsGraphDestroy(SsGraph* graph);
// One frame of the loop (steps 1 to 7; the caller sleeps); the node to run next.
SsNode* SsVisitFrame(SsContext* context, const SsGraph& graph, SsNode* current);

// The whole visit; hands the task to the visit end and never returns.
[[noreturn]] void SsBuildGraph(SsContext* context);

// The module's entries.
int SsMainProlog(int argument, ModuleRecord* record);
int SsMainEpilog(int argument, ModuleRecord* record);
int SsMainUnresolved(int argument, ModuleRecord* record);
