// Least bodies of the messages, layouts and sub-screens, until they are built.
#include "prog/runtime/services/svc_menu.h"

void LayoutInit(int) {}
void LayoutReset() {}
void LayoutUpdate() {}
void LayoutDraw() {}
void MesInit() {}
void MesClose(int) {}
void MesSetLanguage(uint8_t) {}
void MesWindowsDrawEarly() {}
void MesWindowsStep() {}
void MesWindowsDraw() {}
void SubScreenShutdown() {}
void SubScreenDataRelease() {}
void MesWindowSetNumber(int, int, int, int) {}

// The game state machine, the title, the game over and the bonus modes.
void MesReload() {}
void MesReset() {}
void MesTextStyleSet(int) {}
void MesWindowOpen(int, int, int, uint32_t, int, int, int) {}
uint8_t MesAnswerGet() { return 1; }
void MesAnswerSetPending() {}
uint8_t MesFontHeight(int) { return 0; }
void SsSystemInit() {}
void SsCloseHook() {}
void SsOpenHook() {}
void SsFrameCheck() {}
void SsRoomSetup() {}
void SsCommonDataReload() {}
uint32_t SsWordGet() { return 0; }
void SsWordSet(uint32_t) {}
void LayoutLoad(const void*, int, int, int, int, int) {}
void LayoutUnload(int, int) {}
void LayoutFlagSet(int, int, uint32_t, int) {}
void LayoutFrameSet(int, int, int) {}
void LayoutAnimReset(int, int) {}
void LayoutAnimStart(int, int, int) {}
void LayoutSetTime(int, int) {}
void LayoutViewerFlagSet(int) {}
void LayoutElementShow(int, int, int) {}
void LayoutElementPosSet(int, int, float, float) {}

// The leg and arm solver of the motion code: no chains yet.
#include "prog/world/motion/mot_ik.h"
void MotIkSetup(ModelObject*, MotWork*) {}
void MotIkApply(ModelObject*, int) {}

// The scenario engine.
void MesLoadStageFont() {}

// The layout elements and message windows the camera's first-person overlays drive: nothing loaded.
#include "prog/world/world_services.h"
LayoutPlace LayoutElementPlaceGet(int, int) { return LayoutPlace{}; }
void LayoutElementPlaceSet(int, int, const LayoutPlace&) {}
void LayoutElementStyleSet(int, int, int) {}
void LayoutElementRotationSet(int, int, float, float, float) {}
void LayoutElementTrackDrop(int, int, int) {}
void LayoutElementScrollSet(int, int, float, float) {}
void LayoutElementScaleSet(int, int, float, float) {}
void LayoutElementSizeGet(int, int, float* width, float* height) {
  if (width) *width = 0.0f;
  if (height) *height = 0.0f;
}
void LayoutElementSizeSet(int, int, float, float) {}
float LayoutElementReference(int, int) { return 0.0f; }
uint8_t LayoutElementAlpha(int, int) { return 0; }
uint16_t LayoutElementTrackFrame(int, int, int) { return 0; }
void LayoutElementTrackFrameSet(int, int, int, uint16_t) {}
void MesSetStyle(int, int) {}
void MesSetCharSize(int, int, int) {}
int8_t MesGlyphHeight(int) { return 0; }
void MesColourGet(uint8_t rgba[4]) { rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0; }
void MesColourSet(const uint8_t*) {}
bool LayoutIsLoaded(int) { return false; }
bool LayoutElementShown(int, int) { return false; }
void LayoutElementTracksSet(int, int, uint8_t) {}
uint8_t LayoutElementTracks(int, int) { return 0; }
int LayoutElementEndTime(int, int) { return 0; }
void LayoutElementImageFrameSet(int, int, int) {}
void LayoutElementColoursGet(int, int, uint8_t colours[2][4]) {
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) colours[i][j] = 0;
}
void LayoutElementColoursSet(int, int, const uint8_t[2][4]) {}
int LayoutElementPatternGet(int, int) { return 0; }
void LayoutElementPatternSet(int, int, int) {}
void LayoutAttachChild(int, int, int, int) {}

// The three layout managers by number (the main one's set calls above stand for manager 0 until the
// layout manager is built), the message windows' further calls, and the sub-screens' other share.
#include <cstdio>

#include "prog/menu/menu_services.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_other_screens.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/states/ps2scheduler.h"
void LayoutMgrReset(int) {}
int LayoutMgrLoad(int, const void*, uint32_t, int, int, int, int) { return 0; }
void LayoutMgrUnload(int, int, int) {}
bool LayoutMgrIsLoaded(int, int) { return false; }
void LayoutMgrSetHidden(int, int, int) {}
void LayoutMgrShow(int, int, int, int) {}
bool LayoutMgrShown(int, int, int) { return false; }
void LayoutMgrSetFrame(int, int, int, int) {}
int LayoutMgrFrame(int, int, int) { return 0; }
int LayoutMgrEndTime(int, int, int) { return 0; }
uint8_t LayoutMgrEnded(int, int, int) { return 0xF; }
void LayoutMgrSetTracks(int, int, int, uint8_t) {}
uint8_t LayoutMgrTracks(int, int, int) { return 0; }
void LayoutMgrSetReverse(int, int, int, uint8_t) {}
void LayoutMgrSetActive(int, int, int, int) {}
void LayoutMgrGetPosition(int, int, int, float* x, float* y) {
  if (x) *x = 0.0f;
  if (y) *y = 0.0f;
}
void LayoutMgrSetPosition(int, int, int, float, float) {}
void LayoutMgrGetSize(int, int, int, float* width, float* height) {
  if (width) *width = 0.0f;
  if (height) *height = 0.0f;
}
void LayoutMgrSetSize(int, int, int, float, float) {}
void LayoutMgrGetColour(int, int, int, uint8_t rgba[4]) { rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0; }
void LayoutMgrSetColour(int, int, int, const uint8_t[4]) {}
void LayoutMgrSetPicture(int, int, int, int) {}
void LayoutMgrSetRotation(int, int, int, float) {}
void LayoutMgrAttach(int, int, int, int, int) {}
void LayoutMgrUpdate(int) {}
void LayoutMgrDraw(int) {}
void MesResume(int) {}
void MesSetCursor(int, int) {}
uint8_t MesRunFlags(int) { return MES_FINISHED; }
void MesBankSet(int, const void*, uint32_t) {}
int MesBankCount(int) { return 0; }
void MesLangReplace(int, int) {}
void MesColourTableSet(int, const uint8_t[4]) {}
void SsVisitEnd(uint32_t) { TaskExit(); }
void SsWeaponFileName(char* buffer, uint32_t size, int weaponNumber) {
  std::snprintf(buffer, size, "SS/cmn/ss_wep%02d.dat", weaponNumber);
}
void SsFiguresBuild(int, int) {}
int SsCountAnchor(int) { return 0; }
uint32_t SsCommLastCall() { return 24; }
int SsPendingLoader::Run(SsContext* context) { return SsNodeGoTo(this, 0, context); }
int SsPendingScreen::Run(SsContext* context) {
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
  if (trg & (PADW_MENU_CLOSE | PADW_CANCEL)) SsNodeGoTo(this, closeLink_, context);
  return 0;
}
