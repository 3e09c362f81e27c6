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

// Least bodies until the disc name tables and the lighting and colour state are built.
void DiscNameTableSetup() {}
void ColourStateBootReset() {}
void ColourStateBootDisplay() {
  SysDisplayModeQuery();
  SysDisplayFormatQuery();
}
void ColourStateBootChannels() {}
