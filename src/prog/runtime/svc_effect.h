// What the runtime calls of the effects, lights and screen filters. Defined in prog/effect.
#pragma once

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
