// SsNode: a node of a sub-screen visit's graph, with its enter, leave and run operations and a
// numbered list of links to other nodes. The graph runner runs the current node once a frame and then
// takes its `next`; a node changes the current node only through SsNodeGoTo, so the change takes
// effect after its Run returns. Nodes and their link arrays live in work memory (the current area).
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "prog/runtime/memory/main_mem.h"

struct SsContext;

class SsNode {
 public:
  explicit SsNode(int linkCount);
  virtual ~SsNode();
  virtual int Enter(SsContext*) { return 0; }
  virtual int Leave(SsContext*) { return 0; }
  virtual int Run(SsContext*) { return 0; }

  int32_t linkCount = 0;
  SsNode** links = nullptr;  // null entries are unset links
  SsNode* next = nullptr;
  int32_t state = 0;  // the screens' state word, reset by their Enter
};

// Leaves the node and enters the target of its link n (nothing for an unset link); Enter's result.
int SsNodeGoTo(SsNode* node, int link, SsContext* context);
void SsNodeLink(SsNode* node, int link, SsNode* target);

// A node of class T in work memory (null when none is left); destroyed with SsNodeDestroy.
template <typename T, typename... Args>
T* SsNodeCreate(Args&&... args) {
  void* storage = MemAllocClear(sizeof(T), "ss_node", 0, 0, MEM_AREA_CURRENT, 16);
  return storage ? new (storage) T(std::forward<Args>(args)...) : nullptr;
}
void SsNodeDestroy(SsNode* node);
