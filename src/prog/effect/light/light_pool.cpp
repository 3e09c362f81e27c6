/*
 * Keeps light nodes in one block of a memory area, with those handed out threaded on a singly
 * linked list. Lookups, takes and sweeps pass through LightPoolReady, which drops the block once
 * its area has been freed. A free node is found by its flags, not by the list; a release unlinks
 * it, then clears or marks it, and LightPoolSweep finishes the marked ones.
 */
#include "prog/effect/light/light_pool.h"

#include <new>

namespace {

void Unlink(LightPool& pool, LightNode* node) {
  // Walking the links themselves treats the head like any other node; a node not on the list just
  // gets its next cleared.
  for (LightNode** link = &pool.head; *link; link = &(*link)->next)
    if (*link == node) {
      *link = node->next;
      break;
    }
  node->next = nullptr;
}

bool Free(const LightNode& n) { return (n.flags & LIGHT_NODE_IN_USE) == 0; }

}  // namespace

// Zeroes the flags, which makes the node free, and also next, so a listed node must be unlinked
// first or the rest of the list is lost.
void LightNodeDestroy(LightNode* node) { new (node) LightNode{}; }

void LightPoolForget(LightPool& pool) {
  pool.memory = MemOwnedBlock{};
  pool.nodes = nullptr;
  pool.capacity = pool.limit = 0;
  pool.head = nullptr;
}

void LightPoolInit(LightPool& pool, uint32_t capacity) {
  MemOwnedFree(&pool.memory);
  LightPoolForget(pool);
  // Computed in 64 bits so that a product too large for the 32-bit size is caught instead of
  // wrapping.
  const uint64_t bytes = uint64_t{capacity} * sizeof(LightNode);
  if (capacity == 0 || bytes > UINT32_MAX) return;
  void* block = MemOwnedAlloc(&pool.memory, static_cast<uint32_t>(bytes), nullptr, false);
  if (!block) return;
  pool.nodes = static_cast<LightNode*>(block);
  for (uint32_t i = 0; i < capacity; ++i) new (&pool.nodes[i]) LightNode{};
  pool.capacity = pool.limit = capacity;
}

bool LightPoolReady(LightPool& pool) {
  if (!pool.nodes) return false;
  if (HeapBulkFreeMark(pool.memory.heap) != pool.memory.mark) {
    LightPoolForget(pool);
    return false;
  }
  return true;
}

LightNode* LightPoolAt(LightPool& pool, uint32_t i) {
  return LightPoolReady(pool) && i < pool.limit ? &pool.nodes[i] : nullptr;
}

bool LightPoolHolds(LightPool& pool, const void* p, uint32_t* index) {
  if (!p || !LightPoolReady(pool)) return false;
  const auto at = reinterpret_cast<uintptr_t>(p), base = reinterpret_cast<uintptr_t>(pool.nodes);
  // The first test keeps the subtraction from wrapping, the remainder rejects pointers into the
  // middle of a node.
  if (at < base || (at - base) % sizeof(LightNode) != 0 || (at - base) / sizeof(LightNode) >= pool.limit) return false;
  if (index) *index = static_cast<uint32_t>((at - base) / sizeof(LightNode));
  return true;
}

LightNode* LightPoolTake(LightPool& pool, bool back) {
  if (!LightPoolReady(pool)) return nullptr;
  LightNode* node = nullptr;
  for (uint32_t k = 0; k < pool.limit && !node; ++k) {
    LightNode& n = pool.nodes[back ? pool.limit - 1 - k : k];
    if (Free(n)) node = &n;
  }
  if (!node) return nullptr;
  Unlink(pool, node);  // a node found free may have been left on the list
  LightNodeDestroy(node);
  if (!back) {
    node->next = pool.head;
    pool.head = node;
  } else {
    LightNode** link = &pool.head;
    while (*link) link = &(*link)->next;
    *link = node;
  }
  return node;
}

void LightPoolRelease(LightPool& pool, LightNode* node) {
  if (!node) return;
  Unlink(pool, node);
  switch (pool.releaseMode) {
    case LIGHT_RELEASE_AT_ONCE: LightNodeDestroy(node); break;
    case LIGHT_RELEASE_MARKED: node->flags |= LIGHT_NODE_DELETE | LIGHT_NODE_DELETING; break;
    default: node->flags |= LIGHT_NODE_DELETE; break;
  }
}

void LightPoolSweep(LightPool& pool) {
  if (!LightPoolReady(pool)) return;
  // Runs to capacity, not limit, so nodes beyond a temporary limit are still cleaned up.
  for (uint32_t i = 0; i < pool.capacity; ++i) {
    LightNode& n = pool.nodes[i];
    // Tested first, so a deferred node survives one sweep and is destroyed by the next.
    if (n.flags & LIGHT_NODE_DELETING)
      LightNodeDestroy(&n);
    else if (n.flags & LIGHT_NODE_DELETE)
      n.flags |= LIGHT_NODE_DELETING;
  }
}
