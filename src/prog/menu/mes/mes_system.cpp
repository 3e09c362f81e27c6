// The message system's windows, banks, fonts and per-frame passes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "prog/menu/mes/mes.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/sound/request/snd_request.h"

// Owns the message windows' shared state and takes a window from opening to drawing. MesOpen finds
// the message in a bank, resets the window and makes it current; the step passes run it through
// MesStep, and MesDrawAll registers the glyphs that buffered windows have gathered, while windows
// without a buffer draw as they step. An open system window shuts the others out of these passes.
// MesInit has to run first, since it gives the fonts and windows their buffers, and the banks must
// be set before a message can be found.
MesSystem g_MesSystem;
int g_MesLastStyle = 0;

// Red is in the top byte and alpha in the lowest: 0x52df73ff is red 0x52, green 0xdf, blue 0x73,
// alpha 0xff. MesOpen falls back to entry 0 for an index outside the table.
uint32_t g_MesColours[MES_COLOURS] = {0xe5d9cff0, 0xe5d9cff0, 0xe5d9cff0, 0xe5d9cff0, 0xe5d9cff0, 0x707070ff,
                                  0x707070ff, 0x52df73ff, 0x00000000, 0x00000000, 0xdba600ff, 0xd03030ff};

namespace {

// Core data slots of the system messages and the item names.
constexpr uint32_t kCoreSystemMessages = 9, kCoreItemNames = 20;
// While a message runs: every game flag but 0x40, and the pad locked to these masks.
constexpr uint32_t kMessageGameFlags = 0xffffffbfu, kPadLockLow = 0xefcf1000u, kPadLockHigh = 0x540u;
constexpr uint32_t kStopMessages = STOP_COSTUME_QUESTION;  // stop flag 0x800: no message drawn

constexpr MesStyle kStylesJapanese[9] = {{25, 27, 0, 27}, {26, 28, 1, 22}, {22, 24, 1, 24}, {20, 22, 0, 22}, {24, 24, 0, 25},
                                         {23, 23, 2, 28}, {16, 19, 0, 0},  {22, 23, 1, 22}, {22, 21, 0, 19}};
constexpr MesStyle kStylesOther[9] = {{22, 32, -1, 25}, {23, 32, 0, 25}, {18, 24, -1, 19}, {21, 25, 0, 20}, {21, 28, 0, 25},
                                      {23, 23, 0, 28},  {16, 21, -1, 0}, {20, 25, -1, 21}, {20, 25, -1, 21}};

// Only the first MES_BUFFERED_WINDOWS windows get a row; MesInit leaves the others without a
// buffer.
MesGlyph g_buffers[MES_BUFFERED_WINDOWS][MES_BUFFER_GLYPHS];
MesSoundSink g_sound = nullptr;

// The open flags' bank: the lowest of bits 0x1 to 0x10; -1 without one.
int BankOfFlags(uint32_t flags) {
  for (int b = 0; b < MES_BANKS; ++b)
    if (flags & (1u << b)) return b;
  return -1;
}

// The order of the tests matters: the system window and the non-Japanese languages ignore the
// kind, and only a kind outside the font records lets the bank flags choose. In Japanese, kind -1
// with flag 0x2 gives the stage font.
int FontOfKind(int window, int kind, uint32_t flags) {
  if (window == MES_SYSTEM_WINDOW) return FONT_SYSTEM;
  if (!MesJapanese()) return FONT_COMMON;
  if (kind >= 0 && kind < FONT_RECORDS) return kind;
  if (flags & 0x1) return FONT_COMMON;
  if (flags & 0x2) return FONT_STAGE;
  if (flags & 0x4) return FONT_SCREEN;
  return FONT_COMMON;
}

// Relates the style's character size to the font's cell: a width of 22 in a cell of 32 gives
// 0.6875. A cell size of 0 gives 1 instead of dividing by it.
void SetScales(MesWindow* w) {
  const FontRecord& f = g_FontRecords[w->font];
  w->scaleX = f.cellWidth ? static_cast<float>(w->charWidth) / f.cellWidth : 1.0f;
  w->scaleY = f.cellHeight ? static_cast<float>(w->charHeight) / f.cellHeight : 1.0f;
}

// The last (bank, message) that had nothing to open, named once.
int g_missingBank = -2;
uint32_t g_missingNumber = 0;

// The system window is stepped in the unbuffered pass alone, whether or not it has a buffer, so
// running both passes in a frame steps it once; in the other pass it still holds the rest back.
void StepWindows(bool buffered) {
  MesWindow* system = &g_MesSystem.windows[MES_SYSTEM_WINDOW];
  if (system->liveFlags & MES_LIVE_OPEN) {
    if (!buffered) MesStep(system);
    return;
  }
  for (MesWindow& w : g_MesSystem.windows)
    if ((w.liveFlags & MES_LIVE_OPEN) && (w.buffer != nullptr) == buffered) MesStep(&w);
}

void DrawGlyphRecord(void* record) { MesGlyphDraw(*static_cast<const MesGlyph*>(record)); }

void MesWindowDraw(MesWindow* w) {
  if (!w->buffer) return;
  // The window's own priority counts only with the flag; otherwise its glyphs go in at 0.
  const uint32_t priority = (w->openFlags & MES_OPEN_PRIORITY) ? w->priority : 0;
  for (MesGlyph* g = w->buffer; g < w->cursor; ++g) DrawRegister(g, DrawGlyphRecord, w->bucket, priority);
}

const char* StageFontName(char* name, uint32_t size, const char* pattern, int n) {
  std::snprintf(name, size, pattern, n);
  return name;
}

// The stage is the room number above its low byte: room 0x0312 is stage 3. Stage 0 takes the fonts
// of stage 1.
int StageFontNumber() {
  const int stage = g_SystemWork->game.currentRoom >> 8;
  return stage == 0 ? 1 : stage;
}

}  // namespace

// Answers false while the option work does not exist yet, so it can be asked that early.
bool MesJapanese() { return g_OptionWork && g_OptionWork->language == 0; }

void MesSoundSinkSet(MesSoundSink sink) { g_sound = sink; }

void MesPlaySound(int sound) {
  if (g_sound)
    g_sound(sound);
  else
    SndSeRequest(SND_CATEGORY_SYSTEM, sound, nullptr, 0, 0, nullptr);
}

// A style outside 0 to 8 gives style 0. The table is chosen at each call, so after a change of
// language a window keeps its old sizes until its style is set again.
const MesStyle& MesStyleOf(int style) {
  const int s = style >= 0 && style < 9 ? style : 0;
  return MesJapanese() ? kStylesJapanese[s] : kStylesOther[s];
}

// Empties the cursors that run in this bank data; a window still open then finds no code and ends
// its text. A window running from its private copy has another base and is left alone.
void MesBankForget(const uint8_t* data) {
  for (MesWindow& w : g_MesSystem.windows)
    for (MesCursor* c : {&w.code, &w.messageStart, &w.returnCode})
      if (c->base == data) *c = MesCursor{};
}

MesWindow* MesWindowGet(int window) {
  return window >= 0 && window < MES_WINDOW_COUNT ? &g_MesSystem.windows[window] : nullptr;
}

// ---- Boot, game start, room load ---------------------------------------------------------------------

void MesInit() {
  // The slots need their buffers before the FontLoad calls below, which name only a slot to load
  // into.
  FontSlotBuffer(FONT_COMMON, static_cast<uint8_t*>(MemAlloc(FONT_COMMON_BUFFER, "mes", 0, 0, MEM_AREA_CURRENT, 64)),
                 FONT_COMMON_BUFFER);
  FontSlotBuffer(FONT_SYSTEM, static_cast<uint8_t*>(MemAlloc(FONT_SYSTEM_BUFFER, "mes", 0, 0, MEM_AREA_CURRENT, 64)),
                 FONT_SYSTEM_BUFFER);
  if (MesJapanese()) {
    FontLoad(28, 28, "Font/common_j.fnt", FONT_COMMON);
    FontLoad(20, 20, "Font/system_j.fnt", FONT_SYSTEM);
  } else if (FontLoad(32, 32, "Font/common_p.fnt", FONT_COMMON)) {
    // The other languages have one font file: the system slot is attached to the data just loaded
    // for the common one, and only if that load succeeded.
    FontAttach(32, 32, FontSlotData(FONT_COMMON), FontSlotLength(FONT_COMMON), FONT_SYSTEM);
  }
  MesSetLanguage(g_OptionWork->language);
  g_MesSystem.flags &= ~MES_EVENT_FONT;
  for (int w = 0; w < MES_WINDOW_COUNT; ++w) {
    MesWindow& win = g_MesSystem.windows[w];
    win.buffer = w < MES_BUFFERED_WINDOWS ? g_buffers[w] : nullptr;
    win.cursor = win.buffer;
  }
}

void MesCoreBanksSet() {
  uint32_t length = 0;
  const uint8_t* system = CoreDataSlot(kCoreSystemMessages, &length);
  // The room and screen banks start out on the system messages, so a message opened from them
  // finds text before they get data of their own.
  for (int b : {MES_BANK_SYSTEM, MES_BANK_ROOM, MES_BANK_SCREEN}) MesBankSet(b, system, length, 0);
  const uint8_t* items = CoreDataSlot(kCoreItemNames, &length);
  MesBankSet(MES_BANK_ITEMS, items, length, 0);
  g_MesBanks.banks[MES_BANK_CARD].direct = 0;
}

void MesReload() {
  MesCoreBanksSet();
  if (MesJapanese())
    FontLoad(28, 28, "Font/common_j.fnt", FONT_COMMON);
  else
    FontLoad(32, 32, "Font/common_p.fnt", FONT_COMMON);
  MesSetLanguage(g_OptionWork->language);
  g_MesSystem.flags &= ~MES_EVENT_FONT;
  // The stage-font block lived in the game's areas, which the soft reset has freed.
  g_MesSystem.stageFontBlock = nullptr;
  // The slot has to let go of the freed block too; MesStageFontAlloc gives it a new one.
  FontSlotBuffer(FONT_STAGE, nullptr, 0);
}

void MesReset() {
  for (int w = 0; w < MES_WINDOW_COUNT; ++w) MesClose(w);
  uint32_t length = 0;
  const uint8_t* system = CoreDataSlot(kCoreSystemMessages, &length);
  MesBankSet(MES_BANK_SYSTEM, system, length, 0);
  uint32_t roomLength = 0;
  // Without room data the bank is set to null with length 0, which takes the previous room's
  // messages away.
  const uint8_t* room = g_SystemWork->roomData ? GetDataExt(g_SystemWork->roomData, "MDT", 0, &roomLength) : nullptr;
  MesBankSet(MES_BANK_ROOM, room, roomLength, 0);
  MesSetStyle(0, 0);
  // Event and stage fonts share the slot FONT_STAGE, so the stage font is read again only if an
  // event font has replaced it.
  if (g_MesSystem.flags & MES_EVENT_FONT) MesLoadStageFont();
}

// Turns the language byte into a column of the banks. The two orders differ, 4 going to column 2
// and 6 to column 4; a value without a case, such as 1 or 2, reads column 1.
void MesSetLanguage(uint8_t language) {
  switch (language) {
    case 0: g_MesBanks.column = 0; break;
    case 3: g_MesBanks.column = 3; break;
    case 4: g_MesBanks.column = 2; break;
    case 5: g_MesBanks.column = 5; break;
    case 6: g_MesBanks.column = 4; break;
    default: g_MesBanks.column = 1; break;
  }
}

// The stage font lives in a block of its own (Japanese only: no other language draws from it).
void MesStageFontAlloc() {
  if (!MesJapanese()) return;
  // The old block is freed first, so calling this again does not leave a second one behind.
  if (g_MesSystem.stageFontBlock) MemFree(g_MesSystem.stageFontBlock);
  g_MesSystem.stageFontBlock = static_cast<uint8_t*>(MemAlloc(FONT_STAGE_BUFFER, "mes", 0, 0, MEM_AREA_CURRENT, 64));
  FontSlotBuffer(FONT_STAGE, g_MesSystem.stageFontBlock, FONT_STAGE_BUFFER);
  MesLoadStageFont();
}

void MesLoadStageFont() {
  if (!MesJapanese()) return;
  char name[32];
  FontLoad(28, 28, StageFontName(name, sizeof name, "Font/stage%1d_j.fnt", StageFontNumber()), FONT_STAGE);
  g_MesSystem.flags &= ~MES_EVENT_FONT;
}

void MesLoadEventFont(int n) {
  // -1 asks for the current stage's number, which is at least 1, whereas a plain 0 loads nothing.
  if (n == -1) n = StageFontNumber();
  if (!MesJapanese() || n == 0) return;
  char name[32];
  FontLoad(28, 28, StageFontName(name, sizeof name, "Font/event%1d_j.fnt", n), FONT_STAGE);
  g_MesSystem.flags |= MES_EVENT_FONT;
}

// ---- Windows -----------------------------------------------------------------------------------------

void MesOpen(uint16_t number, int16_t x, int16_t y, uint32_t flags, int window, uint8_t colour, int fontKind) {
  MesWindow* w = MesWindowGet(window);
  if (!w) return;
  const int font = FontOfKind(window, fontKind, flags);
  const int bank = BankOfFlags(flags);
  // Without a bank flag the number is not used: the window starts again from the code its cursor
  // holds, and that place becomes the message start.
  MesCursor code = w->code;
  if (bank >= 0) {
    code = MesBankMessage(number, bank);
    if (!code.Valid()) code = MesBankMessage(0, MES_BANK_SYSTEM);
  }
  // Nothing in the window has been changed up to here, so a failed open leaves it as it was.
  if (!code.Valid()) {
    if (g_missingBank != bank || g_missingNumber != number) {
      g_missingBank = bank;
      g_missingNumber = number;
      std::fprintf(stderr, "message %u of bank %d: neither it nor message 0 of bank 0 is loaded; window %d stays shut\n",
                   number, bank, window);
    }
    return;
  }
  w->liveFlags |= MES_LIVE_OPEN | MES_LIVE_REFRESHED;
  w->runFlags = MES_RUN_RUNNING;
  w->endState = 0;
  std::memset(w->spare, 0, sizeof w->spare);
  w->choiceCount = 0;
  w->choiceResult = MES_RESULT_NONE;
  // Each open puts the cursor on the first item, so MesSetCursor works only after it. The numbers,
  // item message and sub-message list are not reset and may be filled in before.
  w->choiceCursor = 0;
  w->numberSlot = 0;
  w->pauseCounter = 0;
  w->typingCounter = 0;
  w->skip = 0;
  w->choiceDelay = 0;
  w->subRead = 0;
  w->returnCode = MesCursor{};
  w->returnFont = FONT_COMMON;
  w->cursor = w->buffer;
  w->penX = w->originX = x;
  for (int16_t& s : w->lineStartX) s = x;
  w->penY = w->startY = y;
  w->alpha = 255;
  w->code18 = 255;
  w->colour = g_MesColours[colour < MES_COLOURS ? colour : 0];
  w->openFlags = flags;
  w->speed = (flags & MES_OPEN_NO_DELAY) ? 0 : 1;
  w->bucket = 15;
  w->priority = 2;
  w->font = font;
  w->code = code;
  w->messageStart = code;
  SetScales(w);
  if (!(flags & MES_OPEN_IMMEDIATE)) {
    // EndText puts these back when the text ends by itself. Immediate windows save nothing and
    // lock nothing, as they are opened anew each frame.
    w->savedGameFlags = g_SystemWork->room.gameFlags;
    if (!(flags & MES_OPEN_KEEP_FLAGS)) {
      g_SystemWork->room.gameFlags = kMessageGameFlags;
      PadLock(kPadLockLow, kPadLockHigh);
    }
  }
  // The language patches and MesColourSet work on this window, so they must follow the open they
  // are meant for.
  g_MesSystem.current = window;
}

// Clears the open and running bits only; the game flags saved by MesOpen are not put back here.
void MesClose(int window) {
  if (MesWindow* w = MesWindowGet(window)) {
    w->liveFlags &= ~MES_LIVE_OPEN;
    w->runFlags &= ~MES_RUN_RUNNING;
  }
}

void MesResume(int window) {
  // A waiting pause counts this 1 down to 0 at its next step and goes on.
  if (MesWindow* w = MesWindowGet(window)) w->pauseCounter = 1;
}

void MesSetCursor(int window, int item) {
  // Limited to the item slots, not the items the message has, which are not known yet; ChoiceWait
  // brings a cursor past the last item back when the question begins.
  if (MesWindow* w = MesWindowGet(window))
    w->choiceCursor = static_cast<int8_t>(std::clamp(item, 0, static_cast<int>(MES_CHOICES) - 1));
}

// A closed window, or a number outside the windows, reads as finished, so a caller waiting for the
// end does not hang.
uint8_t MesRunFlags(int window) {
  const MesWindow* w = MesWindowGet(window);
  if (!w || !(w->liveFlags & MES_LIVE_OPEN)) return MES_RUN_FINISHED;
  return static_cast<uint8_t>(w->runFlags & (MES_RUN_RUNNING | MES_RUN_FINISHED));
}

void MesColourTableSet(int index, const uint8_t rgba[4]) {
  if (index < 0 || index >= MES_COLOURS) return;
  g_MesColours[index] = uint32_t{rgba[0]} << 24 | uint32_t{rgba[1]} << 16 | uint32_t{rgba[2]} << 8 | rgba[3];
}

// Spacing applies at once, but the new character size reaches the glyphs only at the next MesOpen,
// which works out the scales.
void MesSetStyle(int window, int style) {
  MesWindow* w = MesWindowGet(window);
  if (!w) return;
  const MesStyle& s = MesStyleOf(style);
  w->charWidth = s.width;
  w->charHeight = s.height;
  w->letterSpacing = s.letterSpacing;
  w->lineSpacing = s.lineSpacing;
  g_MesLastStyle = style;
}

void MesSetCharSize(int window, int width, int height) {
  if (MesWindow* w = MesWindowGet(window)) {
    w->charWidth = static_cast<uint8_t>(width);
    w->charHeight = static_cast<uint8_t>(height);
  }
}

// The divisor sets the digits printed: with digits 0, 250 gets 100 and prints 250; with digits 4
// it gets 1000 and prints 0250. It stops at ten digits, as 1000000000 is the largest power of ten
// that fits 32 bits. Value and divisor are stored twice because printing uses up one pair.
uint32_t MesSetNumber(int window, uint32_t value, uint16_t digits, int slot) {
  MesWindow* w = MesWindowGet(window);
  if (!w || slot < 0 || slot > 1) return 0;
  uint32_t divisor = 1;
  if (digits == 0) {
    for (uint32_t v = value; v >= 10; v /= 10) divisor *= 10;
  } else {
    for (uint16_t d = 1; d < digits && d < 10; ++d) divisor *= 10;
  }
  w->numbers[slot] = MesNumberSlot{value, divisor, value, divisor};
  return divisor;
}

// ---- The frame's passes --------------------------------------------------------------------------------

void MesStepBuffered() { StepWindows(true); }
void MesStepImmediate() { StepWindows(false); }

// Steps buffered and unbuffered windows together; used in the same frame as the two passes above,
// it would step windows twice.
void MesStepAll() {
  MesWindow* system = &g_MesSystem.windows[MES_SYSTEM_WINDOW];
  if (system->liveFlags & MES_LIVE_OPEN) {
    MesStep(system);
    return;
  }
  for (MesWindow& w : g_MesSystem.windows)
    if (w.liveFlags & MES_LIVE_OPEN) MesStep(&w);
}

void MesDrawAll() {
  // The stop flag holds back only this drawing; the step passes do not look at it.
  if (g_SystemWork->stopFlags & kStopMessages) return;
  MesWindow* system = &g_MesSystem.windows[MES_SYSTEM_WINDOW];
  if (system->liveFlags & MES_LIVE_OPEN) {
    MesWindowDraw(system);
    return;
  }
  for (MesWindow& w : g_MesSystem.windows)
    if (w.liveFlags & MES_LIVE_OPEN) MesWindowDraw(&w);
}
