// The message system: banks looked up within their length, typing by word and by glyph, choices,
// numbers, the placement of lines, pauses, immediate windows, the language patches, the runtime's
// answer poll, and where the frame's glyphs land; on a 32 x 32 font of solid cells.
#include "prog/menu/mes/mes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menu_env.h"
#include "menu/menu_fixtures.h"
#include "prog/effect/frame/frame_requests.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"

namespace menu_mes_mes_test {

namespace {

using namespace menutest;
using Codes = std::vector<uint16_t>;

enum : uint16_t { SPEED = 5, ITEM = 7, CHOICE = 8, PAUSE = 9, NUMBER = 10, CALL = 2, COLOUR = 6, LINE = 3 };

std::vector<int> g_sounds;

class Messages : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(FontAttach(32, 32, font_.data(), uint32_t(font_.size()), FONT_COMMON));
    ASSERT_TRUE(FontAttach(32, 32, font_.data(), uint32_t(font_.size()), FONT_SYSTEM));
    for (MesWindow& w : g_MesSystem.windows) w = MesWindow();
    for (int i = 0; i < MES_BUFFERED_WINDOWS; ++i) g_MesSystem.windows[i].buffer = buffers_[i];
    g_sounds.clear();
    MesSoundSinkSet([](int s) { g_sounds.push_back(s); });
    g_PadWork.TRG = 0;
  }
  void TearDown() override {
    MesSoundSinkSet(nullptr);
    for (int b = 0; b < MES_BANKS; ++b) MesBankSet(b, nullptr, 0, 0);
    for (MesWindow& w : g_MesSystem.windows) w = MesWindow();
    for (int s = 0; s < FONT_RECORDS; ++s) FontRelease(s);
    g_PadWork.TRG = 0;
    ScreenTest::TearDown();
  }
  // Bank 0 of the messages, opened as message n in window 0 with the flags (bank 0 added).
  MesWindow* Open(const std::vector<Codes>& messages, uint32_t flags = 0, int n = 0, int window = 0) {
    bank_ = LanguageBank(messages);
    MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
    MesSetStyle(window, 0);
    MesOpen(static_cast<uint16_t>(n), 100, 100, flags | 0x1, window, 0, MES_FONT_BY_FLAGS);
    return MesWindowGet(window);
  }
  // One frame of the buffered windows with the newly pressed bits.
  static void Step(uint32_t trg = 0) {
    g_PadWork.TRG = trg;
    MesStepBuffered();
    g_PadWork.TRG = 0;
  }
  static int Typed(const MesWindow* w) { return static_cast<int>(w->cursor - w->buffer); }
  static std::vector<int> Glyphs(const MesWindow* w) {
    std::vector<int> g;
    for (const MesGlyph* p = w->buffer; p < w->cursor; ++p) g.push_back(p->glyph);
    return g;
  }
  // A glyph's typed width in style 0 (22 of 32 wide, letter spacing -1).
  static int Width(char c) {
    int left, right;
    FontGlyphExtent(g_FontRecords[FONT_COMMON], static_cast<uint32_t>(c - 32), &left, &right);
    return static_cast<int>((right - left) * (22.0f / 32.0f)) - 1;
  }

  Bytes font_ = FontFile(512, 256, 32, Widths(96));
  Bytes bank_;
  MesGlyph buffers_[MES_BUFFERED_WINDOWS][MES_BUFFER_GLYPHS];
};

TEST_F(Messages, BanksAnswerTheirColumnsMessagesAndNothingPastTheirCount) {
  const Bytes bank = LanguageBankColumns({{Message(Text("j"))}, {Message(Text("e")), Message(Text("two"))}, {Message(Text("f"))}});
  MesBankSet(MES_BANK_ROOM, bank.data(), uint32_t(bank.size()), 0);
  MesSetLanguage(4);  // French: column 2
  EXPECT_EQ(MesBankCount(MES_BANK_ROOM), 1u);
  EXPECT_EQ(MesBankMessage(0, MES_BANK_ROOM).base[MesBankMessage(0, MES_BANK_ROOM).at + 2], 128 + 'f' - 32);
  MesSetLanguage(1);
  EXPECT_EQ(MesBankCount(MES_BANK_ROOM), 2u);
  EXPECT_TRUE(MesBankMessage(1, MES_BANK_ROOM).Valid());
  EXPECT_FALSE(MesBankMessage(2, MES_BANK_ROOM).Valid());
  // A direct table is checked against its count too, and offsets against the length.
  const Bytes table = MesTable({Message(Text("d"))});
  MesBankSet(MES_BANK_SCREEN, table.data(), uint32_t(table.size()), 1);
  EXPECT_TRUE(MesBankMessage(0, MES_BANK_SCREEN).Valid());
  EXPECT_FALSE(MesBankMessage(1, MES_BANK_SCREEN).Valid());
  // Banks whose tables or messages leave their length are refused whole, with a line naming them.
  Bytes countOut = table, messageOut = bank;
  Put32(countOut, 4, 3);
  Put32(messageOut, DwrLoadLE32(bank.data() + 8) + 8, 5000);  // the English table's message 0
  struct Case {
    const Bytes* bytes;
    uint32_t length, direct;
    const char* line;
  } cases[] = {
      {&table, 10, 1, "message bank block: bank 2: the direct table's 1 messages leave its 10 bytes"},
      {&countOut, uint32_t(countOut.size()), 1, "the direct table's 3 messages"},
      {&bank, 20, 0, "shorter than the language header"},
      {&messageOut, uint32_t(messageOut.size()), 0, "message 0 of the English table"},
  };
  for (const Case& c : cases) {
    MesBankSet(MES_BANK_SCREEN, c.bytes->data(), c.length, c.direct);
    EXPECT_FALSE(MesBankMessage(0, MES_BANK_SCREEN).Valid()) << c.line;
    EXPECT_NE(std::strstr(RoomBlockLastError(), c.line), nullptr) << RoomBlockLastError();
  }
  EXPECT_FALSE(MesBankMessage(0, 5).Valid());
  // A number past the bank opens message 0 of bank 0; without bank 0 the window stays shut.
  MesWindow* w = Open({Message(Text("zero"))}, 0x2, 7);
  EXPECT_EQ(w->code.at, MesBankMessage(0, MES_BANK_SYSTEM).at);
  MesBankSet(MES_BANK_SYSTEM, nullptr, 0, 0);
  MesClose(0);
  MesOpen(7, 0, 0, 0x4, 0, 0, 0);
  EXPECT_FALSE(w->liveFlags & MES_LIVE_OPEN);
}

TEST_F(Messages, WesternTextTypesWordByWordAndJapaneseGlyphByGlyph) {
  const Codes m = Message(Cat(Codes{SPEED, 2}, Text("ab cd")));
  for (uint8_t language : {1, 0}) {
    g_OptionWork->language = language;
    MesWindow* w = Open({m});
    std::vector<int> typed;
    for (int f = 0; f < 7; ++f) {
      Step();
      typed.push_back(Typed(w));
    }
    if (language == 1) EXPECT_EQ(typed, (std::vector<int>{2, 2, 4, 4, 4, 4, 4}));
    else EXPECT_EQ(typed, (std::vector<int>{0, 0, 1, 1, 2, 2, 2}));
  }
  // Speed 0 (flag 0x40) types the page at once; confirm finishes a page that types.
  g_OptionWork->language = 0;
  MesWindow* w = Open({m}, 0x40);
  Step();
  EXPECT_EQ(Typed(w), 4);
  Open({m});
  Step();
  EXPECT_EQ(Typed(w), 0);
  Step(PADW_CONFIRM);
  EXPECT_EQ(Typed(w), 4);
}

TEST_F(Messages, ThreeChoicesWrapPlayTheirSoundsAndGiveTheirResults) {
  const Codes m = Message(Cat(Cat(Cat(Codes{ITEM}, Text("A")), Cat(Codes{LINE, ITEM}, Text("B"))),
                              Cat(Cat(Codes{LINE, ITEM}, Text("C")), Codes{CHOICE})));
  MesWindow* w = Open({m}, 0x400 | 0x100000 | 0x200000);
  Step();
  EXPECT_EQ(w->choiceCount, 3);
  EXPECT_EQ(Glyphs(w)[0], 1);  // the cursor's marker lit
  Step(PADW_MENU_LEFT);        // before the first: the last
  EXPECT_EQ(w->choiceCursor, 2);
  EXPECT_EQ(Glyphs(w)[4], 1);
  EXPECT_EQ(Glyphs(w)[0], 0);
  EXPECT_EQ(g_sounds, (std::vector<int>{14}));
  Step(PADW_CONFIRM);
  EXPECT_EQ(w->choiceResult, 3);
  EXPECT_EQ(g_sounds, (std::vector<int>{14, 18}));
  // Cancel with 0x100000 and 0x200000: the last item.
  w = Open({m}, 0x100000 | 0x200000);
  Step();
  Step(PADW_CANCEL);
  EXPECT_EQ(w->choiceResult, 3);
  // A delay of 30 ignores the pad for 30 frames after the first visit.
  w = Open({m});
  w->choiceDelay = 30;
  Step();
  for (int f = 0; f < 30; ++f) Step(PADW_CONFIRM);
  EXPECT_EQ(w->choiceResult, 0);
  Step(PADW_CONFIRM);
  EXPECT_EQ(w->choiceResult, 1);
}

TEST_F(Messages, NumbersPrintTheirDigitsAndZerosPastTheirPlaces) {
  const Codes m = Message({NUMBER});
  struct Case {
    uint32_t value;
    uint16_t digits;
    std::vector<int> glyphs;
  } cases[] = {
      {0, 0, {3}},                  // a single zero
      {1234, 3, {3, 3, 3}},         // the surplus places print zeros
      {1234, 0, {4, 5, 6, 7}},      // as many digits as it has
      {0xFFFFFFFFu, 2, {}},         // nothing
      {7, 12, std::vector<int>(9, 3)},  // ten digits at most
  };
  for (const Case& c : cases) {
    MesWindow* w = Open({m}, 0x40);
    MesSetNumber(0, c.value, c.digits, 0);
    Step();
    std::vector<int> want = c.glyphs;
    if (c.digits == 12) want.push_back(10);
    EXPECT_EQ(Glyphs(w), want) << c.value;
  }
  // Printed, the slot shows the same number again; the second code prints the second slot.
  MesWindow* w = Open({Message({NUMBER, NUMBER})}, 0x40);
  MesSetNumber(0, 42, 2, 0);
  MesSetNumber(0, 5, 1, 1);
  Step();
  EXPECT_EQ(Glyphs(w), (std::vector<int>{7, 5, 8}));
  Open({Message({NUMBER})}, 0x40);
  Step();
  EXPECT_EQ(Glyphs(w), (std::vector<int>{7, 5}));
  EXPECT_EQ(MesSetNumber(0, 1, 1, 2), 0u);  // no third slot
}

TEST_F(Messages, LinesAreCentredOnTheWidestOrEachOnItsOwnAndBlocksVertically) {
  const Codes m = Message(Text("ab\nabcd"));
  const int w2 = Width('a') + Width('b'), w4 = w2 + Width('c') + Width('d');
  MesWindow* w = Open({m}, 0x40);
  Step();
  EXPECT_EQ(w->buffer[0].x, (512 - w4) >> 1);
  EXPECT_EQ(w->buffer[2].x, (512 - w4) >> 1);
  w = Open({m}, 0x40 | 0x80000);
  Step();
  EXPECT_EQ(w->buffer[0].x, (512 - w2) >> 1);
  EXPECT_EQ(w->buffer[2].x, (512 - w4) >> 1);
  w = Open({m}, 0x40 | 0x20000 | 0x40000);  // right-aligned at the given x
  Step();
  EXPECT_EQ(w->buffer[0].x, 100 - w2);
  w = Open({Message(Text("a\nb\nc"))}, 0x40 | 0x10000);
  Step();
  EXPECT_EQ(w->buffer[0].y, (384 - 25 * 3) / 2);
  EXPECT_EQ(w->buffer[0].y, 154);
}

TEST_F(Messages, APauseOfFFFFHoldsUntilResumedAndAnImmediateWindowGoesAfterAFrame) {
  MesWindow* w = Open({Message(Cat(Cat(Text("a"), Codes{PAUSE, 0xFFFF}), Text("b")))}, 0x40);
  for (int f = 0; f < 5; ++f) Step();
  EXPECT_EQ(Typed(w), 1);
  MesResume(0);
  Step();
  EXPECT_EQ(Typed(w), 2);
  // Window 5 has no buffer: its glyphs are drawn as they are typed.
  MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
  MesSetStyle(5, 0);
  const size_t before = GameNodeListGet(15)->NodeCount(0);
  RunBucket(15);
  MesOpen(0, 0, 0, 0x81, 5, 0, 0);
  MesStepImmediate();
  EXPECT_EQ(GameNodeListGet(15)->NodeCount(0), before + 2);
  MesStepImmediate();  // not opened again: closes after this step
  EXPECT_FALSE(MesWindowGet(5)->liveFlags & MES_LIVE_OPEN);
}

TEST_F(Messages, BadCodesAndNumbersAreBounded) {
  // Window numbers of 16 and more are ignored.
  MesOpen(0, 0, 0, 1, 16, 0, 0);
  MesClose(16);
  MesResume(16);
  MesSetStyle(-1, 0);
  EXPECT_EQ(MesWindowGet(16), nullptr);
  // Seventeen lines keep to sixteen line records; nine items to eight.
  Codes lines;
  for (int i = 0; i < 17; ++i) lines = Cat(lines, Cat(Text("a"), Codes{LINE}));
  MesWindow* w = Open({Message(lines)}, 0x40);
  Step();
  EXPECT_EQ(w->line, 15);
  Codes items;
  for (int i = 0; i < 9; ++i) items = Cat(items, Codes{ITEM});
  w = Open({Message(Cat(items, Codes{CHOICE}))}, 0x40);
  Step();
  EXPECT_EQ(w->choiceCount, 8);
  // A code from 24 to 127 ends the text; a call past the bank's count stops it there.
  w = Open({Message(Cat(Text("a"), Cat(Codes{40}, Text("b"))))}, 0x40);
  Step();
  Step();
  EXPECT_TRUE(w->runFlags & MES_RUN_FINISHED);
  EXPECT_EQ(Typed(w), 1);
  w = Open({Message(Cat(Cat(Text("a"), Codes{CALL, 9}), Text("b")))}, 0x40);
  for (int f = 0; f < 3; ++f) Step();
  EXPECT_EQ(Typed(w), 1);
  EXPECT_TRUE(w->runFlags & MES_RUN_RUNNING);
  // A message that calls itself ends its frame; a colour past the table changes nothing.
  w = Open({Message(Codes{CALL, 0}), Message(Cat(Codes{COLOUR, 40}, Text("c")))}, 0x40);
  Step();
  EXPECT_TRUE(w->liveFlags & MES_LIVE_OPEN);
  w = Open({Message(Codes{CALL, 0}), Message(Cat(Codes{COLOUR, 40}, Text("c")))}, 0x40, 1);
  Step();
  EXPECT_EQ(w->buffer[0].colour, g_MesColours[0]);
}

TEST_F(Messages, LanguagePatchesWriteTheWindowsCopyNotTheBank) {
  Codes text;
  for (int i = 0; i < 100; ++i) text.push_back(128 + 33);  // 'A'
  MesWindow* w = Open({Message(text)}, 0x40);
  const Bytes before = bank_;
  MesLangBlank();  // English: codes 82 to 93 of the message
  EXPECT_EQ(bank_, before);
  Step();
  EXPECT_EQ(Typed(w), 100 - 12);
  const int space = static_cast<int>(8 * 22.0f / 32.0f);
  EXPECT_EQ(w->buffer[80].x + Width('A') + space, w->buffer[81].x);  // the space, then nothing
  w = Open({Message(Text("old"))}, 0x40);
  const Bytes old = bank_;
  MesLangReplace(2, 2);
  Step();
  EXPECT_EQ(Typed(w), 34);  // "Hold the aim button to ready your weapon." less its spaces
  EXPECT_EQ(bank_, old);
  MesLangReplace(9, 9);  // no such text: nothing changes
  EXPECT_EQ(Typed(w), 34);
}

TEST_F(Messages, TheEndGivesTheGameFlagsBackUnlessTheWindowNeverTookThem) {
  g_SystemWork->room.gameFlags = 0x1234;
  MesWindow* w = Open({Message(Text("a"))}, 0x40);
  EXPECT_EQ(g_SystemWork->room.gameFlags, 0xFFFFFFBFu);
  Step();
  Step();
  EXPECT_EQ(g_SystemWork->room.gameFlags, 0x1234u);
  EXPECT_FALSE(w->liveFlags & MES_LIVE_OPEN);
  EXPECT_TRUE(w->runFlags & MES_RUN_FINISHED);
  // An immediate window saves nothing at its open, so it gives nothing back at its end.
  w = Open({Message(Text("a"))}, 0x80);
  g_SystemWork->room.gameFlags = 0x55;
  Step();
  Step();
  Step();
  EXPECT_EQ(g_SystemWork->room.gameFlags, 0x55u);
}

TEST_F(Messages, TheRuntimesPollReadsTheLastQuestionAndAcknowledgesAFinishedWait) {
  bank_ = LanguageBank({Message(Codes{CHOICE}), Message(Cat(Codes{ITEM, ITEM}, Codes{CHOICE}))});
  MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
  MesTextStyleSet(0);
  MesWindowOpen(1, 100, 100, 0x51, 0, 0, 4);
  MesAnswerSetPending();
  MesWindowOpen(0, 0, 0, 0xF1, 1, 0, 4);  // an immediate prompt: asks nothing
  EXPECT_EQ(MesAnswerGet(), 0);
  Step();
  Step(PADW_MENU_RIGHT);
  Step(PADW_CONFIRM);
  EXPECT_EQ(MesAnswerGet(), 2);
  // A button wait answers 1 once it has ended.
  MesWindowOpen(0, 100, 100, 0x1, 0, 0, 4);
  Step();
  EXPECT_EQ(MesAnswerGet(), 0);
  Step(PADW_CONFIRM);
  Step();
  EXPECT_EQ(MesAnswerGet(), 1);
  EXPECT_EQ(MesFontHeight(0), 32);
  EXPECT_EQ(MesFontHeight(1), 25);
}

TEST_F(Messages, AWindowForgetsABankThatIsGoneAndOpensNothingWithoutOne) {
  MesWindow* w = Open({Message(Text("abc"))}, 0x40);
  const Bytes other = LanguageBank({Message(Text("x"))});
  MesBankSet(MES_BANK_SYSTEM, other.data(), uint32_t(other.size()), 0);  // its data are no bank's now
  EXPECT_FALSE(w->code.Valid());
  MesClose(0);
  MesOpen(0, 0, 0, 0, 0, 0, 0);  // no bank: the code it had
  EXPECT_FALSE(w->liveFlags & MES_LIVE_OPEN);
}

TEST_F(Messages, AWindowWithoutItsFontRunsItsCodesAndDrawsNothing) {
  FontRelease(FONT_COMMON);
  MesWindow* w = Open({Message(Cat(Cat(Codes{ITEM}, Text("Yes")), Cat(Codes{LINE, ITEM}, Codes{CHOICE})))}, 0x40);
  Step();
  Step(PADW_MENU_RIGHT);
  Step(PADW_CONFIRM);
  EXPECT_EQ(w->choiceResult, 2);
  MesDrawAll();
  EXPECT_TRUE(Sprites(RunBucket(15)).empty());
}

TEST_F(Messages, BufferedGlyphsDrawInBucketFifteenAndImmediateOnesJoinItsListAfterIt) {
  bank_ = LanguageBank({Message(Text("ab")), Message(Text("xyz"))});
  MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
  MesSetStyle(0, 0);
  MesSetStyle(6, 0);
  MesOpen(0, 0, 0, 0x41, 0, 0, 0);
  MesOpen(1, 0, 0, 0xC1, 6, 0, 0);
  // The frame loop's order: buffered step, draw registration, the frame draw, immediate step.
  MesWindowsDrawEarly();
  MesWindowsStep();
  FrameDrawRequests();
  DwrNodeList* fifteen = GameNodeListGet(15);
  EXPECT_EQ(fifteen->NodeCount(0), 2u);
  MesWindowsDraw();
  EXPECT_EQ(fifteen->NodeCount(0), 5u);  // drawn with the list this frame
  g_SystemWork->stopFlags = 0x800;
  NextFrame();
  MesWindowsStep();
  EXPECT_TRUE(RunBucket(15).empty());
}

// The calls the screens make beside the open: a question's cursor (put past the last item it starts
// on the last), the run flags (a window that is shut answers finished), the colour table's entries.
TEST_F(Messages, ScreensSetTheCursorReadTheRunFlagsAndFillTheColourTable) {
  const Codes twoChoices = Message(Cat(Cat(Codes{ITEM}, Text("Y")), Cat(Cat(Codes{LINE, ITEM}, Text("N")), Codes{CHOICE})));
  MesWindow* w = Open({twoChoices}, 0x40);
  MesSetCursor(0, 1);
  Step();
  EXPECT_EQ(Glyphs(w)[2], 1);  // the second marker lit
  Step(PADW_CONFIRM);
  EXPECT_EQ(w->choiceResult, 2);
  for (int past : {2, 7, 300}) {
    w = Open({twoChoices}, 0x40);
    MesSetCursor(0, past);
    Step();
    EXPECT_EQ(w->choiceCursor, 1) << past;
    Step(PADW_CONFIRM);
    EXPECT_EQ(w->choiceResult, 2) << past;  // never an answer the question does not have
  }
  w = Open({twoChoices}, 0x40);
  MesSetCursor(0, -3);
  MesSetCursor(MES_WINDOW_COUNT, 1);
  Step();
  EXPECT_EQ(w->choiceCursor, 0);

  // Running while it types or waits; finished at the end, still running when it stays open; a shut
  // window (closed early, never opened, or none) answers finished.
  w = Open({Message(Codes{PAUSE, 0xFFFF})}, 0x40);
  Step();
  EXPECT_EQ(MesRunFlags(0), MES_RUN_RUNNING);
  MesResume(0);
  Step();
  Step();
  EXPECT_EQ(MesRunFlags(0), MES_RUN_FINISHED);
  Open({Message(Text("a"))}, 0x40 | MES_OPEN_STAY);
  Step();
  Step();
  EXPECT_EQ(MesRunFlags(0), MES_RUN_RUNNING | MES_RUN_FINISHED);
  Open({Message(Text("a"))}, 0x40);
  MesClose(0);
  EXPECT_EQ(MesRunFlags(0), MES_RUN_FINISHED);
  EXPECT_EQ(MesRunFlags(9), MES_RUN_FINISHED);
  EXPECT_EQ(MesRunFlags(MES_WINDOW_COUNT), MES_RUN_FINISHED);

  // Entries 8 and 9 colour a window at its open and at code 6; an index past the table is ignored.
  const uint8_t owned[4] = {0x10, 0x20, 0x30, 0x40}, missing[4] = {0x50, 0x60, 0x70, 0x80};
  const uint32_t last = g_MesColours[MES_COLOURS - 1];
  MesColourTableSet(8, owned);
  MesColourTableSet(9, missing);
  MesColourTableSet(MES_COLOURS, owned);
  MesColourTableSet(-1, owned);
  EXPECT_EQ(g_MesColours[MES_COLOURS - 1], last);
  bank_ = LanguageBank({Message(Cat(Text("a"), Cat(Codes{COLOUR, 9}, Text("b"))))});
  MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
  MesOpen(0, 0, 0, 0x41, 0, 8, 0);
  Step();
  EXPECT_EQ(w->buffer[0].colour, 0x10203040u);
  EXPECT_EQ(w->buffer[1].colour, 0x50607080u);
  const uint8_t none[4] = {};
  MesColourTableSet(8, none);
  MesColourTableSet(9, none);
}

// The scenario's calls: the answer cursor of the question asking or of the next one opened, the busy
// bit, and an event's bank as bank 1 with its length.
TEST_F(Messages, TheScenarioSetsTheAnswerCursorReadsTheBusyBitAndBringsItsBank) {
  const Codes twoChoices = Message(Cat(Codes{ITEM, ITEM}, Codes{CHOICE}));
  bank_ = LanguageBank({twoChoices, Message(Text("prompt"))});
  MesBankSet(MES_BANK_SYSTEM, bank_.data(), uint32_t(bank_.size()), 0);
  MesTextStyleSet(0);
  MesAnswerCursorSet(1);                  // before the question, as the message command does
  MesWindowOpen(1, 0, 0, 0xC1, 1, 0, 4);  // an immediate prompt does not take it
  MesWindowOpen(0, 100, 100, 0x51, 0, 0, 4);
  EXPECT_EQ(MesWindowGet(0)->choiceCursor, 1);
  Step();
  Step(PADW_CONFIRM);
  EXPECT_EQ(MesAnswerGet(), 2);
  MesWindowOpen(0, 100, 100, 0x51, 0, 0, 4);  // the next question starts on the first again
  EXPECT_EQ(MesWindowGet(0)->choiceCursor, 0);
  MesAnswerCursorSet(1);  // while it asks: at once
  EXPECT_EQ(MesWindowGet(0)->choiceCursor, 1);
  EXPECT_EQ(MesWindowBusy(0), 1);
  MesClose(0);
  EXPECT_EQ(MesWindowBusy(0), 0);
  EXPECT_EQ(MesWindowBusy(MES_WINDOW_COUNT), 0);

  const Bytes event = LanguageBank({Message(Text("evt"))});
  MesEventBankSet(event.data(), uint32_t(event.size()));
  EXPECT_EQ(MesBankCount(MES_BANK_ROOM), 1u);
  EXPECT_EQ(MesBankMessage(0, MES_BANK_ROOM).base, event.data());
  MesEventBankSet(event.data(), 20);  // shorter than its header: refused, named
  EXPECT_FALSE(MesBankMessage(0, MES_BANK_ROOM).Valid());
  EXPECT_NE(std::strstr(RoomBlockLastError(), "bank 1"), nullptr) << RoomBlockLastError();
}

}  // namespace

}  // namespace menu_mes_mes_test
