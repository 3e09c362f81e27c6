// The message system: sixteen message windows that type messages of the banks (mes_bank.h) over the
// frames in a 512 x 448 screen space, wait for buttons and choices where the codes say so, and report a
// finished flag and a choice result that their callers poll. Windows 0 to 2 keep their typed glyphs in
// output buffers and redraw them every frame (buffered windows); the others draw each glyph as it is
// typed, their owners opening them again every frame (immediate windows). Window 15 is the system
// window: while it is open it steps and draws alone.
//
// Codes of 128 and above are glyphs (index = code - 128, 128 the space); 0 to 18 steer the text (the
// window's interpreter, mes_step.cpp), 19 to 23 do nothing, and 24 to 127 end the text.
#pragma once

#include <cstdint>

#include "prog/menu/font/font.h"
#include "prog/menu/mes/mes_bank.h"

enum : int { MES_WINDOW_COUNT = 16, MES_SYSTEM_WINDOW = 15, MES_BUFFERED_WINDOWS = 3 };
enum : uint32_t {
  MES_BUFFER_GLYPHS = 512,  // 8,192 bytes of glyph records
  MES_LINES = 16,
  MES_CHOICES = 8,
  MES_SUB_MESSAGES = 3,
  MES_PATCH_CODES = 1024,   // a patched message's private copy
  MES_SCREEN_WIDTH = 512,
};

// Live flags and run flags.
enum : uint32_t { MES_LIVE_OPEN = 0x1, MES_LIVE_REFRESHED = 0x2 };
enum : uint32_t { MES_RUN_RUNNING = 0x1, MES_RUN_FINISHED = 0x2, MES_RUN_MEASURING = 0x8 };

// Open flags.
enum : uint32_t {
  MES_OPEN_BANK_MASK = 0x1F,          // the lowest set bit of 0x1 to 0x10 names the bank
  MES_OPEN_KEEP_FLAGS = 0x10,         // the game flags and the pad are left alone
  MES_OPEN_PRIORITY = 0x20,           // drawn with the window's priority, else 0
  MES_OPEN_NO_DELAY = 0x40,
  MES_OPEN_IMMEDIATE = 0x80,
  MES_OPEN_SOUND_A = 0x100,
  MES_OPEN_SOUND_B = 0x200,
  MES_OPEN_SOUND_C = 0x400,
  MES_OPEN_ONE_LINE_DOWN = 0x1000,
  MES_OPEN_SOUND_D = 0x2000,
  MES_OPEN_CHOICE_SOUNDS = 0x2700,
  MES_OPEN_CENTRE_BLOCK = 0x10000,
  MES_OPEN_KEEP_X = 0x20000,
  MES_OPEN_RIGHT = 0x40000,
  MES_OPEN_CENTRE_LINES = 0x80000,
  MES_OPEN_CANCEL = 0x100000,
  MES_OPEN_CANCEL_LAST = 0x200000,
  MES_OPEN_CURSOR_LAST = 0x400000,
  MES_OPEN_SECOND_PAIR = 0x800000,
  MES_OPEN_STAY = 0x1000000,
  MES_OPEN_NO_WAIT = 0x2000000,
  MES_OPEN_WIDE_NUMBERS = 0x10000000,
  MES_OPEN_SWAP_SUBS = 0x20000000,
};

// Font kinds of MesOpen: records 0 to 3, or 4 by the open flags.
enum : int { MES_FONT_BY_FLAGS = 4 };
enum : uint8_t { MES_RESULT_NONE = 0, MES_RESULT_CANCELLED = 255 };

struct MesNumberSlot {
  uint32_t value = 0, divisor = 0, initialValue = 0, initialDivisor = 0;
};

struct MesWindow {
  uint32_t savedGameFlags = 0;
  uint32_t liveFlags = 0;
  uint8_t endState = 0;
  uint8_t spare[3] = {};
  uint32_t runFlags = 0;
  float scaleX = 1.0f, scaleY = 1.0f;
  uint8_t charWidth = 0, charHeight = 0;
  uint16_t itemMessage = 0;
  uint16_t bucket = 15, priority = 2;
  int font = FONT_COMMON;  // a record of g_FontRecords
  int16_t penX = 0, penY = 0;
  int16_t originX = 0;  // the x of the open, which right-aligned lines at a given x start from
  int16_t lineStartX[MES_LINES] = {};
  int16_t startY = 0;
  int16_t lineWidths[MES_LINES] = {};
  int16_t widest = 0;
  uint16_t choiceDelay = 0;
  uint8_t choiceEntered = 0;
  uint8_t alpha = 255;
  int8_t line = 0;
  int16_t numberWidth = 0;
  int16_t lineSpacing = 0, letterSpacing = 0;
  uint32_t colour = 0;  // 0xRRGGBBAA
  uint32_t openFlags = 0;
  int16_t speed = 1, typingCounter = 0, savedSpeed = 0, skip = 0;
  uint16_t pauseCounter = 0;
  uint16_t subMessages[MES_SUB_MESSAGES] = {0xFFFF, 0xFFFF, 0xFFFF};
  int8_t subRead = 0;
  MesCursor code, messageStart;
  MesCursor returnCode;
  int returnFont = FONT_COMMON;
  MesNumberSlot numbers[2];
  MesGlyph* buffer = nullptr;  // MES_BUFFER_GLYPHS records, or null
  MesGlyph* cursor = nullptr;
  MesGlyph* choiceMarkers[MES_CHOICES] = {};
  int8_t choiceCount = 0;
  uint8_t choiceResult = 0;
  int8_t choiceCursor = 0;
  uint8_t promptBlink = 0;
  uint8_t code18 = 255;
  int8_t numberSlot = 0;
  uint16_t patch[MES_PATCH_CODES] = {};  // the private copy MesLangBlank and MesLangReplace write
};

struct MesSystem {
  MesWindow windows[MES_WINDOW_COUNT];
  uint32_t flags = 0;  // MES_EVENT_FONT
  int current = 0;     // the window last opened
  uint8_t* stageFontBlock = nullptr;
};
enum : uint32_t { MES_EVENT_FONT = 0x1 };
extern MesSystem g_MesSystem;
// The last text style applied (screens read it).
extern int g_MesLastStyle;

// The window, or null for numbers of 16 and more.
MesWindow* MesWindowGet(int window);

// Boot, game start, room load, language, stage and event fonts.
void MesInit();
// The system, room, screen and item banks from the core package's messages (the boot sets them as
// soon as the package is read, so the card check's questions have their text).
void MesCoreBanksSet();
void MesReload();
void MesReset();
void MesSetLanguage(uint8_t language);
void MesStageFontAlloc();
void MesLoadStageFont();
void MesLoadEventFont(int n);

// Opens message `number` of the bank the flags name in the window (Algorithms of the interpreter).
void MesOpen(uint16_t number, int16_t x, int16_t y, uint32_t flags, int window, uint8_t colour, int fontKind);
void MesClose(int window);
void MesResume(int window);
// A question's cursor on item n (from 0): set after the open, before the choice is reached; an item
// past the choice's last starts it on the last.
void MesSetCursor(int window, int item);
// The run flags as callers test them (MES_RUN_RUNNING, MES_RUN_FINISHED): a window that is not open
// has nothing left to type and answers finished, so a wait for its end ends (windows of 16 and more
// too).
uint8_t MesRunFlags(int window);
void MesSetStyle(int window, int style);
void MesSetCharSize(int window, int width, int height);
// The number for slot 0 or 1 of the window's code 10: the divisor 10^(digits - 1) (digits 0: the
// value's own; more than 10 count as 10); a slot above 1 is ignored (0).
uint32_t MesSetNumber(int window, uint32_t value, uint16_t digits, int slot);

// The frame's passes: the buffered windows, their drawing, then (after the frame draw) the immediate
// windows; and every open window at once for screens with a loop of their own.
void MesStepBuffered();
void MesDrawAll();
void MesStepImmediate();
void MesStepAll();

// The interpreter (mes_step.cpp): one frame of a window, and the emission of one glyph.
void MesStep(MesWindow* w);
void MesGlyphEmit(MesWindow* w, uint16_t glyph, int font);

// Language patches of the current window's message, written into its private copy.
void MesLangBlank();
void MesLangReplace(int type, int kind);

// Style tables: character width, height, letter spacing, line spacing.
struct MesStyle {
  uint8_t width, height;
  int16_t letterSpacing, lineSpacing;
};
const MesStyle& MesStyleOf(int style);  // style 0 to 8 (others as 0) of the language's table
// The colour table (0xRRGGBBAA) windows take their colours from at the open and at code 6; screens set
// entries of their own (8 and 9) before they open their texts. An index past the table does nothing.
enum : int { MES_COLOURS = 12 };
extern uint32_t g_MesColours[MES_COLOURS];
void MesColourTableSet(int index, const uint8_t rgba[4]);

// The category-0 system sounds of the choices (tests listen in; null restores the sound system).
using MesSoundSink = void (*)(int sound);
void MesSoundSinkSet(MesSoundSink sink);
void MesPlaySound(int sound);
bool MesJapanese();

// The message windows.
enum : int { MES_WINDOWS = 16 };

// Every message window closed.
inline void MesCloseAll() {
  for (int w = 0; w < MES_WINDOWS; ++w) MesClose(w);
}
