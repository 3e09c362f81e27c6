// Least bodies of the items, sub-screens and option screen, until they are built.
#include "prog/runtime/services/svc_menu.h"

// The game state machine, the title, the game over and the bonus modes.
void SsCloseHook() {}
void SsOpenHook() {}

// The leg and arm solver of the motion code: no chains yet.
#include "prog/world/motion/mot_ik.h"
void MotIkSetup(ModelObject*, MotWork*) {}
void MotIkApply(ModelObject*, int) {}


// The scenario engine's event bank, answer cursor and window state, and the results screen.
void MesEventBankSet(const uint8_t*) {}
int MesWindowBusy(int) { return 0; }
void MesAnswerCursorSet(int) {}
bool ResultsScreenStart(const void*, uint32_t, int) { return false; }
void ResultsScreenSetFrame(int) {}
void ResultsScreenEnd() {}

// The three layout managers by number (the main one's set calls above stand for manager 0 until the
// layout manager is built) and the message windows' further calls.
#include "prog/menu/menu_services.h"
#include "prog/menu/seam/menu_layout.h"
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
void MesSetCursor(int, int) {}
uint8_t MesRunFlags(int) { return MES_FINISHED; }
void MesColourTableSet(int, const uint8_t[4]) {}
