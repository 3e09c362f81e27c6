// The program entry of the platform layer: one window, the platform services, the game run inside
// the handler for DwrException, then the teardown in a fixed order.
#pragma once

#include <string>

struct DwrGameEntry {
  void (*viewSetup)() = nullptr;  // once, before the game
  void (*gameMain)() = nullptr;   // leaves only through DwrException
  void (*teardown)() = nullptr;   // after the game has been left
};

// Returns the program's exit code.
int DwrProgramMain(const DwrGameEntry& game);

// Brings up the device and the timer thread; 1, or 0 at the first failure.
int DwrPlatformInit();
void DwrPlatformShutdown();

void DwrSetLanguage(int index);
// Posts WM_CLOSE to the game window, which then asks the quit question.
void DwrPostClose();

// The quit question and caption of a language index; empty for an index the table does not hold.
std::string DwrQuitQuestion(int index);
std::string DwrQuitCaption(int index);
