// The effects' per-frame render-node pools: world quads (1,280, shared by the particles' frame-space
// quads, the batched billboards and the shadows' quads), large polygon nodes (1,024, subdivided
// billboards), screen sprites (1,024) and grid sprites (256). Every node is preallocated; a pool hands
// its nodes out from the start again after EffectCountersReset (every frame), and a used-up pool
// hands out nothing, so what exceeds it is dropped. A batch of billboards is one node of the first
// two pools that holds many quads; each quad merged into it is still counted against its pool.
#pragma once

#include <cstdint>

class DwrGridSprite;
class DwrPolygonNode;
class DwrSprite;

enum : uint32_t { EFF_WORLD_QUADS = 1280, EFF_LARGE_NODES = 1024, EFF_SCREEN_SPRITES = 1024, EFF_GRID_SPRITES = 256 };

// The next node of its pool, reset; null when the pool is used up this frame.
DwrPolygonNode* EffWorldQuadTake();
DwrPolygonNode* EffLargeNodeTake();
// One quad counted against its pool without a node of its own (a quad merged into a batch node);
// false when the pool is used up this frame.
bool EffWorldQuadSpend();
bool EffLargeNodeSpend();
DwrSprite* EffScreenSpriteTake();
DwrGridSprite* EffGridSpriteTake();

struct EffNodeCounts {
  uint32_t worldQuads, largeNodes, sprites, grids;
};
EffNodeCounts EffNodeCountsGet();
// Every pool from its start again, the open billboard batch closed and the particles' registration
// marks cleared (the frame loop's, once a frame).
void EffectCountersReset();
