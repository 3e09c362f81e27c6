// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/svc_effect.h"

#include "prog/runtime/work.h"

void FadeReset() {}
void FadeUpdate(int) {}
void PostProcessFrame() {}
void LightManagerReset() {}
void EffectWorkReset() {}
void EffectTableReset() {}
void EffectCountersReset() {}
void FilterPipelineInit() {}
void EffectModelTexturesRelease() {}
void ScreenFilterSetRelease() {}

void SysSetDisplaySuspend(int on) {
  if (on)
    g_SystemWork->sysFlags |= 0x40000u;
  else
    g_SystemWork->sysFlags &= ~0x40000u;
}
void FadeSet(int, uint32_t, uint32_t, int, float, uint32_t) {}
