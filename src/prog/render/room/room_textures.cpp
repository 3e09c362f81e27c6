/*
 * Keeps the room textures in lazily made blocks, so unused ranges cost one null pointer each.
 * Getting an object makes its block; releasing empties the textures but keeps the blocks, so
 * pointers handed out earlier stay valid.
 */
#include "prog/render/room/room_textures.h"

#include <memory>

#include "dwr/render/dwr_texture.h"
#include "prog/runtime/services/svc_render.h"

namespace {

constexpr uint32_t kBlocks = ROOM_TEXTURE_OBJECTS / ROOM_TEXTURE_BLOCK;
std::unique_ptr<DwrTexture[]> g_blocks[kBlocks];

}  // namespace

DwrTexture* RoomTextureGet(uint32_t n) {
  if (n >= ROOM_TEXTURE_OBJECTS) return nullptr;
  std::unique_ptr<DwrTexture[]>& block = g_blocks[n / ROOM_TEXTURE_BLOCK];
  if (!block) block = std::make_unique<DwrTexture[]>(ROOM_TEXTURE_BLOCK);
  return &block[n % ROOM_TEXTURE_BLOCK];
}

bool RoomTextureBlockMade(uint32_t n) { return n < ROOM_TEXTURE_OBJECTS && g_blocks[n / ROOM_TEXTURE_BLOCK]; }

// A range past the table is cut at its end; blocks never made hold nothing to release.
void RoomTexturesRelease(uint32_t first, uint32_t count) {
  if (first >= ROOM_TEXTURE_OBJECTS) return;
  // Compared by subtraction because first + count could wrap. From 65000 with count 1000 only 536
  // remain, so the end is 65536.
  const uint32_t end = count > ROOM_TEXTURE_OBJECTS - first ? ROOM_TEXTURE_OBJECTS : first + count;
  for (uint32_t n = first; n < end; ++n)
    if (const std::unique_ptr<DwrTexture[]>& block = g_blocks[n / ROOM_TEXTURE_BLOCK]) block[n % ROOM_TEXTURE_BLOCK].Release();
}
