// What the runtime calls of the effects, lights and screen filters. Defined in prog/effect.
#pragma once

#include <cstdint>

void FadeReset();
void FadeUpdate(int pass);
void PostProcessFrame();
void LightManagerReset();
void EffectWorkReset();
void EffectTableReset();
void EffectCountersReset();
void FilterPipelineInit();
void EffectModelTexturesRelease();
void ScreenFilterSetRelease();
void SysSetDisplaySuspend(int on);
void GamePlayTimeUpdate();

// Starts a fade of slot 0 to 3 between two colours (R, G, B, A bytes, A in the top byte); the float is
// not read. Mode bit 0x80000000 switches the slot off when it ends.
void FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode);
