/*
 * Lets the player pick a collected document from category lists and read it page by page with its
 * picture. SsFileScreen::Enter allocates one SsFileWork, hangs it on the context and creates an
 * index node and a reader node linked to each other. The index fills the work with what to read
 * and moves to the reader, which turns pages and streams pictures from those fields.
 * SsFileScreen::Run steps the current node once per frame, acts on the index's result or the
 * reader's closed flag, then follows the node's next link. While the tab bar is up it takes the
 * input and neither node runs.
 */
#include "prog/menu/subscreen/ss_file.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstring>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_draw_queue.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/option_lang.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"

namespace {

constexpr int S = MENU_LAYOUT_SCREEN;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

// Bank 0's texts come from the common data's text slot, as the communicator's and the shop's do (slot 5
// holds the screens' texture pack).
enum : uint32_t { FILE_SLOT_TEXT = 4, FILE_SLOT_TEXTURES = 5, FILE_SLOT_SET25 = 7, FILE_SLOT_SET30 = 8, FILE_SLOT_SET29 = 9,
                  FILE_SLOT_TRANSCRIPTS = 9, COMMON_SLOT_SET20 = 12, COMMON_SLOT_TEXT = 4, COMMON_SLOT_LIGHTS = 18 };
enum : int { SET_CURSORS = 20, SET_LIST = 25, SET_PAGES = 29, SET_READER = 30 };
enum : int { BANK_CASE = 0, BANK_SCREEN = 2, BANK_NAMES = 3 };
enum : int { WINDOW_PAGE = 0, WINDOW_PAGE_B = 1, WINDOW_CAPTION = 4, WINDOW_ROW_FIRST = 8 };
enum : int { EL_COLOUR_A = 249, EL_COLOUR_B = 248, EL_GAUGE = 252, EL_GAUGE_LEFT = 254, EL_GAUGE_RIGHT = 253 };
enum : int { EL_ROW_HIGHLIGHT = 17, EL_ROW_TEXT = 33, EL_READER_TEXT = 254, EL_MARKER = 252, EL_MARKER_A = 253, EL_MARKER_B = 251 };
enum : int { EL_PAGE_DIGITS = 16, EL_PREVIOUS = 1, EL_NEXT = 2, EL_END = 3 };
enum : int { COLOUR_OWNED = 8, COLOUR_NONE = 9 };
enum : int { SE_OPEN = 30, SE_LATER = 31, SE_ROW = 32, SE_CATEGORY = 33, SE_READ = 4, SE_MISSING = 36, SE_CLOSE_PAGE = 35,
             SE_PAGE = 34, SE_TAB = 10 };
enum : int { RESULT_NONE = 0, RESULT_CLOSE = 1, RESULT_TABS = 2 };
enum : uint16_t { CALL_NONE = 24, MUSIC_SPECIAL = 68 };
enum : uint32_t { SYS_FLAG_NUMBER_NO_PARTNER = 19 };
enum : int { LATER_SOUND_FRAMES = 10, SPECIAL_PICTURE_OFFSET = 21, PICTURE_SIZE = 336, PICTURE_BUCKET = 13, PICTURE_PRIORITY = 3 };
enum : uint16_t { FIRST_MESSAGE_REPLACED = 63, FIRST_MESSAGE_ENGLISH = 157 };
// Indexed by the kind of reading: FillReading takes 1 for plain documents and 2 for the second
// style, and the transcript branch of the index takes 3.
constexpr uint32_t kWindowKinds[4] = {0, 0x30054, 0x80054, 0x3010054};
enum : int { STYLE_PLAIN = 0, STYLE_SECOND = 1, STYLE_TRANSCRIPT = 2 };
enum : int { WINDOW_STYLE_PLAIN = 7, WINDOW_STYLE_SECOND = 8, WINDOW_STYLE_TRANSCRIPT = 4 };
enum : int { GLYPH_JAPANESE = 28, FONT_DOCUMENT = 2 };

// Category contents before sorting.
constexpr uint16_t kCategory0[] = {172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183};
// Item 79 stands last on purpose of position: SsFileIndexBuild can cut this list to nine entries,
// and the cut drops whatever is at the end.
constexpr uint16_t kCategory1[] = {72, 73, 74, 75, 76, 77, 78, 80, 244, 79};
constexpr uint16_t kCategory2[] = {245, 246, 247, 248, 249, 250, 251};
constexpr uint16_t kCategory3[] = {262, 263, 264, 265, 266};
struct CategoryList {
  const uint16_t* items;
  int count;
};
// Each count has to match its array and stay within SS_FILE_ROWS, since SsFileIndexBuild writes
// that many entries into a row of that length.
constexpr CategoryList kCategories[SS_FILE_CATEGORIES] = {{kCategory0, 12}, {kCategory1, 10}, {kCategory2, 7}, {kCategory3, 5}};
constexpr int kCategoryCaption[SS_FILE_CATEGORIES] = {3, 4, 5, 64};
enum : int { MESSAGE_EXTRA_ROW = 2 };

// First message of each document, indexed by document number less one. Documents 30 to 34 share
// 156, but the reader opens no text for them.
constexpr uint16_t kFirstMessage[SS_FILE_DOCUMENTS] = {0,   5,   12,  16,  21,  23,  28,  34,  38,  43,  50,  55,
                                                       59,  63,  70,  80,  88,  93,  99,  103, 108, 116, 120, 127,
                                                       129, 133, 140, 144, 150, 156, 156, 156, 156, 156};
// Page counts: Japanese, then every other language.
constexpr uint8_t kPages[SS_FILE_DOCUMENTS][2] = {
    {5, 5}, {6, 7}, {4, 4}, {5, 5}, {2, 2}, {5, 5}, {6, 6}, {4, 4}, {5, 5}, {6, 7}, {5, 5}, {4, 4},
    {4, 4}, {4, 7}, {6, 10}, {7, 8}, {5, 5}, {5, 6}, {4, 4}, {4, 5}, {6, 8}, {3, 4}, {6, 7}, {2, 2},
    {4, 4}, {5, 7}, {4, 4}, {4, 6}, {5, 6}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}};

// Each threshold is the first page, counted from 1, of a picture part. Thresholds must rise,
// because the part number is the count of thresholds that the page has reached.
struct Split {
  int document;
  uint8_t thresholds[5];
  int count;
};
constexpr Split kSplits[] = {{1, {1, 2, 3, 4, 5}, 5}, {2, {1, 5}, 2},    {3, {1, 2, 3, 4}, 4}, {7, {1, 5}, 2},
                             {9, {1, 2, 3, 4, 5}, 5}, {13, {1, 3}, 2},   {21, {1, 4}, 2}};
// Document 16 has seven pages in Japanese and eight otherwise, so its second picture starts on
// page 5 or on page 6.
constexpr uint8_t kSplit16Japanese[] = {1, 5}, kSplit16Other[] = {1, 6};
// Documents whose later parts are per-language pictures, with their last letter.
struct LanguagePictures {
  int document;
  char last;
};
constexpr LanguagePictures kLanguagePictures[] = {{1, 'e'}, {3, 'd'}, {9, 'd'}};
// Documents whose first page the second close button also closes.
constexpr uint16_t kSecondClose[] = {172, 174, 180};
// Pages replaced by the message system's per-language texts (documents of style 1).
struct Replaced {
  // Matched against the absolute message number, not the page. For example 39 is page 2 of
  // document 9, whose messages start at 38.
  uint16_t message;
  int type, kind;
};
constexpr Replaced kReplaced[] = {{2, 1, 3}, {13, 2, 2}, {39, 3, 2}};

bool Japanese() { return g_OptionWork->language == 0; }
// When this holds, the screen opens in category 3 and no category gets the extra transcript row.
bool NoPartner() { return (g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) != 0; }

// Run rewrites the result on each call and SsFileScreen reads it right after, so a value lasts for
// one frame.
class ResultNode : public SsNode {
 public:
  ResultNode() : SsNode(1) {}
  int result = RESULT_NONE;
};

// Prepares the work for the reader, which takes its style, window flags, first message and page
// count from here. It must run before the reader's Enter. An item that maps to no document leaves
// the work as it was.
void FillReading(SsFileWork* w, uint16_t item) {
  const int d = SsFileDocument(item);
  if (d < 1) return;
  const bool second = d == 1 || d == 3 || d == 9;
  w->document = static_cast<uint8_t>(d);
  w->firstMessage = kFirstMessage[d - 1];
  // Only document 14 starts at message 63. In language 1 its seven pages are read from 157 to 163
  // instead.
  if (g_OptionWork->language == 1 && w->firstMessage == FIRST_MESSAGE_REPLACED) w->firstMessage = FIRST_MESSAGE_ENGLISH;
  w->colour = 0;
  w->windowFlags = kWindowKinds[second ? 2 : 1];
  w->style = second ? STYLE_SECOND : STYLE_PLAIN;
  w->pageCount = static_cast<uint8_t>(SsFilePageCount(d));
  w->special = item >= 262 && item <= 266;
  // A transcript read earlier leaves this set, and a set flag would suppress the document's
  // picture and page numbers.
  w->messageFile = 0;
  w->page = 0;
}

// The row of the cursor: -1 the extra row, else the index entry.
int RowEntry(const SsFileWork* w, int row) { return row - w->extraRow[w->category]; }

// With an extra row, row 0 maps to entry -1 and row 1 to entry 0, so a category of seven documents
// counts eight rows. Without it, row and entry are equal.
int RowCount(const SsFileWork* w) { return w->size[w->category] + w->extraRow[w->category]; }

// Called each frame before the nodes run. It first loads the two text colours from layout
// elements, then reopens the caption and the five row windows from the current scroll position.
void DrawIndex(SsContext* c, SsFileWork* w) {
  uint8_t colour[4] = {};
  L().GetColour(S, SET_LIST, EL_COLOUR_A, colour);
  L().MesColour(COLOUR_OWNED, colour);
  L().GetColour(S, SET_LIST, EL_COLOUR_B, colour);
  L().MesColour(COLOUR_NONE, colour);
  int x = 0, y = 0;
  MenuTextPosition({S, SET_LIST, 0}, &x, &y);
  L().MesOpen(kCategoryCaption[w->category], x, y, MES_BANK0 | MES_IMMEDIATE, WINDOW_CAPTION, 0, 0);
  SsGauge(w->firstRow, SS_FILE_ROWS_SHOWN, RowCount(w), {S, SET_LIST, EL_GAUGE}, {S, SET_LIST, EL_GAUGE_LEFT},
          {S, SET_LIST, EL_GAUGE_RIGHT});
  // While the cursor is still on the category row, no list row is highlighted, although cursorRow
  // keeps its value.
  for (int k = 0; k < SS_FILE_ROWS_SHOWN; ++k) L().Show(S, SET_LIST, EL_ROW_HIGHLIGHT + k, w->mode == SS_FILE_LIST && w->firstRow + k == w->cursorRow);
  for (int k = 0; k < SS_FILE_ROWS_SHOWN; ++k) {
    const int row = w->firstRow + k;
    const int window = WINDOW_ROW_FIRST + k;
    // A window past the end of the list is closed, or it would keep the text of a longer category
    // shown before.
    if (row >= RowCount(w)) {
      L().MesClose(window);
      continue;
    }
    MenuTextPosition({S, SET_LIST, EL_ROW_TEXT + k}, &x, &y);
    const int entry = RowEntry(w, row);
    if (entry < 0) {
      // The extra row stays visible with no call recorded, but in the other colour; confirming it
      // then just plays the refusal sound.
      const int col = SsCommLastCall() == CALL_NONE ? COLOUR_NONE : COLOUR_OWNED;
      L().MesOpen(MESSAGE_EXTRA_ROW, x, y, MES_BANK0 | MES_IMMEDIATE, window, col, 0);
    } else if (w->index[w->category][entry].item >= 0) {
      L().MesOpen(w->index[w->category][entry].item, x, y, MES_BANK3 | MES_IMMEDIATE, window, COLOUR_OWNED, 0);
    } else {
      // A missing document still takes up a row and the cursor can stand on it. The sort puts
      // these blanks at the bottom.
      L().MesClose(window);
    }
  }
  (void)c;
}

void ReaderStyle(SsFileWork* w) {
  switch (w->style) {
    case STYLE_SECOND: L().MesStyle(WINDOW_PAGE, WINDOW_STYLE_SECOND); break;
    case STYLE_TRANSCRIPT:
      L().MesStyle(WINDOW_PAGE, WINDOW_STYLE_TRANSCRIPT);
      L().MesStyle(WINDOW_PAGE_B, WINDOW_STYLE_TRANSCRIPT);
      break;
    default: L().MesStyle(WINDOW_PAGE, WINDOW_STYLE_PLAIN); break;
  }
}

// The message is the first message plus the zero-based page: page 3 of document 2 is 5 + 2 = 7.
// Used both on entering the reader and for each page turn.
void OpenPage(SsFileWork* w) {
  int x = 0, y = 0;
  MenuTextPosition({S, SET_READER, EL_READER_TEXT}, &x, &y);
  const int message = w->firstMessage + w->page;
  L().MesOpen(message, x, y, w->windowFlags, WINDOW_PAGE, w->colour, FONT_DOCUMENT);
  if (w->style == STYLE_SECOND)
    for (const Replaced& r : kReplaced)
      if (r.message == message) L().MesLangReplace(r.type, r.kind);
}

// ---- The index ------------------------------------------------------------------------------------

class SsFileIndexNode : public ResultNode {
 public:
  int Run(SsContext* c) override {
    SsFileWork* w = SsFileWorkGet(c);
    result = RESULT_NONE;
    const uint32_t trg = Trg(), rep = Rep();
    // Tested before either mode, so a close request wins over other input of the same frame. The
    // skip button counts just for documents that set secondClose.
    if (SsCloseRequested(c) || (w->secondClose && (trg & PADW_SKIP))) {
      result = RESULT_CLOSE;
      return 0;
    }
    if (w->mode == SS_FILE_CATEGORY_ROW) {
      if (trg & (PADW_CANCEL | PADW_MENU_UP)) {
        // After opening straight at a document the tab bar can't be reached, so cancel does
        // nothing on the category row.
        if (!w->direct) result = RESULT_TABS;
      } else if (trg & (PADW_CONFIRM | PADW_MENU_DOWN)) {
        w->mode = SS_FILE_LIST;
        H().Sound(SE_ROW);
      } else if (!SysFlagTest(SYS_FLAG_NUMBER_NO_PARTNER) && (rep & (PADW_MENU_LEFT | PADW_MENU_RIGHT))) {
        // Once a playthrough is counted, categories 0 to 2 are open; before that the limit is
        // fileValue - 1. A fileValue of 2 gives 1, so categories 0 and 1. The cap of 2 keeps
        // category 3 out of reach from here; it is chosen when the screen is entered.
        const int highest = g_SystemWork->game.playthroughCount ? 2 : std::max(0, c->fileValue - 1);
        int category = w->category + ((rep & PADW_MENU_LEFT) ? -1 : 1);
        category = std::clamp(category, 0, std::min(highest, 2));
        if (category != w->category) {
          w->category = static_cast<uint8_t>(category);
          // The categories differ in length, so an old row could lie past the end of the new list.
          w->firstRow = w->cursorRow = 0;
          H().Sound(SE_CATEGORY);
        }
      }
      return 0;
    }
    // Up leaves the list just from its top row; cancel leaves it from any row and keeps the cursor
    // where it is.
    if ((trg & PADW_CANCEL) || ((trg & PADW_MENU_UP) && w->cursorRow == 0)) {
      w->mode = SS_FILE_CATEGORY_ROW;
      H().Sound(SE_ROW);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      const int entry = RowEntry(w, w->cursorRow);
      // The transcript fills the reading fields by hand instead of through FillReading. Document 0
      // together with messageFile tells the reader that there is no picture and no page counter.
      if (entry < 0 && SsCommLastCall() != CALL_NONE) {
        const uint32_t call = SsCommLastCall();
        SsScreenText(BANK_SCREEN, c->screenData, c->screenDataSize, FILE_SLOT_TRANSCRIPTS + call);
        w->windowFlags = kWindowKinds[3];
        w->style = STYLE_TRANSCRIPT;
        // The count comes from the bank, so the text has to be loaded into it first.
        w->pageCount = static_cast<uint8_t>(std::max(1, L().MesBankCount(BANK_SCREEN)));
        w->messageFile = 1;
        w->firstMessage = 0;
        w->page = 0;
        w->special = 0;
        w->document = 0;
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_READ);
      } else if (entry >= 0 && w->index[w->category][entry].item >= 0) {
        for (int win = 0; win < MES_WINDOWS; ++win) L().MesClose(win);
        // A transcript is loaded into this same bank, so the documents' own text is loaded again
        // before each reading.
        SsScreenText(BANK_SCREEN, c->screenData, c->screenDataSize, FILE_SLOT_TEXT);
        FillReading(w, static_cast<uint16_t>(w->index[w->category][entry].item));
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_READ);
      } else {
        H().Sound(SE_MISSING);
      }
      return 0;
    }
    if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      const int rows = RowCount(w);
      // The inner max keeps the upper bound from falling below 0 for an empty list, as std::clamp
      // needs its bounds in order.
      const int row = std::clamp(w->cursorRow + ((rep & PADW_MENU_UP) ? -1 : 1), 0, std::max(0, rows - 1));
      if (row != w->cursorRow) {
        w->cursorRow = static_cast<uint8_t>(row);
        if (row < w->firstRow) w->firstRow = static_cast<uint8_t>(row);
        // Scrolls just far enough to show the cursor as the bottom row. From firstRow 0, moving to
        // row 5 gives 5 - 5 + 1 = 1, so rows 1 to 5 are shown.
        if (row >= w->firstRow + SS_FILE_ROWS_SHOWN) w->firstRow = static_cast<uint8_t>(row - SS_FILE_ROWS_SHOWN + 1);
        H().Sound(SE_ROW);
      }
    }
    return 0;
  }
};

// ---- The reader -----------------------------------------------------------------------------------

int PictureNumber(const SsFileWork* w) { return w->document + (w->special ? SPECIAL_PICTURE_OFFSET : 0); }

// Takes one step per frame: wait for a running read, start a read if the page needs another part,
// or draw the part in place. It does nothing for transcripts, or when the picture buffer could not
// be allocated.
void PictureStep(SsContext* c, SsFileWork* w) {
  if (w->messageFile || !w->picture) return;
  const int part = SsFilePicturePart(w->document, w->page + 1);
  if (w->partLoading) {
    // The page was turned to another part during the read. The read is dropped, and as partShown
    // is still 0, the next frame starts the right one.
    if (w->partLoading != part) {
      DvdCancel(w->pictureRequest, DVD_CANCEL_AUTO_FREE);
      w->partLoading = 0;
      return;
    }
    uint32_t size = 0;
    char name[SS_PATH_SIZE];
    // Special documents are offset by 21, so document 30 uses number 51; part 1 becomes the letter
    // a. The name is rebuilt on each poll.
    std::snprintf(name, sizeof name, "f%02d%c.tpl", PictureNumber(w), 'a' + part - 1);
    const int answer = SsPollFile(w->pictureRequest, name, SS_FILE_PICTURE_BUFFER, &size);
    if (answer == 0) return;
    // Cleared for failure as well as success. After a failure partShown stays 0, so the next frame
    // asks for the picture again.
    w->partLoading = 0;
    if (answer < 0) return;
    const char letter = static_cast<char>('a' + part - 1);
    // Part a comes from the pack that was just read. For the listed documents, later parts come
    // from a separate file: page 2 of document 3 is part b, within b to d.
    bool perLanguage = false;
    for (const LanguagePictures& p : kLanguagePictures)
      if (p.document == PictureNumber(w) && letter >= 'b' && letter <= p.last) perLanguage = true;
    if (perLanguage) {
      char folder[4] = "eng";
      OptionLangFolder(folder);
      char file[64];
      // The language appears twice, as folder and as suffix: with eng, part b of document 3 is
      // f03b_eng.argb in the eng folder.
      std::snprintf(file, sizeof file, "XFile\\Tex\\%s\\f%02d%c_%s.argb", folder, PictureNumber(w), letter, folder);
      H().SpriteLoadFile(0, file);
    } else {
      H().SpriteLoadPack(w->picture, SS_FILE_PICTURE_BUFFER);  // checked within the picture buffer
    }
    w->partShown = static_cast<int8_t>(part);
    return;
  }
  if (part != w->partShown) {
    // Detaches the old picture before the read below writes over the buffer it was loaded from.
    H().SpriteLoadPack(nullptr, 0);
    char name[SS_PATH_SIZE] = "SS/___/f00A.tpl";
    std::snprintf(name, sizeof name, "SS/___/f%02d%c.tpl", PictureNumber(w), 'a' + part - 1);
    // Offset 3 is where the placeholder begins. The call has to write just the three letters
    // there, since a terminator would cut off the file name.
    OptionLangFolder(name + 3);
    w->pictureRequest = DvdReadName(name, w->picture, SS_FILE_PICTURE_BUFFER, 0, 0, 0, 0);
    // If no request was granted, partShown still differs from the wanted part, so the next frame
    // tries again.
    if (w->pictureRequest > 0) {
      w->partLoading = static_cast<int8_t>(part);
      w->partShown = 0;
      ++w->pictureLoads;
    }
    return;
  }
  if (w->partShown) {
    int x = 0, y = 0;
    MenuTextPosition({S, SET_PAGES, 0}, &x, &y);
    SsDrawSprite(&c->draw, w, 0, static_cast<float>(x), static_cast<float>(y), PICTURE_SIZE, PICTURE_SIZE,
                 PICTURE_BUCKET, PICTURE_PRIORITY);
  }
}

// Fills four digit elements in the order page units, page tens, count units, count tens. Page 7 of
// 10 gives 7, 0, 0, 1. The tens appear together once the count passes 9, so a low page then shows
// a leading zero.
void PageNumbers(SsFileWork* w) {
  const bool hidden = w->messageFile || w->special;
  const bool twoDigits = w->pageCount > 9;
  const int page = w->page + 1;
  const int digits[4] = {page % 10, page / 10, w->pageCount % 10, w->pageCount / 10};
  for (int k = 0; k < 4; ++k) {
    const bool tens = k == 1 || k == 3;
    L().SetPicture(S, SET_READER, EL_PAGE_DIGITS + k, digits[k]);
    L().Show(S, SET_READER, EL_PAGE_DIGITS + k, !hidden && (!tens || twoDigits));
  }
  const bool last = w->page + 1 >= w->pageCount;
  L().Show(S, SET_READER, EL_PREVIOUS, w->page > 0);
  L().Show(S, SET_READER, EL_NEXT, !last);
  L().Show(S, SET_READER, EL_END, last);
}

// State 0 reads, state 1 starts the closing animation and state 2 waits for its end. Enter resets
// the state, so the node can be used for one document after another.
class SsFileReaderNode : public SsNode {
 public:
  SsFileReaderNode() : SsNode(1) {}
  int Enter(SsContext* c) override {
    SsFileWork* w = SsFileWorkGet(c);
    state = 0;
    if (Japanese()) L().MesCharSize(WINDOW_PAGE, GLYPH_JAPANESE, GLYPH_JAPANESE);
    ReaderStyle(w);
    // Special documents are pictures without text. They have a single page, so Turn never opens a
    // message for them either.
    if (!w->special) OpenPage(w);
    L().Show(S, SET_PAGES, 0, true);
    L().Show(S, SET_READER, 0, true);
    float x, y;
    L().GetPosition(S, SET_READER, w->style == STYLE_SECOND ? EL_MARKER_A : EL_MARKER_B, &x, &y);
    L().SetPosition(S, SET_READER, EL_MARKER, x, y);
    // Forces a fresh load. Without it, part 1 of the previous document would pass for part 1 of
    // this one.
    w->partShown = 0;
    return 0;
  }
  int Run(SsContext* c) override {
    SsFileWork* w = SsFileWorkGet(c);
    const uint32_t trg = Trg();
    if (state == 1) {
      H().Sound(SE_CLOSE_PAGE);
      // Jumping to the end first lets the reversed animation run its whole length, even if the
      // opening had not finished.
      L().SetFrame(S, SET_READER, 0, L().EndTime(S, SET_READER, 0));
      L().SetReverse(S, SET_READER, 0, 0xF);
      state = 2;
      return 0;
    }
    if (state == 2) {
      // The text stays up while the animation runs back, and the move to the index waits for frame
      // 0.
      if (L().Frame(S, SET_READER, 0) == 0) {
        L().MesClose(WINDOW_PAGE);
        SsNodeGoTo(this, 0, c);
      }
      return 0;
    }
    const bool last = w->page + 1 >= w->pageCount;
    if ((trg & PADW_CANCEL) || (w->secondClose && (trg & PADW_SKIP))) {
      // The screen tests closed right after this Run and leaves in the same frame, so the closing
      // animation is not waited for.
      if (w->secondClose && (trg & PADW_SKIP)) w->closed = 1;
      Close(w);
      return 0;
    }
    if ((trg & PADW_CONFIRM) || ((trg & PADW_MENU_RIGHT) && !last)) {
      // A transcript page can pause inside its message. The press resumes the text first, and the
      // page turns or closes just when the message reports that it is finished.
      if (w->messageFile) {
        L().MesResume(WINDOW_PAGE);
        if (L().MesRunFlags(WINDOW_PAGE) & MES_FINISHED) {
          if (last)
            Close(w);
          else
            Turn(w, 1);
        }
      } else if (last) {
        if (trg & PADW_CONFIRM) Close(w);
      } else {
        Turn(w, 1);
      }
    } else if ((trg & PADW_MENU_LEFT) && !w->messageFile && w->page > 0) {
      // Transcripts go forward only; their messages can't be turned back.
      Turn(w, -1);
    }
    PictureStep(c, w);
    PageNumbers(w);
    return 0;
  }

 private:
  // Cancels a picture read still in progress, and clears partLoading so that the screen's Leave
  // doesn't cancel it a second time. The animation starts on the next Run.
  void Close(SsFileWork* w) {
    if (w->partLoading) {
      DvdCancel(w->pictureRequest, DVD_CANCEL_AUTO_FREE);
      w->partLoading = 0;
    }
    state = 1;
  }
  // Does no range check: the callers test for the first and last page before calling.
  void Turn(SsFileWork* w, int step) {
    w->page = static_cast<uint8_t>(w->page + step);
    OpenPage(w);
    H().Sound(SE_PAGE);
  }
};

}  // namespace

// ---- Tables ---------------------------------------------------------------------------------------

int SsFileDocument(uint16_t item) {
  // Each range of ids maps to a consecutive run of document numbers: 172 gives 1, 72 gives 13, 244
  // gives 22 and 262 gives 30.
  if (item >= 172 && item <= 183) return item - 171;
  if (item >= 72 && item <= 80) return item - 59;
  if (item >= 244 && item <= 253) return item - 222;
  if (item >= 262 && item <= 266) return item - 232;
  return 0;
}

int SsFilePageCount(int d) {
  if (d < 1 || d > SS_FILE_DOCUMENTS) return 0;
  return kPages[d - 1][Japanese() ? 0 : 1];
}

// For document 2, split at 1 and 5, page 4 reaches one threshold and gives part 1, while page 5
// reaches both and gives part 2. A document without a split has the single part 1.
int SsFilePicturePart(int d, int page) {
  const uint8_t* thresholds = nullptr;
  int count = 0;
  for (const Split& s : kSplits)
    if (s.document == d) {
      thresholds = s.thresholds;
      count = s.count;
    }
  if (d == 16) {
    thresholds = Japanese() ? kSplit16Japanese : kSplit16Other;
    count = 2;
  }
  if (!thresholds) return 1;
  int part = 0;
  for (int k = 0; k < count; ++k) part += thresholds[k] <= page;
  return std::max(part, 1);
}

// Rebuilds one category from its table and the inventory. Rows beyond the size are filled with -1
// as well, so no stale ids remain.
int SsFileIndexBuild(SsFileWork* w, int category) {
  const CategoryList& list = kCategories[category];
  int size = list.count;
  // Drops item 79, the last of the ten entries, in these modes.
  if (category == 1 && ItemDifficultyMode() <= 3) size = 9;
  for (int k = 0; k < SS_FILE_ROWS; ++k) w->index[category][k] = SsFileIndexEntry{-1, 0xFF};
  for (int k = 0; k < size; ++k) {
    const ItemEntry* e = ItemFind(list.items[k]);
    w->index[category][k] = e ? SsFileIndexEntry{static_cast<int16_t>(list.items[k]), e->upgradeA}
                              : SsFileIndexEntry{-1, 0xFF};
  }
  // Orders 5, missing, 2 come out as 2, 5, missing. Missing entries compare equal to each other,
  // as the comparison must be a strict ordering, and the stable sort leaves them in table order.
  std::stable_sort(w->index[category], w->index[category] + size, [](const SsFileIndexEntry& a, const SsFileIndexEntry& b) {
    if ((a.item < 0) != (b.item < 0)) return b.item < 0;
    return a.item >= 0 && a.order < b.order;
  });
  w->size[category] = static_cast<uint8_t>(size);
  return size;
}

// Null after a failed allocation in Enter and again after Leave. The nodes don't check for it,
// because the screen's Run returns before stepping them.
SsFileWork* SsFileWorkGet(SsContext* c) { return static_cast<SsFileWork*>(c->fileWork); }

// ---- The screen -----------------------------------------------------------------------------------

int SsFileScreen::Enter(SsContext* c) {
  state = 0;
  tabBar = 0;
  indexNode = SsNodeCreate<SsFileIndexNode>();
  reader = SsNodeCreate<SsFileReaderNode>();
  SsNodeLink(indexNode, 0, reader);
  SsNodeLink(reader, 0, indexNode);
  SsCameraSetup(&g_SystemWork->camera);
  SsScreenTextures(c, FILE_SLOT_TEXTURES);
  // The cursor set may already be in place from the loader or another screen, so it is loaded just
  // when absent.
  if (!L().IsLoaded(S, SET_CURSORS)) SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET20, SET_CURSORS, 5, 2);
  SsLoadSet(S, c->screenData, c->screenDataSize, FILE_SLOT_SET25, SET_LIST, 3, 2);
  SsLoadSet(S, c->screenData, c->screenDataSize, FILE_SLOT_SET29, SET_PAGES, 13, 4);
  SsLoadSet(S, c->screenData, c->screenDataSize, FILE_SLOT_SET30, SET_READER, 13, 2);
  L().Show(S, SET_PAGES, 0, false);
  L().Show(S, SET_READER, 0, false);
  L().Show(S, SET_READER, 4, false);
  uint32_t length = 0;
  {
    const void* lights = SsCommonSlot(c, COMMON_SLOT_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }
  if (c->tabPrevious == SS_TAB_MAP && c->request != SS_REQUEST_FILE) {
    c->hudState = 0;
    c->hudTimer = 10;
  }
  SsScreenText(BANK_SCREEN, c->screenData, c->screenDataSize, FILE_SLOT_TEXT);
  SsScreenText(BANK_CASE, c->commonData, c->commonDataSize, COMMON_SLOT_TEXT);
  auto* w = static_cast<SsFileWork*>(MemAllocClear(sizeof(SsFileWork), "ss_file", 0, 0, MEM_AREA_CURRENT, 16));
  // The constructor is run on the cleared memory because some defaults are not zero, such as the
  // music handle of -1.
  c->fileWork = w ? new (w) SsFileWork() : nullptr;
  if (!w) return 0;
  const uint8_t v = c->fileValue;
  // A fileValue of 1 to 3 opens category 0 to 2, 5 opens category 3 and other values open category
  // 0.
  w->category = NoPartner() ? 3 : (v >= 1 && v <= 3) ? static_cast<uint8_t>(v - 1) : v == 5 ? 3 : 0;
  // A failed allocation here is tolerated: the documents can still be read, without pictures.
  w->picture = static_cast<uint8_t*>(MemAlloc(SS_FILE_PICTURE_BUFFER, "ss_file", 0, 0, MEM_AREA_CURRENT, 16));
  L().MesStyle(WINDOW_PAGE, WINDOW_STYLE_TRANSCRIPT);
  for (int k = 0; k < SS_FILE_CATEGORIES; ++k) {
    // The transcript row goes to category fileValue - 1, which for values 1 to 3 is also the
    // category the screen opens in.
    w->extraRow[k] = !NoPartner() && v == k + 1 ? 1 : 0;
    SsFileIndexBuild(w, k);
  }
  if (c->request == SS_REQUEST_FILE && SsFileDocument(c->pickupItem)) {
    const uint16_t id = c->pickupItem;
    w->direct = 1;
    ItemAdd(id, 1u);
    w->secondClose = std::find(std::begin(kSecondClose), std::end(kSecondClose), id) != std::end(kSecondClose);
    if (Japanese()) L().MesCharSize(WINDOW_PAGE, GLYPH_JAPANESE, GLYPH_JAPANESE);
    // Has to precede the reader's Enter below, which opens the first page from these fields.
    FillReading(w, id);
    if (w->special) {
      w->musicHandle = H().MusicPlay(0, MUSIC_SPECIAL, 0);
      w->music = 1;
    }
    current = reader;
    // Closing the reader follows its link to the index, which then starts in the list rather than
    // on the category row.
    w->mode = SS_FILE_LIST;
  } else {
    current = indexNode;
    H().Sound(SE_OPEN);
  }
  // No link leads to the first node, so its Enter is called by hand once the work is complete.
  current->Enter(c);
  return 0;
}

int SsFileScreen::Leave(SsContext* c) {
  SsFileWork* w = SsFileWorkGet(c);
  SsNodeDestroy(indexNode);
  SsNodeDestroy(reader);
  indexNode = reader = current = nullptr;
  if (w) {
    // A read still running writes into the picture buffer, so it is cancelled before the buffer is
    // freed.
    if (w->partLoading) DvdCancel(w->pictureRequest, DVD_CANCEL_AUTO_FREE);
    if (w->picture) MemFree(w->picture);
    MemFree(w);
  }
  c->fileWork = nullptr;
  H().SpriteLoadPack(nullptr, 0);
  for (int win = 0; win < MES_WINDOWS; ++win) L().MesClose(win);
  L().SetFrame(S, SET_LIST, 0, 0);
  if (c->tabCursor == SS_TAB_MAP) {
    H().HudShowAnimated();
    c->hudState = 1;
  }
  // The work is already gone when this is polled, so it asks the layout alone. It answers 1 once
  // the list animation, set to frame 0 above, has ended.
  c->closeCallback = [](SsContext*) { return (MenuLayoutGet().Ended(S, SET_LIST, 0) & 0x1) ? 1 : 0; };
  return 0;
}

int SsFileScreen::Run(SsContext* c) {
  SsFileWork* w = SsFileWorkGet(c);
  // Without its work the screen shows nothing and just waits for a close request, so a failed
  // allocation doesn't trap the player.
  if (!w || !current) {
    if (SsCloseRequested(c)) SsNodeGoTo(this, 4, c);
    return 0;
  }
  const uint32_t trg = Trg();
  // The equality makes the second opening sound play once, on the tenth frame, while the counter
  // goes on.
  if (!w->direct && ++w->frames == LATER_SOUND_FRAMES) H().Sound(SE_LATER);
  if (current == indexNode) DrawIndex(c, w);
  if (tabBar) {
    const SsTabResult tab = SsTabUpdate(c);
    if (tab.confirmed) {
      switch (c->tabSelected) {
        case SS_TAB_ITEMS: SsNodeGoTo(this, 1, c); return 0;
        case SS_TAB_CASE: SsNodeGoTo(this, 0, c); return 0;
        case SS_TAB_MAP: SsNodeGoTo(this, 3, c); return 0;
        // Choosing the tab of this same screen just lowers the bar and gives control back to the
        // current node.
        case SS_TAB_FILES:
          tabBar = 0;
          SsTabShow(c, false);
          return 0;
        default: SsNodeGoTo(this, 4, c); return 0;
      }
    }
    if (trg & PADW_MENU_DOWN) {
      tabBar = 0;
      SsTabShow(c, false);
      H().Sound(SE_ROW);
    }
    return 0;
  }
  // Kept in a local so that the result and the next link are read from the node that ran in this
  // frame.
  SsNode* running = current;
  running->Run(c);
  if (running == indexNode) {
    // The cast is valid for the index node alone; the reader has no result and reports through the
    // work's closed flag.
    const int result = static_cast<SsFileIndexNode*>(running)->result;
    if (result == RESULT_CLOSE) {
      if (w->music && w->musicHandle >= 0) H().MusicFadeOut(w->musicHandle);
      c->status |= SS_STATUS_FILES;
      SsNodeGoTo(this, 4, c);
      return 0;
    }
    if (result == RESULT_TABS) {
      c->status |= SS_STATUS_FILES;
      tabBar = 1;
      c->tabCursor = SS_TAB_FILES;
      SsTabShow(c, true);
      H().Sound(SE_TAB);
    }
  }
  if (w->closed) {
    if (w->music && w->musicHandle >= 0) H().MusicFadeOut(w->musicHandle);
    c->status |= SS_STATUS_FILES;
    SsNodeGoTo(this, 4, c);
    return 0;
  }
  current = running->next;
  return 0;
}
