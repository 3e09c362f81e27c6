/*
 * Keeps node pointers in numbered layers and runs one phase over them in order. RunPhase answers 0
 * if one node did, so a 0 inside a nested list reaches the outer one.
 */
#include "dwr/render/dwr_node_list.h"

bool DwrNodeList::Add(int layer, DwrNode* node) {
  if (!node || layer < 0 || layer >= kMaxLayers) return false;
  // Skipped layers are made empty: a first Add to layer 5 leaves six layers.
  if (static_cast<size_t>(layer) >= layers_.size()) layers_.resize(static_cast<size_t>(layer) + 1);
  layers_[static_cast<size_t>(layer)].push_back(node);
  return true;
}

void DwrNodeList::Clear() { layers_.clear(); }

size_t DwrNodeList::NodeCount(int layer) const {
  if (layer < 0 || static_cast<size_t>(layer) >= layers_.size()) return 0;
  return layers_[static_cast<size_t>(layer)].size();
}

size_t DwrNodeList::TotalCount() const {
  size_t n = 0;
  for (const std::vector<DwrNode*>& layer : layers_) n += layer.size();
  return n;
}

DwrNode* DwrNodeList::NodeAt(int layer, size_t index) const {
  // NodeCount is 0 for a layer out of range, so this one test covers both arguments.
  if (index >= NodeCount(layer)) return nullptr;
  return layers_[static_cast<size_t>(layer)][index];
}

uint32_t DwrNodeList::RunPhase(int phase, uint32_t argument) {
  // By index: a node drawn may add further nodes to a later layer (or to its own) of this frame.
  uint32_t result = 1;
  for (size_t l = 0; l < layers_.size(); ++l)
    for (size_t i = 0; i < layers_[l].size(); ++i)
      if (!layers_[l][i]->Invoke(phase, argument)) result = 0;
  return result;
}
