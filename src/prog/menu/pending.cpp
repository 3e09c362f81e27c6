// Least bodies of the items, sub-screens and option screen, until they are built.
#include "prog/runtime/services/svc_menu.h"

void SubScreenShutdown() {}
void SubScreenDataRelease() {}

// The game state machine, the title, the game over and the bonus modes.
void SsSystemInit() {}
void SsCloseHook() {}
void SsOpenHook() {}
void SsFrameCheck() {}
void SsRoomSetup() {}
void SsCommonDataReload() {}
uint32_t SsWordGet() { return 0; }
void SsWordSet(uint32_t) {}


// The sub-screen request and the results screen.
int SsRequest(uint32_t, int) { return 0; }
bool ResultsScreenStart(const void*, uint32_t, int) { return false; }
void ResultsScreenSetFrame(int) {}
void ResultsScreenEnd() {}

// The sub-screens' other share.
#include <cstdio>

#include "prog/menu/menu_services.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_other_screens.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/states/ps2scheduler.h"
void SsVisitEnd(uint32_t) { TaskExit(); }
void SsWeaponFileName(char* buffer, uint32_t size, int weaponNumber) {
  std::snprintf(buffer, size, "SS/cmn/ss_wep%02d.dat", weaponNumber);
}
void SsFiguresBuild(int, int) {}
int SsCountAnchor(int) { return 0; }
namespace {
uint32_t g_lastCall = 24;  // none
}  // namespace
uint32_t SsCommLastCall() { return g_lastCall; }
void SsCommMarkHeard(int call) { g_lastCall = static_cast<uint32_t>(call); }
void SsCommCall(int call, int, float, float, float, float) { SsCommMarkHeard(call); }
int SsPendingLoader::Run(SsContext* context) { return SsNodeGoTo(this, 0, context); }
int SsPendingScreen::Run(SsContext* context) {
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
  if (trg & (PADW_MENU_CLOSE | PADW_CANCEL)) SsNodeGoTo(this, closeLink_, context);
  return 0;
}
// The knife item carried: not known to the inventory yet.
bool ItemKnifeCarried() { return false; }
