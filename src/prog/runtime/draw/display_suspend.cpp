/*
 * Changes one bit of the system flags in place; the other bits keep their values.
 */
#include "prog/runtime/draw/display_suspend.h"

#include "prog/runtime/memory/work.h"

void SysSetDisplaySuspend(int on) {
  if (on)
    g_SystemWork->sysFlags |= SYS_FLAG_DISPLAY_SUSPENDED;
  else
    g_SystemWork->sysFlags &= ~SYS_FLAG_DISPLAY_SUSPENDED;
}
