// What the three endings share (the main game's last room, the side story's and the second scenario's):
// the closing hold on the game, the ending movie on the game display, a results screen with its
// pages, the question whether to save, the count of completed games and the completion marks, and the
// save screen before the soft reset. Each step runs inside the ending's event task and traces itself.
#pragma once

#include <cstdint>
#include <initializer_list>

// The stop and game flags a closing sequence leaves clear (stop flags 15, 18 and 20; game flags 8 and
// 25): every other bit of both words is set.
enum : uint32_t {
  ROOM_ENDING_STOP_KEPT = 0x10000u | 0x2000u | 0x800u,
  ROOM_ENDING_GAME_KEPT = 0x800000u | 0x40u,
};
void RoomEndingHold();

// The movie played full screen on the game display (512 x 448) with the screen held black, waited out,
// then the wide display (640 x 448) set again under black. The main game's ending clears the screen to
// black around it and lets the fade go after; the side story's keeps the fade black and waits a frame.
enum RoomEndingMovieStyle : int { ROOM_ENDING_BLACK_CLEAR = 0, ROOM_ENDING_BLACK_HELD = 1 };
void RoomEndingMovie(const char* movie, RoomEndingMovieStyle style);

// A screen package of the current language ("SS/___/result.dat"), read whole with every listed slot
// present; null (size 0) when the file is missing or short (the reader's line names it) or lacks a
// slot (one line names the file and the slot): the screen it carries is then skipped.
uint8_t* RoomEndingPackage(const char* pattern, uint32_t* size, std::initializer_list<uint32_t> slots);
void RoomEndingPackageFree(uint8_t* pack);

// A results screen: opened over its package, stepped once a frame until it answers 1; what the room
// does once the press that ends it came (null: nothing).
struct RoomEndingScreen {
  void (*open)(const uint8_t* pack, uint32_t size);
  int (*step)();
  void (*pressed)() = nullptr;
};
// The screen faded in from black over 15 frames and stepped to its end, then a confirm, cancel or skip
// press awaited and the screen faded to black over 15 frames. Nothing without a package.
void RoomEndingResults(const RoomEndingScreen& screen, const uint8_t* pack, uint32_t size);
// A further page from a slot of the package (`pattern` names it when the slot is missing, and the page
// is skipped): opened, faded in (waited when asked), the message shown at the standard place with the
// results' window flags, stepped until it answers 1, the windows closed and faded to black.
struct RoomEndingPageOf {
  const char* pattern;
  uint32_t slot;
  int message;
  bool waitFadeIn;
};
void RoomEndingPage(const RoomEndingScreen& page, const uint8_t* pack, uint32_t size, const RoomEndingPageOf& of);

// Message 143 ("save the game?") asked at the standard place: the answer (1 yes).
int RoomEndingAsk();
// The count of completed games raised by one, at most 99.
void RoomEndingCount();
// A completion mark of the options: when `mark` is clear in the option bits, `extras` go into the
// progress bits; then the mark is set. Whether it was clear.
bool RoomEndingMark(uint32_t mark, uint32_t extras);

// The save screen (answered: only when asked for and answered 1; always: the chapter-end save screen),
// waited out so that the save is written, then the soft reset requested.
enum RoomEndingSave : int { ROOM_ENDING_SAVE_ANSWERED = 0, ROOM_ENDING_SAVE_ALWAYS = 1 };
void RoomEndingClose(RoomEndingSave save, int answer);
