// The on-screen debug text of the effect code (declared in svc_effect.h): it takes its arguments and
// draws nothing.
#include "prog/runtime/services/svc_effect.h"

void SysDbgPrint(int, int, int, int, const char*, ...) {}
void SysDbgPrintEx(int, int, int, int, int, int, int, const char*, ...) {}
