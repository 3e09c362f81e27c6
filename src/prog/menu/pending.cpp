// Least bodies of the messages, layouts and sub-screens, until they are built.
#include "prog/runtime/svc_menu.h"

void LayoutInit(int) {}
void LayoutReset() {}
void LayoutUpdate() {}
void LayoutDraw() {}
void IdTexInit() {}
void MesInit() {}
void MesClose(int) {}
void MesSetLanguage(uint8_t) {}
void MesWindowsDrawEarly() {}
void MesWindowsStep() {}
void MesWindowsDraw() {}
void ItemSetup() {}
void SubScreenShutdown() {}
void SubScreenDataRelease() {}
void MesWindowSetNumber(int, int, int, int) {}
