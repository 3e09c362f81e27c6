// The texture-id table as the game's other code reaches it (declared in the runtime's svc_menu.h).
#include "console/sys_assert.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/services/svc_menu.h"

void IdTexInit() { g_IdTex.Init("IdTex", IDTEX_CAPACITY); }

void IdTexReset() { g_IdTex.Reset(); }

void IdTexRelease(int tag) { g_IdTex.ReleaseTag(static_cast<uint32_t>(tag)); }

int IdTexLoadPack(const void* block, uint32_t length, int tag) {
  return g_IdTex.LoadPack11(static_cast<const uint8_t*>(block), length, static_cast<uint32_t>(tag)) ? 1 : 0;
}

void IdTexLoadPack(const void* block, int tag) {
  // A block without its length cannot be checked, so it is not registered.
  if (block) SysLogPrint("IdTexLoadPack: the block of tag %d comes without its length; not registered\n", tag);
}
