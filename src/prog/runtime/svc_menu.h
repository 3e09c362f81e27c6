// What the runtime calls of the messages, layouts and sub-screens. Defined in prog/menu.
#pragma once

#include <cstdint>

void LayoutInit(int count);
void LayoutReset();
void LayoutUpdate();
void LayoutDraw();
void IdTexInit();
void MesInit();
void MesClose(int window);
void MesSetLanguage(uint8_t language);
void MesWindowsDrawEarly();
void MesWindowsStep();
void MesWindowsDraw();
void ItemSetup();
void SubScreenShutdown();
void SubScreenDataRelease();

// Puts a number into a message window for the message's number slot.
void MesWindowSetNumber(int value, int digits, int window, int slot);
