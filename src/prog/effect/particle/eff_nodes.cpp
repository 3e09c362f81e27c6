/*
 * Hands out render nodes from four fixed pools, each an array with a count of what the frame has
 * used. Taking or spending moves the count on, and EffectCountersReset puts it back to 0. A node
 * is therefore its taker's only until that reset.
 */
#include "prog/effect/particle/eff_nodes.h"

#include <memory>

#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_pool.h"

namespace {

template <class Node, uint32_t N>
class NodePool {
 public:
  Node* Take() {
    // The array is made at the first Take and then kept; Reset only rewinds the count.
    if (!nodes_) nodes_ = std::make_unique<Node[]>(N);
    if (used_ >= N) return nullptr;
    Node* n = &nodes_[used_++];
    n->Reset();
    return n;
  }
  // Moves the count on without handing out a node, so merged quads and taken nodes share the one
  // limit of N.
  bool Spend() {
    if (used_ >= N) return false;
    ++used_;
    return true;
  }
  void Reset() { used_ = 0; }
  uint32_t Used() const { return used_; }

 private:
  std::unique_ptr<Node[]> nodes_;
  uint32_t used_ = 0;
};

NodePool<DwrPolygonNode, EFF_WORLD_QUADS> g_worldQuads;
NodePool<DwrPolygonNode, EFF_LARGE_NODES> g_largeNodes;
NodePool<DwrSprite, EFF_SCREEN_SPRITES> g_sprites;
NodePool<DwrGridSprite, EFF_GRID_SPRITES> g_grids;

}  // namespace

DwrPolygonNode* EffWorldQuadTake() { return g_worldQuads.Take(); }
DwrPolygonNode* EffLargeNodeTake() { return g_largeNodes.Take(); }
bool EffWorldQuadSpend() { return g_worldQuads.Spend(); }
bool EffLargeNodeSpend() { return g_largeNodes.Spend(); }
DwrSprite* EffScreenSpriteTake() { return g_sprites.Take(); }
DwrGridSprite* EffGridSpriteTake() { return g_grids.Take(); }

EffNodeCounts EffNodeCountsGet() { return {g_worldQuads.Used(), g_largeNodes.Used(), g_sprites.Used(), g_grids.Used()}; }

// The batch has to close along with the rewind: its node may next be taken and reset for another
// use.
void EffectCountersReset() {
  g_worldQuads.Reset();
  g_largeNodes.Reset();
  g_sprites.Reset();
  g_grids.Reset();
  EffBillboardBatchClose();
  EffParticleRegistrationsClear();
}
