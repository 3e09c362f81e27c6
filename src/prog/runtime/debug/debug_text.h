// The on-screen debug text of the developer screens (the host file list, the message log, the start
// points): it takes its arguments and draws nothing.
#pragma once

void SysDbgPrint(int x, int y, int colour, int attribute, const char* format, ...);
void SysDbgPrintEx(int a, int b, int c, int x, int y, int colour, int attribute, const char* format, ...);
