// The message system under the names the game states, the runtime's card screen and the world core's
// form call it by: the windows' frame steps, the windows opened and answered, the fonts, the event bank.
#pragma once

#include <cstdint>

// The message windows' frame steps: the early draw, the step and the draw.
void MesWindowsDrawEarly();
void MesWindowsStep();
void MesWindowsDraw();

// Puts a number into a message window for the message's number slot.
void MesWindowSetNumber(int value, int digits, int window, int slot);
// The item (a message of the item-name bank) the window's item-name code shows; ignored past the windows.
void MesWindowSetItem(int item, int window);

// The text style, a window opened with a message, the answer byte and the two font-height bytes.
void MesTextStyleSet(int style);
void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style);
uint8_t MesAnswerGet();  // 0 until the player answers, then the answer from 1
void MesAnswerSetPending();
uint8_t MesFontHeight(int which);  // the two font-height bytes (0 and 1)

// An event's message bank (length bytes, language-indexed) made message bank 1.
void MesEventBankSet(const uint8_t* bank, uint32_t length);

// The answer cursor (0 the first choice) of the question that is asking, else of the next one opened.
void MesAnswerCursorSet(int cursor);

// Bit 0 of a message window's state: the window is open (0 for windows of 16 and more).
int MesWindowBusy(int window);

// The signed glyph-height byte of a text style.
int8_t MesGlyphHeight(int style);

// The message colour (four bytes r, g, b, a).
void MesColourGet(uint8_t rgba[4]);
void MesColourSet(const uint8_t rgba[4]);
