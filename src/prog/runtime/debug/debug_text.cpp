/*
 * The debug print calls accept their arguments and draw nothing.
 */
#include "prog/runtime/debug/debug_text.h"

void SysDbgPrint(int, int, int, int, const char*, ...) {}
void SysDbgPrintEx(int, int, int, int, int, int, int, const char*, ...) {}
