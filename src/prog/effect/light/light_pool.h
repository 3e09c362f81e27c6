// The light manager's pool of light nodes: taken from the current memory area at every room load
// (and forgotten once that area was freed whole), with the active list the nodes are updated in.
// Nodes follow the world core's pool rules: a node is free while none of 0x1, 0x200 and 0x400 is
// set; a release by the release mode destroys it at once (0), marks it 0x600 (1) or 0x200 (2), and
// the sweep of every light frame destroys 0x400 and turns 0x200 into 0x400. A sub-screen may limit
// the pool to its first nodes for a while.
#pragma once

#include <cstdint>

#include "prog/effect/light/light_node.h"
#include "prog/runtime/memory/main_mem.h"

enum : uint8_t { LIGHT_RELEASE_AT_ONCE = 0, LIGHT_RELEASE_MARKED = 1, LIGHT_RELEASE_DEFERRED = 2 };

struct LightPool {
  MemOwnedBlock memory;
  LightNode* nodes = nullptr;
  uint32_t capacity = 0;
  uint32_t limit = 0;          // the nodes in use: the capacity, or a sub-screen's first ones
  LightNode* head = nullptr;   // the active list
  uint8_t releaseMode = LIGHT_RELEASE_AT_ONCE;
};

// capacity cleared nodes from the current area (the old ones freed or forgotten); an empty pool when
// the area has no room.
void LightPoolInit(LightPool& pool, uint32_t capacity);
// Forgets the nodes without freeing them.
void LightPoolForget(LightPool& pool);
// Whether the pool has nodes; a pool whose memory area was freed whole is forgotten first.
bool LightPoolReady(LightPool& pool);
// Node i below the limit, or null.
LightNode* LightPoolAt(LightPool& pool, uint32_t i);
// Whether the pointer is one of the pool's nodes (below the limit); its index then.
bool LightPoolHolds(LightPool& pool, const void* p, uint32_t* index = nullptr);
// The first (back: the last) free node, cleared, at the head (back: the end) of the active list; null
// when none is free.
LightNode* LightPoolTake(LightPool& pool, bool back);
// Off the active list, then released by the pool's release mode.
void LightPoolRelease(LightPool& pool, LightNode* node);
// Destroyed nodes (0x400) freed, deferred ones (0x200) marked 0x400.
void LightPoolSweep(LightPool& pool);
void LightNodeDestroy(LightNode* node);
