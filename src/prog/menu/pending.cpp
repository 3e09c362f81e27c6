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
