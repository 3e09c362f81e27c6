/*
 * Plays queued weapon changes one after another as a small state machine on the shared
 * g_SsWeaponSwap, one state step per call. SsWeaponSwapPost fills a slot and the idle state takes
 * it, both flipping their own index so slots are read in the order they were filled. From there
 * control runs through fade-out, data read, model rebuild and fade-in, then back to idle.
 */
#include "prog/menu/subscreen/ss_weapon_swap.h"

#include "prog/menu/item/item_param.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/states/ps2scheduler.h"

SsWeaponSwap g_SsWeaponSwap;

namespace {

constexpr int kSoundCategoryWeapon = 2;
constexpr uint8_t kSecondCharacter = 1;

void FiguresFade(float value, bool hide) {
  for (ScreenModel* m : g_SsFigures.model) {
    if (!m) continue;
    m->factors[SS_MODEL_FADE] = value;
    if (hide) m->flags &= ~UNIT_DATA_BOUND;
  }
}

}  // namespace

void SsWeaponSwapReset() { g_SsWeaponSwap = SsWeaponSwap{}; }

void SsWeaponSwapPost(uint16_t weapon, uint16_t value) {
  if (g_SystemWork->game.playerKind == kSecondCharacter) return;
  SsWeaponSwap& s = g_SsWeaponSwap;
  SsSwapSlot& slot = s.slots[s.nextFill];
  slot.pending = 1;
  slot.weapon = weapon;
  slot.value = value;
  // XOR with 1 alternates between 0 and 1; nextRead flips the same way, so the two stay in step as
  // long as both start at 0.
  s.nextFill ^= 1;
}

bool SsWeaponSwapPending() { return g_SsWeaponSwap.slots[0].pending || g_SsWeaponSwap.slots[1].pending; }

void SsWeaponSwapStep() {
  SsWeaponSwap& s = g_SsWeaponSwap;
  SsContext& c = g_SsContext;
  switch (s.state) {
    case SS_SWAP_IDLE:
      if (!s.slots[s.nextRead].pending) return;
      s.current = &s.slots[s.nextRead];
      s.nextRead ^= 1;
      s.counter = SS_SWAP_OUT_FRAMES;
      s.state = SS_SWAP_FADE_OUT;
      return;
    case SS_SWAP_FADE_OUT:
      --s.counter;
      // With 8 frames the factor runs 7/8, 6/8 and so on down to 0, and only that last step clears
      // UNIT_DATA_BOUND on the models.
      FiguresFade(static_cast<float>(s.counter) / static_cast<float>(SS_SWAP_OUT_FRAMES), s.counter <= 0);
      if (s.counter <= 0) s.state = SS_SWAP_STOP_SOUNDS;
      return;
    case SS_SWAP_STOP_SOUNDS:
      MenuHostGet().SoundStopCategory(kSoundCategoryWeapon);
      s.state = SS_SWAP_REQUEST;
      return;
    case SS_SWAP_REQUEST: {
      if (!c.weaponData) {
        s.state = SS_SWAP_REBUILD;
        return;
      }
      char name[SS_PATH_SIZE] = {};
      SsWeaponDataName(name, sizeof name, WeaponGetNumber(s.current->weapon));
      if (!name[0]) {
        s.state = SS_SWAP_REBUILD;
        return;
      }
      s.request = DvdReadName(name, c.weaponData, c.weaponDataCapacity, 0, 0, 0, 0);
      // A request number of zero or less leaves the state unchanged, so the read is tried again on
      // the next step.
      if (s.request > 0) s.state = SS_SWAP_WAIT;
      return;
    }
    case SS_SWAP_WAIT:
      if (DvdPoll(s.request, nullptr, nullptr, nullptr) != DVD_PENDING) s.state = SS_SWAP_REBUILD;
      return;
    case SS_SWAP_REBUILD:
      SsCharacterModelSetup();
      FiguresFade(0.0f, false);
      SsCharacterModelsUpdate();
      // Pending drops here, before the fade-in, so SsWeaponSwapPending can be false while the
      // figures are still fading in.
      s.current->pending = 0;
      s.counter = 0;
      s.state = SS_SWAP_FADE_IN;
      return;
    case SS_SWAP_FADE_IN:
      ++s.counter;
      FiguresFade(static_cast<float>(s.counter) / static_cast<float>(SS_SWAP_IN_FRAMES), false);
      if (s.counter >= SS_SWAP_IN_FRAMES) s.state = SS_SWAP_IDLE;
      return;
    default:
      s.state = SS_SWAP_IDLE;
      return;
  }
}

void SsWeaponSwapTask(uint32_t) {
  for (;;) {
    SsWeaponSwapStep();
    TaskSleep(1);
  }
}
