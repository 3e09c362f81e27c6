#include "prog/render/frame/render_frame.h"

#include "prog/runtime/memory/work.h"

RenderFrameState g_RenderFrame;
uint16_t g_RenderDisplaySize[2] = {640, 448};

void RenderFrameCountersReset() {
  g_RenderFrame.modeSets = 0;
  g_RenderFrame.passStarted = 0;
}

void RenderDrawSuppressClear() { g_RenderFrame.drawSuppress = 0; }

// While the room is built the screen pass of this frame is marked for the frame requests.
void RenderFrameSetup() {
  g_RenderFrame.passStarted = 1;
  SystemWork& sw = *g_SystemWork;
  if (sw.sysFlags & SYS_FLAG_ROOM_BUILT) sw.game.status4 |= STATUS4_SCREEN_PASS;
}
