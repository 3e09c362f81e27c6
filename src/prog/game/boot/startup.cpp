#include "prog/game/boot/startup.h"

#include <cstdlib>

#include "console/lib_eekernel.h"
#include "console/libgraph.h"
#include "console/libsif.h"
#include "prog/runtime/card/card.h"

void SysStartupChain() {
  sceSifInitRpc(0);
  SysKernelSetup();
  while (SysIopSyncStatus() != 1) {
  }
  SysIopModeSet(2);
  if (sceSifInitIopHeap() != 0) std::exit(-1);
  DiscNameTableSetup();
  ColourStateBootReset();
  ColourStateBootDisplay();
  ColourStateBootChannels();
  McLoadImage();
  McSequenceClear();
}

// The console start-up steps that have nothing to do here: the disc name tables are constant data, and
// the graphics start-up steps before the colour state are inert (the display queries answer at once).
void DiscNameTableSetup() {}
void ColourStateBootReset() {}
void ColourStateBootDisplay() {
  SysDisplayModeQuery();
  SysDisplayFormatQuery();
}
void ColourStateBootChannels() {}
