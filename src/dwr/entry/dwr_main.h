// The program entry of the platform layer: one window, the platform services, the game run inside
// the handler for DwrException, then the teardown in a fixed order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DwrGameEntry {
  void (*viewSetup)() = nullptr;  // once, before the game
  void (*gameMain)() = nullptr;   // leaves only through DwrException
  void (*teardown)() = nullptr;   // after the game has been left
};

// Returns the program's exit code: the last WM_QUIT's value (0), 128 + the signal's number when
// SIGINT, SIGTERM or SIGHUP ended the game, 1 when the start failed (an invalid setting, a pad script
// that cannot be used, a base folder that is not one, no window, no platform services). With
// GAME_PAD_SCRIPT set its script drives the pad for the whole run (dwr_pad_script.h).
int DwrProgramMain(const DwrGameEntry& game);

// GAME_QUIT_AFTER_FRAMES: unset or empty gives 0 (never); otherwise a whole number of frames from 1
// up. False, with a message naming the setting, for any other text.
bool DwrParseQuitAfter(const char* text, uint32_t& frames, std::string& error);
// GAME_PAD_SCRIPT: unset or empty leaves the script empty (the run is not scripted); otherwise the
// file's steps. False, with one line naming the setting, the file and the fault, when the file
// cannot be read or has a bad line.
class DwrPadScript;
bool DwrLoadPadScriptSetting(const char* path, DwrPadScript& script, std::string& error);
// Fits DwrScreenConfig's size to the largest client size the host allows, never below 800 by 600.
// False when it did not fit, with a message naming the configuration file and its [SCREEN] values.
bool DwrFitScreenSize(int largestX, int largestY, std::string& message);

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
// Answers one line for each value that cannot be used as it stands (a value that is not a whole
// number, a size below its least), naming the file, the section, the key, the value and what is used
// instead.
std::vector<std::string> DwrReadScreenConfig(const std::string& path, std::string* text = nullptr);

class DwrWindow;
void DwrRegisterWindowHandlers(DwrWindow& window);
void DwrUnregisterWindowHandlers(DwrWindow& window);
