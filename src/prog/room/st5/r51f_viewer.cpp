/*
 * Runs the event viewer as a state machine stepped once a frame: a chapter list, a grid of event
 * pictures, and the way out to a replay and back. ViewerDataCheck must have filled the data before
 * ViewerOpen loads it, and ViewerStep then reads the pad and redraws until it returns false. A
 * confirmed event closes the panels, fades out, drops the layout and replays; afterwards the
 * layout is loaded again and the cursor returns to the same cell. Chapter, row, column and scroll
 * position live in the viewer and outlast that reload.
 */
#include "prog/room/st5/r51f_viewer.h"

#include <cstdio>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/menu/layout/layout_service.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_fade.h"
#include "prog/scenario/event/evt_replay.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/movie/movie.h"

namespace {

// Rows and the last row's cell count, where 0 means a full row: {3, 2} holds 3 + 3 + 2 = 8 events.
// The extra entry at the end is the exit, with no rows.
constexpr ViewerChapter kChapters[VIEWER_CHAPTERS + 1] = {{5, 0}, {3, 0}, {3, 2}, {3, 0}, {9, 2}, {7, 2}, {0, 0}};
enum : int { kSoundCategory = 0, kFadeSlot = 0, kFadeFrames = 5, kMovieFadeSlot = 2, kGridCells = 9 };
enum : int { kLayoutBucket = 13, kLayoutPriority = 6 };
constexpr uint8_t kTracksForwards = 0, kTracksBackwards = LAYOUT_LOOP_ALL;

// A missing element comes back as a dummy that PanelDone can recognise, which is why the drawing
// code uses the result without a null test.
LayoutElement* E(int element) { return LayoutFind(element, VIEWER_LAYOUT_SET); }
void Show(int element, bool on) { LayoutFlagSet(VIEWER_LAYOUT_SET, element, LAYOUT_DRAWN, on ? 1 : 0); }
// The direction of the element's four tracks (a set bit runs that track backwards towards frame 0).
void Tracks(int element, uint8_t bits) { LayoutMgrSetReverse(MENU_LAYOUT_MAIN, VIEWER_LAYOUT_SET, element, bits); }
void Sound(int n) { RoomSoundOf(kSoundCategory, n); }
bool FadeDone() { return !(SceEffectPortGet().FadeSlotFlags(kFadeSlot) & FADE_RUNNING); }
// Closing is the opening run backwards; ViewerPanelsDone tells when it is over.
void PanelsClose() {
  Tracks(VIEWER_PANEL_A, kTracksBackwards);
  Tracks(VIEWER_PANEL_B, kTracksBackwards);
}

bool InChapter(const EventViewer* v) { return v->chapter >= 0 && v->chapter < VIEWER_CHAPTERS; }
// The cells of a row of the chapter: three, or the last row's own count when it is short.
int RowCells(int chapter, int row) {
  // In a chapter of {9, 2} rows 0 to 7 have three cells and row 8 has two.
  const ViewerChapter& c = ViewerChapterGet(chapter);
  return row == c.rows - 1 && c.lastRowCells ? c.lastRowCells : VIEWER_COLUMNS;
}
// Only the upper end is tested, as the index is built up from the chapter's own base.
bool EventInChapter(const EventViewer* v) { return InChapter(v) && v->eventIndex < ViewerChapterEnd(v->chapter); }

// Whether a panel has run its first track to its end: the ended bit the path and colour tracks set; a
// panel without either track never sets it and counts as done, as one that is not loaded.
bool PanelDone(int element) {
  const LayoutElement* e = E(element);
  if (LayoutIsDummy(e)) return true;
  const bool firstTrack = (e->pathCurve && e->pathTime.keys) || e->colourTrack.keys;
  return !firstTrack || (e->endedBits & LAYOUT_ENDED_PATH);
}

}  // namespace

const ViewerChapter& ViewerChapterGet(int chapter) {
  // Any number outside the chapters gets the exit's empty entry, so callers may pass the exit or a
  // bad value.
  return kChapters[chapter >= 0 && chapter < VIEWER_CHAPTERS ? chapter : VIEWER_EXIT];
}

int ViewerChapterEvents(int chapter) {
  const ViewerChapter& c = ViewerChapterGet(chapter);
  // For {9, 2} this is 9 * 3 - (3 - 2) = 26.
  return c.rows * VIEWER_COLUMNS - (c.lastRowCells ? VIEWER_COLUMNS - c.lastRowCells : 0);
}

int ViewerChapterEnd(int chapter) {
  // One past the chapter's last event, taken as the base of the next; the last chapter asks for
  // the base after its own.
  return chapter >= 0 && chapter < VIEWER_CHAPTERS ? EvtReplayChapterBase(chapter + 1, 0) : 0;
}

// Cuts the file into its two blocks without copying, so the file must stay in memory as long as
// the viewer. On failure the output is left empty and the reason is in the text.
bool ViewerDataCheck(const uint8_t* file, uint32_t size, ViewerData* out, char* why, uint32_t whySize) {
  *out = ViewerData{};
  if (!file || size < VIEWER_HEADER_SIZE) {
    std::snprintf(why, whySize, "%u bytes, shorter than its header of %u", file ? size : 0, VIEWER_HEADER_SIZE);
    return false;
  }
  const uint32_t textures = DwrLoadLE32(file + VIEWER_TEXTURES_AT), layout = DwrLoadLE32(file + VIEWER_LAYOUT_AT);
  for (const auto& [at, name] : {std::pair{textures, "texture pack"}, std::pair{layout, "layout"}}) {
    // An offset inside the header or at the very end of the file is refused, so each block has at
    // least one byte.
    if (at < VIEWER_HEADER_SIZE || at >= size) {
      std::snprintf(why, whySize, "the %s's offset 0x%x lies outside its %u bytes", name, at, size);
      return false;
    }
  }
  // Each block runs to the other when the other follows it, else to the file's end.
  const uint32_t texturesEnd = layout > textures ? layout : size, layoutEnd = textures > layout ? textures : size;
  *out = ViewerData{file, size, file + textures, texturesEnd - textures, file + layout, layoutEnd - layout};
  return true;
}

// Used at the start and again after each replay. It leaves the state and cursor alone, so the
// caller decides where to go on.
bool ViewerOpen(EventViewer* v) {
  IdTexReset();
  LayoutReset();
  const ViewerData& d = v->data;
  // The layout is tried only when the textures have loaded.
  const bool textures = ROOM_CALL(IdTexLoadPack, d.textures, d.texturesSize, VIEWER_TEXTURE_TAG) != 0;
  const bool layout = textures && ROOM_CALL(LayoutLoad, d.layout, d.layoutSize, LAYOUT_ALL, VIEWER_LAYOUT_SET,
                                            kLayoutBucket, kLayoutPriority, 0) > 0;
  // Both are reset on failure, so no half-loaded screen remains.
  if (!layout) {
    LayoutReset();
    IdTexReset();
    return false;
  }
  for (int i = 0; i < kGridCells; ++i) Tracks(VIEWER_CELL_FIRST + i, kTracksBackwards);
  ViewerDrawGrid(v, false, false, true);
  // These elements only lend their texture sets to the cells, so they are never drawn themselves.
  for (int n = VIEWER_SOURCE_FIRST; n <= VIEWER_SOURCE_EMPTY; ++n) Show(n, false);
  Tracks(VIEWER_PANEL_A, kTracksForwards);
  Tracks(VIEWER_PANEL_B, kTracksForwards);
  Sound(VIEWER_SOUND_OPEN);
  return true;
}

bool ViewerStep(EventViewer* v) {
  switch (v->state) {
    case VIEWER_LIST:
      ViewerStepChapter(v);
      return true;
    case VIEWER_GRID:
      ViewerStepEvent(v);
      return true;
    case VIEWER_CONFIRM:
    case VIEWER_LEAVING:
      if (ViewerPanelsDone()) {
        SceFadeToBlack(kFadeSlot, kFadeFrames);
        // Both states share this step and rely on the order of the state values: each one's fade
        // state must come directly after it.
        ++v->state;
      }
      return true;
    case VIEWER_FADE_OUT:
      if (FadeDone()) {
        SceEffectPortGet().FadeStop(kFadeSlot);
        // Dropped once the screen is black, so its disappearance is not seen.
        LayoutReset();
        v->state = VIEWER_REPLAY;
      }
      return true;
    case VIEWER_REPLAY:
      RoomTrace("EvtReplay %d", v->eventIndex);
      EvtReplay(v->eventIndex);
      // Moved on before falling through, so the replay is started once and later frames only wait
      // for the movie.
      v->state = VIEWER_RETURN;
      [[fallthrough]];
    case VIEWER_RETURN:
      if (MoviePlaying()) return true;
      SceEffectPortGet().FadeStop(kMovieFadeSlot);
      v->state = VIEWER_REOPEN;
      [[fallthrough]];
    case VIEWER_REOPEN:
      SceFadeFromBlack(kFadeSlot, kFadeFrames);
      ViewerOpen(v);
      ViewerDrawChapters(v, false);
      ViewerDrawCursor(v, true);
      // Everything is redrawn, because the reload has lost the pictures and the highlight.
      ViewerDrawGrid(v, true, true, true);
      v->state = VIEWER_FADE_IN;
      return true;
    case VIEWER_FADE_IN:
      if (FadeDone()) {
        SceEffectPortGet().FadeStop(kFadeSlot);
        v->state = VIEWER_GRID;
      }
      return true;
    case VIEWER_FADE_LEAVE:
      if (!FadeDone()) return true;
      LayoutReset();
      return false;
    // An unknown state ends the viewer instead of leaving it stuck.
    default:
      return false;
  }
}

void ViewerStepChapter(EventViewer* v) {
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG), rep = static_cast<uint32_t>(g_PadWork.REP);
  bool entered = false, refilled = false;
  // The first cancel moves to the exit, a second one there leaves.
  if (trg & PADW_CANCEL) {
    if (v->chapter == VIEWER_EXIT) {
      v->state = VIEWER_LEAVING;
      Sound(VIEWER_SOUND_LEAVE);
    } else {
      v->chapter = VIEWER_EXIT;
      Sound(VIEWER_SOUND_CURSOR);
    }
  } else if ((trg & PADW_CONFIRM) || (rep & PADW_MENU_RIGHT)) {
    if (v->chapter == VIEWER_EXIT) {
      // The exit answers to confirm alone; moving right on it does nothing.
      if (trg & PADW_CONFIRM) {
        v->state = VIEWER_LEAVING;
        Sound(VIEWER_SOUND_LEAVE);
      }
    } else {
      v->state = VIEWER_GRID;
      Sound(VIEWER_SOUND_CURSOR);
      // Entering the grid may change the event index, which would sound the cursor on top of the
      // sound just played; this mutes the first step.
      v->quiet = 1;
      entered = true;
    }
  } else if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
    const int before = v->chapter;
    const int step = ((rep & PADW_MENU_DOWN) ? 1 : 0) - ((rep & PADW_MENU_UP) ? 1 : 0);
    int chapter = before + step;
    // The locked last chapter is stepped over in the direction of travel: down from 4 lands on the
    // exit, up from the exit on 4.
    if (chapter == VIEWER_CHAPTERS - 1 && !(g_OptionWork->optionBits & VIEWER_CHAPTER5_UNLOCK)) chapter += step;
    v->chapter = chapter < 0 ? 0 : chapter > VIEWER_EXIT ? VIEWER_EXIT : chapter;
    if (v->chapter != before) {
      // A new chapter starts at its first cell, since the old row may not exist in it.
      v->column = v->row = v->scrollTop = 0;
      Sound(VIEWER_SOUND_BACK);
      refilled = InChapter(v);
    }
  }
  ViewerDrawChapters(v, true);
  ViewerDrawCursor(v, entered);
  ViewerDrawGrid(v, entered, entered, refilled);
}

void ViewerStepEvent(EventViewer* v) {
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG), rep = static_cast<uint32_t>(g_PadWork.REP);
  const ViewerChapter& c = ViewerChapterGet(v->chapter);
  bool left = false;
  if (trg & PADW_CANCEL) {
    v->state = VIEWER_LIST;
    Sound(VIEWER_SOUND_BACK);
    left = true;
  } else if (trg & PADW_CONFIRM) {
    // Confirming without an event of this chapter does nothing.
    if (EventInChapter(v)) {
      PanelsClose();
      v->state = VIEWER_CONFIRM;
      Sound(VIEWER_SOUND_CONFIRM);
    }
  } else if (rep & (PADW_MENU_LEFT | PADW_MENU_RIGHT)) {
    if (rep & PADW_MENU_LEFT) {
      // Going left from the first column leads back to the chapter list.
      if (v->column == 0) {
        v->state = VIEWER_LIST;
        Sound(VIEWER_SOUND_BACK);
        left = true;
      } else {
        --v->column;
      }
    } else {
      const int last = RowCells(v->chapter, v->row) - 1;
      v->column = v->column + 1 > last ? last : v->column + 1;
    }
  } else if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
    const int row = v->row + ((rep & PADW_MENU_DOWN) ? 1 : 0) - ((rep & PADW_MENU_UP) ? 1 : 0);
    v->row = row < 0 ? 0 : row > c.rows - 1 ? (c.rows > 0 ? c.rows - 1 : 0) : row;
    const int last = RowCells(v->chapter, v->row) - 1;
    // Coming down from column 2 into a last row of two cells puts the cursor on column 1.
    if (v->column > last) v->column = last;
    const int top = v->scrollTop;
    // The window moves just far enough to hold the row: with three rows visible and the top at 0,
    // row 3 makes the top 1.
    if (v->row > v->scrollTop + VIEWER_VISIBLE_ROWS - 1) v->scrollTop = v->row - (VIEWER_VISIBLE_ROWS - 1);
    if (v->row < v->scrollTop) v->scrollTop = v->row;
    if (v->scrollTop != top) ViewerRewindGrid();
  }
  const int before = v->eventIndex;
  v->eventIndex = EvtReplayChapterBase(v->chapter, v->row * VIEWER_COLUMNS + v->column);
  // The index tells whether the cursor really moved, so pushing against an edge makes no sound.
  const bool cursorSound = v->eventIndex != before && v->quiet != 1;
  if (cursorSound) Sound(VIEWER_SOUND_CURSOR);
  ViewerDrawChapters(v, false);
  ViewerDrawCursor(v, !left);
  // The highlight is set only when it changes; setting it every frame would hold the cell's motion
  // at frame 0.
  ViewerDrawGrid(v, !left, left || cursorSound, true);
  v->quiet = 0;
}

void ViewerDrawChapters(const EventViewer* v, bool active) {
  Show(VIEWER_LABEL_CHAPTER5, (g_OptionWork->optionBits & VIEWER_CHAPTER5_UNLOCK) != 0);
  const uint8_t* normal = E(VIEWER_COLOUR_NORMAL)->colour;
  const uint8_t* highlight = E(VIEWER_COLOUR_HIGHLIGHT)->colour;
  for (int entry = 0; entry <= VIEWER_EXIT; ++entry) {
    const bool here = entry == v->chapter;
    const int label = entry < VIEWER_CHAPTERS ? VIEWER_LABEL_FIRST + entry : VIEWER_EXIT_LABEL;
    const uint8_t* from = here ? highlight : normal;
    LayoutElement* e = E(label);
    for (int c = 0; c < 4; ++c) e->colour[c] = from[c];
    // The marker shows only while the list has the input, the indicator below also while the grid
    // has it.
    Show(entry < VIEWER_CHAPTERS ? VIEWER_MARKER_FIRST + entry : VIEWER_EXIT_MARKER, here && active);
    if (entry < VIEWER_CHAPTERS) Show(VIEWER_INDICATOR_FIRST + entry, here);
  }
}

void ViewerDrawCursor(const EventViewer* v, bool on) {
  LayoutElement* cursor = E(VIEWER_CURSOR);
  if (on) {
    // Counted from the top visible row: row 4, column 1 with the top at 2 is screen cell 7.
    const int cell = (v->row - v->scrollTop) * VIEWER_COLUMNS + v->column;
    if (cell >= 0 && cell < kGridCells) cursor->basePosition = E(VIEWER_CELL_FIRST + cell)->basePosition;
  }
  Show(VIEWER_CURSOR, on);
}

// Draws the nine cells. The highlight and the pictures are renewed only when asked for; without a
// refill the scroll bar is left as it is too.
void ViewerDrawGrid(const EventViewer* v, bool active, bool highlight, bool refill) {
  const int events = InChapter(v) ? ViewerChapterEvents(v->chapter) : 0;
  const int chapterSource = VIEWER_SOURCE_FIRST + (InChapter(v) ? v->chapter : 0);
  for (int i = 0; i < kGridCells; ++i) {
    const int element = VIEWER_CELL_FIRST + i;
    const int cell = v->scrollTop * VIEWER_COLUMNS + i;
    LayoutElement* e = E(element);
    if (highlight) {
      if (cell == v->row * VIEWER_COLUMNS + v->column && active && EventInChapter(v)) {
        LayoutSetFrame(e, 0);
        Tracks(element, kTracksForwards);
      } else {
        Tracks(element, kTracksBackwards);
      }
    }
    e->textureFlags |= LAYOUT_TEX_HOLD_FIRST;
    if (refill) {
      const bool filled = cell < events;
      e->textureSet = E(filled ? chapterSource : VIEWER_SOURCE_EMPTY)->textureSet;
      // The picture number is the event's place in the chapter, not on the screen, so it follows
      // the scrolling.
      e->picture = static_cast<uint8_t>(filled ? cell : 0);
    }
  }
  if (!refill) return;
  const int rows = InChapter(v) ? ViewerChapterGet(v->chapter).rows : 0;
  LayoutElement* thumb = E(VIEWER_THUMB);
  Show(VIEWER_THUMB, rows > VIEWER_VISIBLE_ROWS);
  if (rows <= VIEWER_VISIBLE_ROWS) return;
  const float top = E(VIEWER_BAR_TOP)->basePosition.y, span = top - E(VIEWER_BAR_BOTTOM)->basePosition.y;
  // The thumb's height is the visible share of the rows and its offset the share scrolled past:
  // with 9 rows it is a third of the bar, and at top row 6 it starts two thirds down.
  thumb->height = static_cast<float>(VIEWER_VISIBLE_ROWS) / static_cast<float>(rows) * span;
  thumb->basePosition.y = top - static_cast<float>(v->scrollTop) / static_cast<float>(rows) * span;
}

// After a scroll the cells show other events, so their motions start over from frame 0.
void ViewerRewindGrid() {
  for (int i = 0; i < kGridCells; ++i) {
    LayoutSetFrame(E(VIEWER_CELL_FIRST + i), 0);
    Tracks(VIEWER_CELL_FIRST + i, kTracksForwards);
  }
}

bool ViewerPanelsDone() { return PanelDone(VIEWER_PANEL_A) && PanelDone(VIEWER_PANEL_B); }
