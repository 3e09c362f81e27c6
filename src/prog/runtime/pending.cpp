// Least bodies of runtime services that are not built yet; each moves to its own module when it is.
#include "card.h"
#include "datactrl.h"
#include "draw_register.h"
#include "dvd.h"
#include "frame_draw.h"
#include "light.h"
#include "main.h"
#include "pad.h"
#include "prim_list.h"
#include "ps2scheduler.h"
#include "snapshot.h"
#include "startup.h"
#include "texture.h"
#include "title.h"

void MainViewSetup() {}
void ViewDefaultsSet() { FrameStepSet(2); }
void FilterTexturesSetup() {}
void ScreenFilterSetup() {}
void GameFrameDraw() {}
void AfterimageSelect() {}
void RenderTargetCompose() {}

void DrawRegisterInit() {}
void DrawRegisterReset() {}
void DrawClearColourSet(int) {}
void DrawPacketFlush() {}

void PrimListClear(int) {}
void PrimListRun(int) {}
void PrimListReset() {}

void DvdInit() {}
void DvdService() {}
void DvdStop() {}
void DvdWorkBufferSelect() {}

void DataCtrlUpdate() {}
void DataCtrlReset() {}

PadStatus g_PadStatus[4];
PadChannel g_PadChannels[4];

void PadInit() {
  for (PadChannel& c : g_PadChannels) c = {};
}

void PadRead() {
  for (int i = 0; i < 4; ++i) {
    g_PadChannels[i].previousButton = g_PadChannels[i].button;
    g_PadChannels[i].button = g_PadStatus[i].buttons;
  }
}

void PadFrameCountersReset() {}

void McLoadImage() {}
void McSequenceClear() {}
void CardServiceInit() {}
void CrcTableInit() {}
void CardPlaceholder() {}

void CardBootTask(uint32_t) {
  if (g_ResetKeepRecord) g_ResetKeepRecord->cardCheckDone = 1;
  TaskExit();
}

void LightDefaultInit() {}
void FrustumInit() {}
void TexVramReset() {}
void GameSnapshotCreate() {}
void TitleDispatch(uint8_t*) {}
