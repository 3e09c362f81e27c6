// The texture-id table as the game's other code reaches it: the wrappers and the lookups.
#include "prog/render/idtex/idtex_service.h"

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/render/idtex/idtex.h"

void IdTexInit() { g_IdTex.Init("IdTex", IDTEX_CAPACITY); }

void IdTexReset() { g_IdTex.Reset(); }

// The texture page cache is the table's two page arrays (the pictures and their alpha copies, 256 x
// 256 each): its release is theirs.
void TexPageCacheRelease() { IdTexReleaseAll(); }

int TextureLoadArgb(int id, const char* path) {
  return IdTexLoadArgb(path, static_cast<uint32_t>(id), 0) ? 1 : 0;  // a negative id is past the table
}

void IdTexRelease(int tag) { g_IdTex.ReleaseTag(static_cast<uint32_t>(tag)); }

// The room texture objects are the table's pictures; the sets still registered (the HUD's, the
// fonts') keep theirs, which were converted once at registration.
static_assert(ROOM_TEXTURE_OBJECTS == IDTEX_SETS * IDTEX_SET_PICTURES);
void RoomTexturesRelease(uint32_t first, uint32_t count) { g_IdTex.ReleaseUnheld(first, count); }

int IdTexLoadPack(const void* block, uint32_t length, int tag) {
  return g_IdTex.LoadPack11(static_cast<const uint8_t*>(block), length, static_cast<uint32_t>(tag)) ? 1 : 0;
}

void IdTexLoadPack(const void* block, int tag) {
  // A block without its length cannot be checked, so it is not registered.
  if (block) SysLogPrint("IdTexLoadPack: the block of tag %d comes without its length; not registered\n", tag);
}

// ---- Lookups (idtex_service.h) ------------------------------------------------------------------

DwrTexture* IdTexGetTexture(uint32_t set, uint32_t picture) { return g_IdTex.GetTexture(set, picture); }

bool IdTexGetAnim(uint32_t set, IdTexAnim* out) {
  void* record = nullptr;
  uint32_t length = 0;
  if (!g_IdTex.GetAux(set, &record, &length)) return false;
  if (out) *out = IdTexAnim{static_cast<const uint8_t*>(record), length};
  return true;
}

uint32_t IdTexAnimFrames(uint32_t set) {
  IdTexAnim anim;
  if (!IdTexGetAnim(set, &anim) || !anim.record || anim.length < IDTEX_ANIM_FRAMES_AT + 2) return 0;
  return DwrLoadLE16(anim.record + IDTEX_ANIM_FRAMES_AT);
}

const IdTexSet* IdTexGetSet(uint32_t set) { return g_IdTex.GetSet(set); }

bool IdTexGetPicture(uint32_t set, uint32_t picture, uint8_t** out) {
  uint8_t** entry = nullptr;
  if (!g_IdTex.GetEntry(set, picture, &entry)) return false;
  if (out) *out = *entry;
  return true;
}
