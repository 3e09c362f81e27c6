// The layered render-node list: nodes are registered into numbered layers for one frame and drawn
// layer by layer, in the order they were added. The list is itself a node, so lists nest (the main
// list holds the game's eighteen lists as its layers). Nodes are not owned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dwr/render/dwr_node.h"

class DwrNodeList : public DwrNode {
 public:
  // Layers past this are refused: a layer index comes from game tables and must stay small.
  static constexpr int kMaxLayers = 64;

  DwrNodeList() = default;
  DwrNodeList(const DwrNodeList&) = delete;
  DwrNodeList& operator=(const DwrNodeList&) = delete;
  virtual ~DwrNodeList() = default;

  // Appends a node to a layer, growing the layer array as needed. False (nothing added) for a null
  // node or a layer outside 0 to kMaxLayers - 1.
  bool Add(int layer, DwrNode* node);
  // Add to layer 0.
  bool AddDefault(DwrNode* node) { return Add(0, node); }
  // Removes every layer with its nodes.
  void Clear();
  // Draws every node of every layer in layer order; 1 when every node answered non-zero.
  uint32_t RunPhase3(uint32_t argument = 0) { return RunPhase(3, argument); }

  int LayerCount() const { return static_cast<int>(layers_.size()); }
  size_t NodeCount(int layer) const;
  size_t TotalCount() const;
  DwrNode* NodeAt(int layer, size_t index) const;

  // Each phase runs that phase of every node of every layer with the argument; a node answering 0
  // does not stop the walk.
  uint32_t Phase0(uint32_t argument) override { return RunPhase(0, argument); }
  uint32_t Phase1(uint32_t argument) override { return RunPhase(1, argument); }
  uint32_t Phase2(uint32_t argument) override { return RunPhase(2, argument); }
  uint32_t Phase3(uint32_t argument) override { return RunPhase(3, argument); }

 private:
  uint32_t RunPhase(int phase, uint32_t argument);

  std::vector<std::vector<DwrNode*>> layers_;
};
