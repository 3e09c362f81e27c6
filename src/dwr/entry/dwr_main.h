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

// The string table; an id it does not hold loads as an empty string.
std::string DwrLoadString(int id);
// Loads the title, version, rights and the quit texts (the title is "zeph" until then).
void DwrLoadStrings();
const std::string& DwrWindowTitle();
// The quit question and caption of a language index; empty for an index the table does not hold.
std::string DwrQuitQuestion(int index);
std::string DwrQuitCaption(int index);

// The [SCREEN] section of the configuration file into DwrScreenConfig (sizes never below 800 by 600).
// `text`, when given, receives the file's bytes (empty when it cannot be read) for the other sections.
void DwrReadScreenConfig(const std::string& path, std::string* text = nullptr);

class DwrWindow;
void DwrRegisterWindowHandlers(DwrWindow& window);
