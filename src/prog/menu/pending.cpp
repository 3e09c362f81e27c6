// Least bodies of the items, sub-screens and option screen, until they are built.
#include "prog/runtime/services/svc_menu.h"

void ItemSetup() {}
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
void ItemInitNewGame() {}
uint32_t ItemSaveSize() { return 4612; }
void ItemSave(void*) {}
void ItemLoad(const void*) {}
void ItemResetOwner() {}
void ItemRearmKept() {}
void OptionScreenOpen(int) {}
int OptionScreenUpdate() { return 1; }
void OptionScreenClose() {}
int OptionScreenOpenCheck() { return 1; }
int ItemClassGet(int) { return 0; }
int WeaponLevelGet(int, int) { return 1; }
int WeaponCompanionItem(int) { return -1; }

// The leg and arm solver of the motion code: no chains yet.
#include "prog/world/motion/mot_ik.h"
void MotIkSetup(ModelObject*, MotWork*) {}
void MotIkApply(ModelObject*, int) {}

// The case grid is not built: nobody carries anything.
int ItemCountOf(int, int) { return 0; }

// The scenario engine's event bank, answer cursor and window state; the items and the case (nothing is
// added to the case but what is taken at once), the sub-screens and the results screen.
void MesEventBankSet(const uint8_t*) {}
int MesWindowBusy(int) { return 0; }
void MesAnswerCursorSet(int) {}
bool ItemGetParam(int, int* defaultCount, int* stackLimit) {
  *defaultCount = *stackLimit = 1;
  return true;
}
int ItemAdd(int, int) { return 1; }
int CaseAutoPlace(int, int, int) { return 0; }
void ItemUse(int, int) {}
void ItemUseBitSet(uint32_t) {}
void ItemUseBitsClear() {}
int SsRequest(uint32_t, int) { return 0; }
bool ResultsScreenStart(const void*, uint32_t, int) { return false; }
void ResultsScreenSetFrame(int) {}
void ResultsScreenEnd() {}
