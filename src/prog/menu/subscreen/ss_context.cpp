/*
 * Holds the visit's one context, the two-half arena for draw commands and the exchange of a path's
 * file name. The arena allocates by moving a cursor; blocks are not freed singly, a flip back to
 * their half reuses it from the start.
 */
#include "prog/menu/subscreen/ss_context.h"

#include <cstring>

SsContext g_SsContext;

void SsDrawArenaInit(SsDrawArena* arena, uint8_t* storage, uint32_t halfSize) {
  arena->base = storage;
  arena->halfSize = halfSize;
  arena->half = 1;
  if (storage) std::memset(storage, 0, 2 * static_cast<size_t>(halfSize));
  arena->cursor = storage ? storage + halfSize : nullptr;
}

void SsDrawBufFlip(SsDrawArena* arena) {
  if (!arena->base) return;
  arena->half ^= 1;
  arena->cursor = arena->base + static_cast<size_t>(arena->half) * arena->halfSize;
}

void* SsDrawBufAlloc(SsDrawArena* arena, uint32_t bytes) {
  if (!arena->base || !arena->cursor) return nullptr;
  uint8_t* end = arena->base + (static_cast<size_t>(arena->half) + 1) * arena->halfSize;
  if (bytes > static_cast<size_t>(end - arena->cursor)) return nullptr;
  void* block = arena->cursor;
  arena->cursor += bytes;
  return block;
}

bool SsPathSetFile(char* path, const char* name) {
  if (!path || !name) return false;
  const char* slash = std::strrchr(path, '/');
  const size_t at = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  const size_t length = std::strlen(name);
  // The 1 is the closing zero: behind a 5-character folder prefix a 34-character name just fits, 5
  // + 34 + 1 = 40.
  if (at + length + 1 > SS_PATH_SIZE) return false;
  std::memcpy(path + at, name, length + 1);
  return true;
}
