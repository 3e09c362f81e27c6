// The sub-screen open delay: a count of frames during which the pause buttons open neither the case
// nor the map screen. Scripts set it when an event ends and the sound loader raises it while it takes
// in a sound-set body; the sub-screens' per-frame check counts it down.
#include "prog/runtime/services/svc_menu.h"

namespace {

int32_t g_openDelay = 0;

}  // namespace

void SsSetOpenDelay(int frames) { g_openDelay = frames; }

void SsRaiseOpenDelay(int frames) {
  if (g_openDelay < frames) g_openDelay = frames;
}

int SsOpenDelay() { return g_openDelay; }
