// On-screen debug text: the arguments are taken and nothing is drawn.
#include "prog/runtime/services/svc_effect.h"

void SysDbgPrint(int, int, int, int, const char*, ...) {}
