// The sub-screen open delay: a count of frames during which the pause buttons open neither the case
// nor the map screen, a field of the sub-screen context. Scripts set it when an event ends and the
// sound loader raises it while it takes in a sound-set body; the sub-screens' per-frame check counts
// it down.
#include "prog/menu/subscreen/ss_open_delay.h"

#include "prog/menu/subscreen/ss_context.h"

void SsSetOpenDelay(int frames) { g_SsContext.openDelay = frames; }

void SsRaiseOpenDelay(int frames) {
  if (g_SsContext.openDelay < frames) g_SsContext.openDelay = frames;
}

int SsOpenDelay() { return g_SsContext.openDelay; }
