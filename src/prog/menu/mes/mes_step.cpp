// The message windows' interpreter: one frame of a window types its glyphs (with the typing delay),
// runs its control codes and waits where they say so; a page is measured once, at the code that
// clears it, to place its lines.
#include <algorithm>
#include <cstring>

#include "prog/menu/layout/layout_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/hud/hud.h"

namespace {

// Runs a message window's codes for one frame: MesStep reads them at the window's cursor, places
// glyphs at the pen and gives control codes to Exec. A code that has to be tried again puts the
// cursor back on itself and returns kWait, its progress kept in the window's counters. Clearing a
// page first walks its codes in Measure, which finds the line starts and then restores what the
// walk moved. Exec serves both walks, and both draw on the one budget g_codesLeft.
enum Result { kGoOn = 0, kWait = 2, kNothing = 3 };

// Codes a window runs in one frame (and a page's measuring walks) at most: a message whose calls
// lead back to themselves stops there instead of running for ever.
constexpr int kCodeBudget = 4096;
// MesStep fills it afresh for each window, and Measure counts it down from inside ClearPage, so
// measuring a long page leaves fewer codes to type in that step.
int g_codesLeft = kCodeBudget;  // of the window's frame, measuring included
constexpr int kHudSet = 33;
constexpr uint32_t kStatusNoHudReturn = 0x40000u;  // status word 1: the display is not shown again
constexpr uint32_t kSysNoLineDrop = SYS_FLAG_EXTRA_B;  // 0x4000: no Japanese one-line drop
constexpr int kScreenCentreHeight = 384;
// Codes from 128 are glyphs, the index being the code less 128. The space shares 128 with glyph 0
// and only moves the pen, so text cannot type glyph 0, which is left to the choice marker.
enum : uint16_t {
  CODE_CLEAR = 0, CODE_END = 1, CODE_CALL = 2, CODE_LINE = 3, CODE_PAGE = 4, CODE_SPEED = 5, CODE_COLOUR = 6,
  CODE_ITEM = 7, CODE_CHOICE = 8, CODE_PAUSE = 9, CODE_NUMBER = 10, CODE_PEN_X = 11, CODE_PEN_Y = 12,
  CODE_ALPHA = 13, CODE_RETURN = 14, CODE_CALL_SYSTEM = 15, CODE_ITEM_NAME = 16, CODE_CALL_ITEM = 17,
  CODE_SCREEN_BYTE = 18, CODE_LAST_NOTHING = 23, CODE_GLYPH = 128, CODE_SPACE = 128,
};
enum : uint16_t { PAUSE_UNTIL_RESUME = 0xFFFF };
enum : int { SOUND_MOVE = 10, SOUND_MOVE_CHOICE = 14, SOUND_THIRD = 18 };
enum : uint16_t { GLYPH_MARKER = 0, GLYPH_MARKER_LIT = 1, GLYPH_DIGIT = 3, GLYPH_WIDE_DIGIT = 14 };
enum : uint16_t { GLYPH_UNIT_JAPANESE = 13, GLYPH_UNIT = 172 };

// Must name each code that a 16-bit operand follows. Exec and Measure both step over operands by
// this list, and an operand left standing would be read as the next code.
bool HasOperand(uint16_t code) {
  switch (code) {
    case CODE_CALL: case CODE_SPEED: case CODE_COLOUR: case CODE_PAUSE: case CODE_PEN_X: case CODE_PEN_Y:
    case CODE_ALPHA: case CODE_CALL_SYSTEM: case CODE_CALL_ITEM: case CODE_SCREEN_BYTE: return true;
    default: return false;
  }
}

bool Measuring(const MesWindow* w) { return w->runFlags & MES_RUN_MEASURING; }
bool Immediate(const MesWindow* w) { return w->openFlags & MES_OPEN_IMMEDIATE; }
// A window without a buffer is never full, since its glyphs are drawn as they are emitted.
bool Full(const MesWindow* w) { return w->buffer && w->cursor >= w->buffer + MES_BUFFER_GLYPHS; }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }

int Truncate(float v) { return static_cast<int>(v); }
uint8_t Byte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }
// Cut toward zero: at a scale of 0.75 a space is 6 wide in the Western fonts and 9 (from 9.75) in
// Japanese. Neither typing nor measuring adds letter spacing to a space.
int SpaceWidth(const MesWindow* w) { return Truncate((MesJapanese() ? 13 : 8) * w->scaleX); }

int GlyphWidth(const MesWindow* w, uint16_t glyph, int font) {
  int left = 0, right = 0;
  FontGlyphExtent(g_FontRecords[font], glyph, &left, &right);
  return Truncate(static_cast<float>(right - left) * w->scaleX);
}

// The lowest set bank bit wins, the same rule MesOpen picks the bank by, so a plain call stays in
// the bank its message came from.
int OwnBank(const MesWindow* w) {
  for (int b = 0; b < MES_BANKS; ++b)
    if (w->openFlags & (1u << b)) return b;
  return -1;
}

// The next number of the sub-message list, or false when none is left.
bool NextSub(MesWindow* w, uint16_t* n) {
  while (w->subRead >= 0 && w->subRead < static_cast<int8_t>(MES_SUB_MESSAGES)) {
    const uint16_t v = w->subMessages[w->subRead++];
    if (v != 0xFFFF) return *n = v, true;
    return false;
  }
  return false;
}

// A call's number: 0xFFFF the next of the sub-message list; the swapped pair of language byte 2.
bool CallNumber(MesWindow* w, uint16_t operand, uint16_t* n) {
  *n = operand;
  if (operand == 0xFFFF && !NextSub(w, n)) return false;
  // 50 becomes 51 and 52 becomes 53; tested after the list is read, so a number taken from the
  // list is changed as well.
  if ((w->openFlags & MES_OPEN_SWAP_SUBS) && g_OptionWork->language == 2 && (*n == 50 || *n == 52)) ++*n;
  return true;
}

// Goes on in message n of the bank, coming back after the call with the font it had; a number the
// bank does not hold stops the text at the call.
Result Call(MesWindow* w, uint16_t n, int bank, const MesCursor& at) {
  const MesCursor target = MesBankMessage(n, bank);
  if (!target.Valid()) {
    w->code = at;
    return kWait;
  }
  // There is one return place, so calls do not nest: a call made inside a called message
  // overwrites it, and the first caller's place is lost.
  w->returnCode = w->code;
  w->returnFont = w->font;
  w->code = target;
  return kGoOn;
}

// The markers point at glyphs already in the window's buffer, so changing their glyph number
// alters the page in place. A null marker belongs to an item that was not stored.
void Highlight(MesWindow* w) {
  for (int i = 0; i < w->choiceCount && i < static_cast<int>(MES_CHOICES); ++i)
    if (MesGlyph* g = w->choiceMarkers[i]) g->glyph = i == w->choiceCursor ? GLYPH_MARKER_LIT : GLYPH_MARKER;
}

void Measure(MesWindow* w);

void ClearPage(MesWindow* w) {
  w->cursor = w->buffer;
  if (w->buffer) std::memset(static_cast<void*>(w->buffer), 0, sizeof(MesGlyph) * MES_BUFFER_GLYPHS);
  // Must come before the pen is set: the walk fills lineStartX and leaves penY at the page's first
  // line. The cursor already stands past the clearing code, so measuring begins with the page's
  // first code.
  Measure(w);
  w->penX = w->lineStartX[0];
  w->line = 0;
  w->typingCounter = 0;
  w->pauseCounter = 0;
  w->choiceCount = 0;
  w->savedSpeed = 0;
  w->choiceEntered = 0;
  w->promptBlink = 0;
  w->skip = 0;
  w->numberSlot = 0;
}

// Ends the text over two steps: the first sets endState, the next marks the window finished and,
// without MES_OPEN_STAY, closes it. With the cursor put back on the end, a window that stays open
// comes here again at each step instead of reading on.
Result EndText(MesWindow* w, const MesCursor& at) {
  w->code = at;
  if (!w->endState) {
    w->endState = 1;
    return kWait;
  }
  w->runFlags |= MES_RUN_FINISHED;
  if (!(w->openFlags & MES_OPEN_STAY)) {
    w->liveFlags &= ~MES_LIVE_OPEN;
    w->runFlags &= ~MES_RUN_RUNNING;
    // Only a window that saved the game flags at its open gives them back.
    if (!(w->openFlags & (MES_OPEN_KEEP_FLAGS | MES_OPEN_IMMEDIATE))) g_SystemWork->room.gameFlags = w->savedGameFlags;
  }
  if (LayoutIsLoaded(kHudSet) && !(g_SystemWork->game.status1 & kStatusNoHudReturn)) HudShow(1);
  return kWait;
}

Result ChoiceItem(MesWindow* w) {
  // Only the first item saves the speed; a later one would save the 0 set just below.
  if (w->choiceCount == 0) w->savedSpeed = w->speed;
  w->speed = 0;
  if (w->choiceCount >= static_cast<int8_t>(MES_CHOICES)) return kGoOn;  // items past eight are ignored
  // Taken before the emit, when the cursor still points at the place the marker glyph is about to
  // fill.
  w->choiceMarkers[w->choiceCount++] = w->buffer && !Full(w) ? w->cursor : nullptr;
  MesGlyphEmit(w, GLYPH_MARKER, w->font);
  return kGoOn;
}

void ConfirmSounds(const MesWindow* w) {
  const uint32_t f = w->openFlags;
  if (w->choiceCursor == 0) {
    if (f & MES_OPEN_SOUND_A) MesPlaySound(15);
    if (f & MES_OPEN_SOUND_B) MesPlaySound(17);
    if (f & MES_OPEN_SOUND_C) MesPlaySound(19);
    if (f & MES_OPEN_SOUND_D) MesPlaySound(0);
  }
  if (w->choiceCursor == 2 && (f & MES_OPEN_SOUND_C)) MesPlaySound(SOUND_THIRD);
}

Result ChoiceWait(MesWindow* w, const MesCursor& at) {
  if (w->openFlags & MES_OPEN_NO_WAIT) return kGoOn;
  const int count = std::min<int>(w->choiceCount, MES_CHOICES);
  // Back on the choice code, so each later step comes here again. The branches that finish call
  // Next once to pass it, which is enough because the code has no operand.
  w->code = at;
  if (!w->choiceEntered) {
    // The cursor starts on the last item with the flag, or when its owner put it past the last.
    if (count > 0 && ((w->openFlags & MES_OPEN_CURSOR_LAST) || w->choiceCursor >= count))
      w->choiceCursor = static_cast<int8_t>(count - 1);
    Highlight(w);
    w->choiceEntered = 1;
    return kWait;
  }
  if (w->choiceDelay > 0) {
    --w->choiceDelay;
    return kWait;
  }
  const uint32_t trg = Trg();
  // A choice code without items is a prompt: it waits for confirm or cancel while promptBlink runs
  // from 1 to 30 and round again, and it leaves choiceResult untouched.
  if (count == 0) {
    w->promptBlink = static_cast<uint8_t>(w->promptBlink >= 30 ? 1 : w->promptBlink + 1);
    if (!(trg & (PADW_CONFIRM | PADW_CANCEL))) return kWait;
    w->promptBlink = 21;
    w->code.Next();
    return kGoOn;
  }
  if (trg & PADW_CONFIRM) {
    // Results count from 1, so the second item, cursor 1, answers 2.
    w->choiceResult = static_cast<uint8_t>(w->choiceCursor + 1);
    ConfirmSounds(w);
    w->code.Next();
    return kGoOn;
  }
  if (trg & PADW_CANCEL) {
    if (w->openFlags & MES_OPEN_CANCEL) {
      // With MES_OPEN_CANCEL_LAST, cancelling three items answers 3, just as choosing the last
      // would, but without the confirm sounds.
      w->choiceResult = (w->openFlags & MES_OPEN_CANCEL_LAST) ? static_cast<uint8_t>(count) : uint8_t{MES_RESULT_CANCELLED};
      w->code.Next();
      return kGoOn;
    }
    // Where cancelling is not allowed, the button only moves the cursor to the last item and the
    // question stays open.
    if (w->openFlags & MES_OPEN_CANCEL_LAST) w->choiceCursor = static_cast<int8_t>(count - 1);
  } else {
    const bool second = w->openFlags & MES_OPEN_SECOND_PAIR;
    const uint32_t back = second ? PADW_MENU_UP : PADW_MENU_LEFT, on = second ? PADW_MENU_DOWN : PADW_MENU_RIGHT;
    int c = w->choiceCursor;
    // The cursor wraps: with three items, back from 0 goes to 2 and on from 2 goes to 0.
    if (trg & back) c = c <= 0 ? count - 1 : c - 1;
    else if (trg & on) c = c >= count - 1 ? 0 : c + 1;
    if (c != w->choiceCursor) {
      w->choiceCursor = static_cast<int8_t>(c);
      MesPlaySound((w->openFlags & MES_OPEN_CHOICE_SOUNDS) ? SOUND_MOVE_CHOICE : SOUND_MOVE);
    }
  }
  Highlight(w);
  return kWait;
}

// A pauseCounter of 0 means the pause has not begun. For 3 frames the first step sets 3, the next
// two count to 2 and 1, and the fourth reaches 0 and goes on, leaving the counter ready for the
// next pause. An operand of 0 waits until MesResume sets the counter to 1.
Result Pause(MesWindow* w, uint16_t frames, const MesCursor& at) {
  if (Immediate(w)) return kGoOn;
  if (w->pauseCounter == 0) {
    w->pauseCounter = frames == 0 ? uint16_t{PAUSE_UNTIL_RESUME} : frames;
    w->code = at;
    return kWait;
  }
  if (w->pauseCounter == PAUSE_UNTIL_RESUME || --w->pauseCounter > 0) {
    w->code = at;
    return kWait;
  }
  return kGoOn;
}

Result Number(MesWindow* w) {
  if (w->numberSlot < 0 || w->numberSlot > 1) return kWait;
  MesNumberSlot& s = w->numbers[w->numberSlot];
  // An unset number returns kWait without moving the cursor back; MesStep does not stop for it, so
  // the text goes on without the number.
  if (Full(w) || s.value == 0xFFFFFFFFu || s.divisor == 0) return kWait;
  const bool wide = MesJapanese() && (w->openFlags & MES_OPEN_WIDE_NUMBERS);
  const int font = !wide ? w->font : w->font == FONT_SYSTEM ? FONT_SYSTEM : FONT_COMMON;
  auto emit = [&](uint16_t glyph) {
    // Measure adds this sum to the line's width, the unit glyph below included.
    w->numberWidth = static_cast<int16_t>(w->numberWidth + GlyphWidth(w, glyph, font) + w->letterSpacing);
    MesGlyphEmit(w, glyph, font);
  };
  // The divisor fixes how many digits appear: 45 with divisor 100 prints 0, 4, 5 as glyphs 3, 7, 8
  // in the narrow set. A leading digit above 9 prints as 0 and takes nothing off the value.
  while (s.divisor > 0) {
    const uint32_t digit = s.value / s.divisor, printed = digit > 9 ? 0 : digit;
    emit(static_cast<uint16_t>(printed + (wide ? GLYPH_WIDE_DIGIT : GLYPH_DIGIT)));
    s.value -= printed * s.divisor;
    s.divisor /= 10;
  }
  // The loop has used up value and divisor; they are put back so that the same slot can print
  // again when the window is reopened.
  s.value = s.initialValue;
  s.divisor = s.initialDivisor;
  if (w->openFlags & MES_OPEN_WIDE_NUMBERS) emit(MesJapanese() ? GLYPH_UNIT_JAPANESE : GLYPH_UNIT);
  ++w->numberSlot;
  return kGoOn;
}

// One control code read at `at` (the cursor already past it).
Result Exec(MesWindow* w, uint16_t code, const MesCursor& at) {
  // The operand is consumed before the code runs, so going on needs no further step, while `at`
  // still points at the code itself for those that wait.
  const uint16_t operand = HasOperand(code) ? w->code.Next() : 0;
  uint16_t n = 0;
  switch (code) {
    case CODE_CLEAR: ClearPage(w); return kGoOn;
    case CODE_END: return EndText(w, at);
    case CODE_CALL: {
      const int bank = OwnBank(w);
      if (bank < MES_BANK_SYSTEM || bank > MES_BANK_ITEMS || !CallNumber(w, operand, &n)) return kGoOn;
      return Call(w, n, bank, at);
    }
    case CODE_LINE:
      w->penY = static_cast<int16_t>(w->penY + w->lineSpacing);
      // The index stops at the last entry of lineStartX, so lines beyond it share that start.
      if (w->line < static_cast<int8_t>(MES_LINES - 1)) ++w->line;
      w->penX = w->lineStartX[w->line];
      return kGoOn;
    case CODE_PAGE:
      if (Immediate(w)) return kGoOn;
      ClearPage(w);
      // The cursor is not put back here: the next step starts with the new page's first code.
      return kWait;
    case CODE_SPEED:
      if (!Immediate(w)) w->speed = static_cast<int16_t>(operand), w->typingCounter = 0;
      return kGoOn;
    case CODE_COLOUR:
      if (operand < MES_COLOURS) w->colour = g_MesColours[operand];
      return kGoOn;
    case CODE_ITEM: return ChoiceItem(w);
    case CODE_CHOICE: return ChoiceWait(w, at);
    case CODE_PAUSE: return Pause(w, operand, at);
    case CODE_NUMBER: return Number(w);
    case CODE_PEN_X: w->penX = static_cast<int16_t>(operand); return kGoOn;
    case CODE_PEN_Y: w->penY = static_cast<int16_t>(operand); return kGoOn;
    case CODE_ALPHA: w->alpha = static_cast<uint8_t>(operand); return kGoOn;
    case CODE_RETURN:
      // With no call to come back from, the window holds at this code.
      if (!w->returnCode.Valid()) {
        w->code = at;
        return kWait;
      }
      w->code = w->returnCode;
      w->font = w->returnFont;
      w->returnCode = MesCursor{};
      return kGoOn;
    case CODE_CALL_SYSTEM: {
      if (!CallNumber(w, operand, &n)) return kGoOn;
      const Result r = Call(w, n, MES_BANK_SYSTEM, at);
      // Changed only after Call has succeeded, because Call saves the font that CODE_RETURN gives
      // back.
      if (r == kGoOn) w->font = FONT_COMMON;
      return r;
    }
    case CODE_ITEM_NAME: return Call(w, w->itemMessage, MES_BANK_ITEMS, at);
    case CODE_CALL_ITEM: {
      if (!CallNumber(w, operand, &n)) return kGoOn;
      const Result r = Call(w, n, MES_BANK_ITEMS, at);
      if (r == kGoOn && MesJapanese()) w->font = FONT_COMMON;
      return r;
    }
    case CODE_SCREEN_BYTE: w->code18 = static_cast<uint8_t>(operand); return kGoOn;
    default:
      if (code <= CODE_LAST_NOTHING) return kNothing;
      return EndText(w, at);  // 24 to 127 are no codes: the text ends there
  }
}

// The state a page's measuring walk may change and gives back.
struct Kept {
  MesCursor code, returnCode;
  int font, returnFont;
  MesNumberSlot numbers[2];
  int8_t numberSlot, choiceCount;
  MesGlyph* markers[MES_CHOICES];
  MesGlyph* cursor;
  int16_t speed, savedSpeed, penX;
};

// Walks the page up to its end or next page code without typing, to get the line widths. Items,
// numbers, calls and returns go through Exec so that the walk follows the same path as the typing;
// Kept then undoes their effects. What stays is the result: lineStartX, lineWidths, widest and
// penY.
void Measure(MesWindow* w) {
  Kept k{w->code, w->returnCode, w->font, w->returnFont, {w->numbers[0], w->numbers[1]}, w->numberSlot,
         w->choiceCount, {}, w->cursor, w->speed, w->savedSpeed, w->penX};
  std::memcpy(k.markers, w->choiceMarkers, sizeof k.markers);
  // While this is set MesGlyphEmit only moves the pen, so nothing is stored or drawn.
  w->runFlags |= MES_RUN_MEASURING;
  w->penY = w->startY;
  w->widest = 0;
  w->numberWidth = 0;
  std::memset(w->lineWidths, 0, sizeof w->lineWidths);
  int lines = 0, width = 0;
  // A line break counts its line even when empty, but the text's tail counts only if it has width,
  // so a break at the very end adds no extra line to the centring.
  auto endLine = [&](bool counted) {
    if (counted && lines < static_cast<int>(MES_LINES)) w->lineWidths[lines++] = static_cast<int16_t>(width);
    width = 0;
  };
  while (g_codesLeft-- > 0) {
    const MesCursor at = w->code;
    if (!w->code.HasCode()) {
      endLine(width > 0);
      break;
    }
    const uint16_t c = w->code.Next();
    if (c >= CODE_GLYPH) {
      width += c == CODE_SPACE ? SpaceWidth(w) : GlyphWidth(w, static_cast<uint16_t>(c - CODE_GLYPH), w->font) + w->letterSpacing;
      continue;
    }
    if (c == CODE_LINE) {
      endLine(true);
      continue;
    }
    if (c == CODE_END || c == CODE_PAGE || (c > CODE_LAST_NOTHING && c < CODE_GLYPH)) {
      endLine(width > 0);
      break;
    }
    if (c == CODE_ITEM) {
      Exec(w, c, at);
      w->speed = w->savedSpeed;
    } else if (c == CODE_NUMBER) {
      if (Exec(w, c, at) == kGoOn) width += w->numberWidth;
      w->numberWidth = 0;
    } else if (c == CODE_RETURN) {
      if (!w->returnCode.Valid()) break;
      Exec(w, c, at);
    } else if (c == CODE_CALL || c == CODE_CALL_SYSTEM || c == CODE_ITEM_NAME || c == CODE_CALL_ITEM) {
      if (Exec(w, c, at) == kWait) {
        endLine(width > 0);  // a call to nothing: the text stops there
        break;
      }
    } else if (HasOperand(c)) {
      // Remaining codes have no effect on the measure, but their operands must be skipped.
      w->code.Next();
    }
  }
  for (int j = 0; j < lines; ++j) w->widest = std::max(w->widest, w->lineWidths[j]);
  const uint32_t f = w->openFlags;
  for (int j = 0; j < lines; ++j) {
    const int wj = w->lineWidths[j], widest = w->widest, screen = MES_SCREEN_WIDTH;
    // Right-aligned lines end where the widest does: with a widest of 200, a line of 120 starts 80
    // further right. With MES_OPEN_KEEP_X, originX is the left edge, or the right edge under
    // MES_OPEN_RIGHT: 300 and a width of 120 give 180.
    int16_t& start = w->lineStartX[j];
    if (!(f & MES_OPEN_KEEP_X)) {
      if (f & MES_OPEN_CENTRE_LINES) start = static_cast<int16_t>((screen - wj) >> 1);
      else if (f & MES_OPEN_RIGHT) start = static_cast<int16_t>(screen - (screen - widest) / 2 - wj);
      else start = static_cast<int16_t>((screen - widest) >> 1);
    } else {
      start = static_cast<int16_t>((f & MES_OPEN_RIGHT) ? w->originX - wj : w->originX);
    }
  }
  if (MesJapanese() && (f & MES_OPEN_ONE_LINE_DOWN) && lines == 1 && !(g_SystemWork->sysFlags & kSysNoLineDrop))
    w->penY = static_cast<int16_t>(w->penY + w->lineSpacing);
  // Replaces the height set above: three lines of 24 start at (384 - 72) / 2 = 156.
  if (f & MES_OPEN_CENTRE_BLOCK) w->penY = static_cast<int16_t>((kScreenCentreHeight - w->lineSpacing * lines) / 2);
  w->code = k.code;
  w->returnCode = k.returnCode;
  w->font = k.font;
  w->returnFont = k.returnFont;
  w->numbers[0] = k.numbers[0];
  w->numbers[1] = k.numbers[1];
  w->numberSlot = k.numberSlot;
  w->choiceCount = k.choiceCount;
  std::memcpy(w->choiceMarkers, k.markers, sizeof k.markers);
  w->cursor = k.cursor;
  w->speed = k.speed;
  w->savedSpeed = k.savedSpeed;
  w->penX = k.penX;
  w->subRead = 0;
  w->runFlags &= ~MES_RUN_MEASURING;
}

}  // namespace

// The pen advances in each case, also when measuring or when the full buffer drops the glyph, so
// positions do not depend on whether it was kept.
void MesGlyphEmit(MesWindow* w, uint16_t glyph, int font) {
  const int width = GlyphWidth(w, glyph, font);
  const int height = Truncate(g_FontRecords[font].cellHeight * w->scaleY);
  if (!Measuring(w)) {
    const MesGlyph g{w->penX, w->penY, glyph, Byte(width), Byte(height), w->colour, static_cast<uint8_t>(font)};
    if (!w->buffer)
      MesGlyphDraw(g);
    else if (!Full(w))
      *w->cursor++ = g;
  }
  w->penX = static_cast<int16_t>(w->penX + width + w->letterSpacing);
}

void MesStep(MesWindow* w) {
  // An immediate window lives while its owner keeps opening it: MesOpen sets MES_LIVE_REFRESHED
  // and each step removes it. A step that finds it gone still runs the text once, then closes the
  // window. Read before the flag is cleared below.
  const bool closeAfter = !(w->liveFlags & MES_LIVE_REFRESHED) && Immediate(w);
  w->liveFlags &= ~MES_LIVE_REFRESHED;
  // Stays set until the next page is cleared, so one press types out the rest of this page without
  // delay.
  if (Trg() & (PADW_CONFIRM | PADW_CANCEL)) w->skip = 1;
  for (g_codesLeft = kCodeBudget; g_codesLeft-- > 0 && (w->liveFlags & MES_LIVE_OPEN);) {
    const MesCursor at = w->code;
    const uint16_t c = w->code.HasCode() ? w->code.Next() : static_cast<uint16_t>(CODE_END);
    if (c >= CODE_GLYPH) {
      if (Full(w)) {
        w->code = at;
        break;
      }
      const bool delayed = !(w->openFlags & (MES_OPEN_NO_DELAY | MES_OPEN_IMMEDIATE)) && !w->skip;
      // Japanese waits before each character, other languages only at spaces, so their text
      // appears word by word. Speed 1 lets one such character through per step, speed 2 one every
      // second step, as the counter restarts after each.
      if (delayed && (MesJapanese() || c == CODE_SPACE) && w->typingCounter++ < w->speed) {
        w->code = at;
        break;
      }
      if (c == CODE_SPACE)
        w->penX = static_cast<int16_t>(w->penX + SpaceWidth(w));
      else
        MesGlyphEmit(w, static_cast<uint16_t>(c - CODE_GLYPH), w->font);
      w->typingCounter = 0;
      continue;
    }
    if (Exec(w, c, at) == kWait && c != CODE_NUMBER) break;
  }
  if (closeAfter) {
    w->liveFlags &= ~MES_LIVE_OPEN;
    w->runFlags &= ~MES_RUN_RUNNING;
  }
}
