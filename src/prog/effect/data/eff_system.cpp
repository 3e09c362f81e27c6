/*
 * Builds one EffWork per room load and steps the effects that depend on it. EffSystemInit fills
 * g_EffWork and leaves a pre-run request in g_prewarm; the next EffFrame updates areas, instances
 * and particles, uses up that request and ends with a room hook. The room hook and mode functions
 * test g_EffWork themselves, so between EffSoftReset and the next build they do nothing or answer
 * 0.
 */
#include "prog/effect/data/eff_system.h"

#include <algorithm>
#include <new>

#include "prog/effect/area/eff_area.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"

namespace {

MemOwnedBlock g_work;
int32_t g_prewarm = 0;

void RegisterCoreBank(uint32_t slot, int bank) {
  uint32_t length = 0;
  if (const uint8_t* block = CoreDataSlot(slot, &length)) EffDataRegister(block, length, bank, 0);
}

}  // namespace

int EffSystemInit() {
  EffParticleCallbackClear();
  // The textures of the last room's sets go with it: its work record (and so the sets' list) may
  // already have died with the room's memory area.
  EffTexturesReleaseAll();
  void* block = MemOwnedAlloc(&g_work, sizeof(EffWork), "EffWork", true);
  g_EffWork = block ? new (block) EffWork() : nullptr;
  EffParticleFrameSetup();
  if (!g_EffWork) return 0;
  EffWork& w = *g_EffWork;
  w.darkRoom = g_SystemWork->game.currentRoom == EFF_DARK_ROOM;
  // One bit per group, lowest bit first: n = 94 sets bit 6 of byte 11, so bytes 0 to 10 end as
  // 0xFF and byte 11 as 0x7F.
  for (uint32_t n = 0; n < EFF_GROUPS_RESERVED; ++n) w.groupMap[n / 8] = static_cast<uint8_t>(w.groupMap[n / 8] | 1u << (n % 8));
  w.areaGroupsEnabled = 0xFFFFFFFFu;
  w.dummy = EffParticleDummyGet();
  RegisterCoreBank(EFF_CORE_SLOT_BANK0, EFF_BANK_CORE);
  RegisterCoreBank(EFF_CORE_SLOT_BANK213, EFF_BANK_CORE2);
  EvtModelTableClear();
  g_prewarm = EFF_PREWARM_AFTER_BUILD;
  return 1;
}

void EffSoftReset() {
  g_EffWork = nullptr;
  EffParticleClearTypes();
  EffRegisterAll();
}

void EffFrame() {
  EffAreaUpdate();
  // Must come before the updates: the hook choice at the end of the frame then sees just the mode
  // bits set since this point.
  EffModeClear();
  EffUpdateAll();
  EffParticleUpdateAll();
  EffPrewarm();
  EffRoomHookRun();
}

void EffSetPrewarmFrames(int32_t frames) { g_prewarm = frames; }
int32_t EffPrewarmFramesGet() { return g_prewarm; }

uint32_t EffPrewarm() {
  uint32_t steps = 0;
  // The signed test comes first, so a negative count never reaches the unsigned cast. A count of
  // 5000 gives 1024 steps, and the zero below drops the rest instead of carrying it into the next
  // frame.
  while (g_prewarm > 0 && steps < std::min<uint32_t>(static_cast<uint32_t>(g_prewarm), EFF_PREWARM_MAX)) {
    EffUpdateAll();
    EffParticleUpdateAll();
    LightUpdate();
    ++steps;
  }
  g_prewarm = 0;
  return steps;
}

void EffRoomHookSet(int index, EffRoomHook modeHook, EffRoomHook normalHook) {
  if (!g_EffWork || index < 0 || index >= static_cast<int>(EFF_ROOM_HOOKS)) return;
  g_EffWork->modeHooks[index] = modeHook;
  g_EffWork->normalHooks[index] = normalHook;
}

void EffSetHook(EffPointHook hook, uint32_t slot) {
  if (slot < EFF_CALLBACKS) EffParticleCallbackSet(hook, static_cast<int>(slot));
}

void EffRoomHookRun() {
  if (!g_EffWork) return;
  const EffRoomHook hook = (g_EffWork->modeBits & EFF_MODE_HOOKS) ? g_EffWork->modeHooks[0] : g_EffWork->normalHooks[0];
  if (hook) hook();
}

void EffModeSet(uint8_t bits) {
  if (g_EffWork) g_EffWork->modeBits = static_cast<uint8_t>(g_EffWork->modeBits | bits);
}
uint8_t EffModeGet() { return g_EffWork ? g_EffWork->modeBits : 0; }
void EffModeClear() {
  if (g_EffWork) g_EffWork->modeBits = 0;
}
