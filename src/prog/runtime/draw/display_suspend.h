// The display's suspension: the system flag a movie, a sub-screen or the boot raises while the
// screen is being rebuilt.
#pragma once

// Sets (on nonzero) or clears SYS_FLAG_DISPLAY_SUSPENDED.
void SysSetDisplaySuspend(int on);
