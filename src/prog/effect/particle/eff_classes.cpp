#include "prog/effect/particle/eff_classes.h"

#include "prog/effect/particle/eff_draw.h"

namespace {

// The types drawn by the shared billboard hook, and those with hooks of their own (11, 14 and 71 end
// in the shared hook). Type 63 is registered without a draw hook.
constexpr uint8_t kBillboardTypes[] = {0, 5, 6, 7, 13, 16, 19, 20, 21, 23, 26, 27, 64, 65, 66, 67, 68, 72, 73, 75, 79};
constexpr uint8_t kOwnHookTypes[] = {1, 2, 3, 4, 8, 9, 10, 11, 12, 14, 15, 17, 18, 22, 24, 25, 69, 70, 71, 74, 76, 77, 78};
constexpr uint8_t kEndInBillboard[] = {11, 14, 71};
constexpr uint8_t kNeverDrawn = 63;

EffParticleCallback g_callbacks[EFF_CALLBACKS] = {};

template <size_t N>
bool Listed(const uint8_t (&list)[N], uint32_t type) {
  for (uint8_t t : list)
    if (t == type) return true;
  return false;
}

}  // namespace

int EffPtPlain::Move() {
  if (!MoveBase()) return 0;
  if (!AnimateTexture()) {
    EffParticleKill(this);
    return 0;
  }
  return 1;
}

void EffDrawPending(void*) {}

bool EffTypeUsesBillboard(uint32_t type) { return Listed(kBillboardTypes, type); }

void EffRegisterAll() {
  for (uint8_t t : kBillboardTypes) EffParticleRegisterType(t, EffCreateParticle<EffPtPlain>, EffBillboardDraw);
  for (uint8_t t : kOwnHookTypes)
    EffParticleRegisterType(t, EffCreateParticle<EffPtPlain>, Listed(kEndInBillboard, t) ? EffBillboardDraw : EffDrawPending);
  EffParticleRegisterType(kNeverDrawn, EffCreateParticle<EffPtPlain>, nullptr);
}

void EffParticleCallbackClear() {
  for (EffParticleCallback& c : g_callbacks) c = nullptr;
}

void EffParticleCallbackSet(EffParticleCallback function, int index) {
  if (index >= 0 && index < static_cast<int>(EFF_CALLBACKS)) g_callbacks[index] = function;
}

void EffParticleCallbackCall(int index, const void* argument) {
  if (index >= 0 && index < static_cast<int>(EFF_CALLBACKS) && g_callbacks[index]) g_callbacks[index](argument);
}
