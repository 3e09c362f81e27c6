#include "prog/runtime/card/card.h"

#include <cstring>
#include <tuple>

#include "console/sys_assert.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/runtime/seam/rt_render_port.h"
#include "prog/runtime/seam/rt_scenario_port.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/states/ps2scheduler.h"

#define CARD_SOURCE SYS_SOURCE_PROG("card")

namespace {

constexpr int kPort = 0;
constexpr int kRereads = 3;          // further reads after a CRC mismatch
constexpr int kListStepsPerFrame = 25;
constexpr int kChainedSteps = 8;
constexpr int kSideStoryStage = 5;
constexpr int kCardMusic = 29;
constexpr int kTimedDoneFrames = 15;
constexpr int kPackageWaitFrames = 120;
constexpr int kLoadedMusicFadeSeconds = 2;  // the music faded out behind a game just loaded

// Sounds of the system category.
constexpr int kSoundDown = 44;
constexpr int kSoundUp = 47;
constexpr int kSoundConfirm = 42;
constexpr int kSoundCancel = 45;

// Message flags: a yes/no question, and a message that waits for the confirm button.
constexpr uint32_t kMesQuestion = 0x51;
constexpr uint32_t kMesWait = 0x1;
constexpr uint32_t kMesTimed = 0x0;

// The card screen's layouts: the package slots and the layout sets.
constexpr uint32_t kPackTextures = 0;
constexpr uint32_t kPackBack = 1;
constexpr uint32_t kPackList = 2;
// Sets of their own: the HUD's weapon icon is set 50 and the partner pair's set 51, which the
// screen's unload at its end took with it (the held weapon's name was gone from the HUD after a save).
constexpr int kSetBack = CARD_LAYOUT_SET_BACK;
constexpr int kSetList = CARD_LAYOUT_SET_LIST;
// Over the title's layouts (bucket 0) and the room's HUD (bucket 13 at priority 5: its box covered the
// first slot's row), under the questions (bucket 15); the list over its panel (a lower priority draws
// later).
constexpr int kBucket = 13, kPriorityBack = 4, kPriorityList = 3;
constexpr int kTextureId = 12;
// The list shows a page of ten rows, the one that holds the cursor; element ids are bytes, so the
// page's rows are elements 20 to 219.
constexpr int kRowElements = 20;
constexpr int kFirstRowElement = 20;
constexpr int kPageRows = 10;

// The stop-flag bits left clear while the screen runs: the pause bits, and the bits that would keep
// the screen's own layouts (0x2000; 0x10000 for their bucket, 13) and questions (0x800) from being
// drawn. And the game flags left clear (input locked and bit 6).
constexpr uint32_t kStopPauseBits = STOP_PLAYER | STOP_ROOM_OBJECTS;
constexpr uint32_t kStopScreenBits = STOP_ROOM_LOAD_CLEAR | STOP_ROOM_BUILDING | STOP_COSTUME_QUESTION;
constexpr uint32_t kGameFlagsKeptClear = GAME_FLAG_INPUT_LOCKED | GAME_FLAG_MENU_BIT6;
// The game-mode bits a screen was started with apply to that screen only.
constexpr uint32_t kGameModeStartBits = 0xF8u;

// The slot list of the last run, reused while the card has not changed.
struct SlotListCache {
  bool valid = false;
  CardSlotInfo rows[MC_SLOTS] = {};
  int existing = 0;
};
SlotListCache g_list;
bool g_running = false;
const CardScreenWork* g_current = nullptr;

SystemWork& Sw() { return *g_SystemWork; }

// The screen's work outlives the room it opens in (a room change frees the room's area whole): it is
// taken from area 1, the game's own from one soft reset to the next, or from the current area before
// that one exists; each block goes back to the heap that holds it.
constexpr int kWorkArea = 1;

void* ScreenBlockAlloc(uint32_t size) {
  if (void* p = MemAllocClear(size, CARD_SOURCE, 0, 0, kWorkArea, 16)) return p;
  return MemAllocClear(size, CARD_SOURCE, 0, 0, MEM_AREA_CURRENT, 16);
}

void ScreenBlockFree(void* block) {
  if (block) HeapFree(HeapRecordFind(block), block);
}
bool TimedMode() { return Sw().sysFlags & SYS_FLAG_TIMED; }

uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

void Sound(int index) { RtSoundPortGet().SndSeRequest(SND_CATEGORY_SYSTEM, index, nullptr, 0, 127, 0); }

CardMessageHook g_messageHook = nullptr;

// The screen's texts take text style 0 on window 0: at the title no room has set it, and a window
// without a style has glyphs of no size.
void Message(int message, uint32_t flags, int window = 0) {
  if (g_messageHook) g_messageHook(message);
  RtMenuPortGet().MesClose(window);
  RtMenuPortGet().MesTextStyleSet(0);
  RtMenuPortGet().MesWindowOpen(message, 100, 335 - RtMenuPortGet().MesFontHeight(0) - RtMenuPortGet().MesFontHeight(1), flags, window, 0, 4);
  if (flags & kMesWait) RtMenuPortGet().MesAnswerSetPending();
}

void MessageWithNumber(int message, uint32_t flags, int number) {
  Message(message, flags);
  RtMenuPortGet().MesWindowSetNumber(number, 3, 0, 0);
}

void Go(CardScreenWork* w, uint8_t phase, uint8_t step = 0) {
  w->phase = phase;
  w->step = step;
  w->retry = 0;
  w->frames = 0;
}

void Fail(CardScreenWork* w, int32_t error) {
  w->error = error;
  Go(w, error == CARD_ERR_DAMAGED ? CARD_PHASE_DAMAGED : CARD_PHASE_ERROR);
}

// The space a new save directory needs, in kilobytes; with the system directory when it is missing.
int SpaceForSave(const CardScreenWork* w) {
  return McmSpaceNeeded(1) + CardIconKb() + (w->noSystemFile ? McmSpaceNeeded(0) : 0);
}

int CardFree() {
  int free = 0;
  return CardServiceFree(kPort, &free) == CARD_OK ? free : 0;
}

bool SideStoryStage(uint8_t stage) { return stage == kSideStoryStage; }

// ---- The screen package and the list display -------------------------------------------------------

void ViewOpen(CardScreenWork* w) {
  const int area = MemGetArea();
  MemSetArea(kWorkArea);  // the reader allocates the package in the area current at the request
  w->request = DvdReadName("ss/cmn/save_j.dat", nullptr, 0, 0, 0, 0, DVD_READ_ALLOC);
  MemSetArea(area);
}

// Takes the package once it is in; a package that cannot be read leaves the screen without layouts.
void ViewPoll(CardScreenWork* w) {
  if (w->request <= 0) return;
  void* data = nullptr;
  uint32_t bytes = 0;
  const int result = DvdPoll(w->request, &bytes, nullptr, &data);
  if (result == DVD_PENDING) return;
  w->request = 0;
  if (result != DVD_DONE || !data || bytes == 0) {
    if (result == DVD_DONE)
      SysWarnPrint("card: ss/cmn/save_j.dat: %u bytes, no package\n", bytes);
    else if (!DvdFailureReported(result))
      SysWarnPrint("card: ss/cmn/save_j.dat could not be read (%d)\n", result);
    ScreenBlockFree(data);
    return;
  }
  w->package = static_cast<uint8_t*>(data);
  w->packageSize = bytes;
  IdTexLoadPackSlot(w->package, bytes, kPackTextures, kTextureId);
  // The layouts are loaded with their lengths (the form without one loads nothing); the slots that
  // are not there are named in one line.
  char missing[64] = "";
  if (!DataPackSlot(w->package, bytes, kPackTextures)) std::strcat(missing, " pictures");
  for (const auto& [slot, set, priority] : {std::tuple{kPackBack, kSetBack, kPriorityBack}, std::tuple{kPackList, kSetList, kPriorityList}}) {
    uint32_t length = 0;
    if (const uint8_t* block = DataPackSlotSized(w->package, bytes, slot, &length))
      RtMenuPortGet().LayoutLoad(block, length, LAYOUT_ALL, set, kBucket, priority, 0);
    else
      std::strcat(missing, slot == kPackBack ? " panel" : " slot-list");
  }
  if (missing[0]) SysWarnPrint("card: ss/cmn/save_j.dat lacks its%s (slots 0 to 2); the card screen shows without them\n", missing);
  w->layouts = true;
}

void ViewClose(CardScreenWork* w) {
  if (w->request > 0) DvdCancel(w->request, DVD_CANCEL_AUTO_FREE);
  w->request = 0;
  if (w->layouts) {
    RtMenuPortGet().LayoutUnload(LAYOUT_ALL, kSetList);
    RtMenuPortGet().LayoutUnload(LAYOUT_ALL, kSetBack);
    RtRenderPortGet().IdTexRelease(kTextureId);
  }
  ScreenBlockFree(w->package);
  w->package = nullptr;
  w->layouts = false;
}

// One row of the slot list at the page's place `place`: slot number, chapter, save count, play time,
// playthroughs, difficulty.
void ViewRow(const CardScreenWork* w, int row, int place) {
  const CardSlotInfo& s = w->info[row];
  const int e = kFirstRowElement + place * kRowElements;
  RtMenuPortGet().LayoutFlagSet(kSetList, e + 19, LAYOUT_HIGHLIGHT, row == w->selected);
  RtScenarioPortGet().LayoutNumberShow(2, static_cast<uint32_t>(row + 1), 0, e, kSetList, 0);
  const bool shown = (s.state & SLOT_EXISTS) && !(s.state & SLOT_DAMAGED);
  RtMenuPortGet().LayoutFlagSet(kSetList, e + 17, LAYOUT_HIGHLIGHT, (s.state & SLOT_DAMAGED) != 0);
  RtMenuPortGet().LayoutFlagSet(kSetList, e + 18, LAYOUT_HIGHLIGHT, !(s.state & SLOT_EXISTS));
  // The save's fields (elements 2 to 15) show only for a slot that holds a readable save.
  for (int k = 2; k <= 15; ++k) RtMenuPortGet().LayoutElementShow(kSetList, e + k, shown ? 1 : 0);
  if (!shown) return;
  const uint8_t* h = s.header;
  const uint32_t kind = DwrLoadLE32(h + 8);
  const uint8_t chapter = h[SLOT_AT_CHAPTER];
  int m = 1, k = 1;
  RtScenarioPortGet().SceChapterNumber(kind == SAVE_KIND_CHAPTER ? chapter - 1 : chapter, &m, &k);
  const int chapterFrame = kind == SAVE_KIND_NEW_ROUND ? 10 : (kind == SAVE_KIND_ORDINARY && chapter == 18 ? 11 : m);
  RtMenuPortGet().LayoutFrameSet(kSetList, e + 2, chapterFrame);
  RtMenuPortGet().LayoutFrameSet(kSetList, e + 3, k);
  RtScenarioPortGet().LayoutNumberShow(3, DwrLoadLE16(h + SLOT_AT_SAVE_COUNT), 0, e + 4, kSetList, 0);
  uint32_t hours = 0, minutes = 0, seconds = 0;
  SysSplitSeconds(DwrLoadLE32(h + SLOT_AT_PLAY_TIME), &hours, &minutes, &seconds);
  RtScenarioPortGet().LayoutNumberShow(2, hours, 0, e + 7, kSetList, 0);
  RtScenarioPortGet().LayoutNumberShow(2, minutes, 0, e + 9, kSetList, 0);
  RtScenarioPortGet().LayoutNumberShow(2, seconds, 0, e + 11, kSetList, 0);
  uint32_t rounds = DwrLoadLE16(h + SLOT_AT_PLAYTHROUGHS) + (kind == SAVE_KIND_NEW_ROUND ? 0 : 1);
  RtScenarioPortGet().LayoutNumberShow(2, rounds > 99 ? 99 : rounds, 1, e + 13, kSetList, 0);
  RtMenuPortGet().LayoutFrameSet(kSetList, e + 15, h[SLOT_AT_DIFFICULTY_COPY]);
}

void ViewUpdate(CardScreenWork* w) {
  ViewPoll(w);
  if (!w->layouts || w->mode == CARD_MODE_BOOT) return;
  const int page = w->selected / kPageRows * kPageRows;
  for (int place = 0; place < kPageRows && page + place < static_cast<int>(MC_SLOTS); ++place)
    ViewRow(w, page + place, place);
}

// ---- The slot list ----------------------------------------------------------------------------------

// One step of the list build: false while it runs. Each slot: its directory, then its 32-byte header,
// read again up to three more times on a CRC mismatch.
bool ListStep(CardScreenWork* w) {
  if (w->listSlot >= MC_SLOTS) return true;
  CardSlotInfo& row = w->info[w->listSlot];
  if (w->sub1 == 0) {
    CardDirRecord record{};
    if (CardServiceGetDir(kPort, w->listSlot + 1, &record) != CARD_OK) {
      std::memset(&row, 0, sizeof row);
      ++w->listSlot;
      return false;
    }
    row.state = SLOT_EXISTS;
    w->sub2 = 0;
    if (!CardServiceLoad(&record, row.header, SAVE_SLOT_HEADER_SIZE)) return false;  // busy: next step
    w->sub1 = 1;
    return false;
  }
  const int status = CardServiceStatus();
  if (status == CARD_BUSY) return false;
  if (status == CARD_OK && SaveSlotHeaderCrcOk(row.header)) {
    row.state = SLOT_EXISTS | SaveSlotHeaderVersionState(row.header);
  } else if (status == CARD_OK && w->sub2 < kRereads) {
    ++w->sub2;
    CardDirRecord record{w->listSlot + 1, 0, 0};
    CardServiceLoad(&record, row.header, SAVE_SLOT_HEADER_SIZE);
    return false;
  } else {
    row.state = SLOT_EXISTS | SLOT_DAMAGED;
  }
  w->sub1 = 0;
  ++w->listSlot;
  return false;
}

void ListFinish(CardScreenWork* w) {
  w->existing = 0;
  for (uint32_t n = 0; n < MC_SLOTS; ++n) {
    if (w->info[n].state & SLOT_EXISTS) ++w->existing;
  }
  if (w->existing > 0) SysFlagSet(CARD_FLAG_SLOTS_EXIST);
  w->listValid = true;
  g_list.valid = true;
  std::memcpy(g_list.rows, w->info, sizeof g_list.rows);
  g_list.existing = w->existing;
  w->selected = static_cast<int32_t>(McLastSlotGet());
}

// ---- Phases shared by the modes ----------------------------------------------------------------------

void PhaseReset(CardScreenWork* w) {
  w->selected = static_cast<int32_t>(McLastSlotGet());
  if (g_list.valid) {
    std::memcpy(w->info, g_list.rows, sizeof g_list.rows);
    w->existing = g_list.existing;
  }
  w->listValid = g_list.valid;
  Go(w, CARD_PHASE_LIST);
}

// Card check and slot list. Mode 2 also notes whether the card holds the system file.
void PhaseList(CardScreenWork* w) {
  switch (w->step) {
    case 0: {
      if (McmBusy()) return;
      int type = 0, free = 0;
      const int r = CardServiceCheck(kPort, &type, &free);
      if (r == CARD_BUSY) return;
      if (r == CARD_NO_CARD) return Fail(w, CARD_ERR_NO_CARD);
      w->step = 1;
      return;
    }
    case 1:
      if (McmTakeChanged(kPort) || !CardServiceScanned()) {
        w->listValid = false;
        g_list.valid = false;
        if (McmCheck() != 0) return;
      }
      w->step = 2;
      return;
    case 2:
      if (McmBusy()) return;
      if (!CardServicePresent()) return Fail(w, CARD_ERR_NO_CARD);
      w->noSystemFile = CardServiceGetDir(kPort, 0, nullptr) != CARD_OK;
      if (w->listValid) {
        w->step = 4;
        return;
      }
      w->listSlot = 0;
      w->sub1 = 0;
      w->step = 3;
      return;
    case 3:
      for (int i = 0; i < kListStepsPerFrame; ++i) {
        if (ListStep(w)) {
          ListFinish(w);
          w->step = 4;
          return;
        }
        McmFrame();
      }
      return;
    default:
      if (w->mode == CARD_MODE_BOOT) {
        Go(w, w->noSystemFile ? CARD_PHASE_ACCESS : CARD_PHASE_SELECT);
      } else if (w->mode == CARD_MODE_SAVE && !w->slot) {
        Go(w, CARD_PHASE_SYSTEM);  // the timed mode saves its records only
      } else {
        if (w->selected < 0 || w->selected >= static_cast<int32_t>(MC_SLOTS)) w->selected = 0;
        Go(w, CARD_PHASE_SELECT);
      }
      return;
  }
}

// Slot selection, and the question before the access.
void PhaseSelect(CardScreenWork* w) {
  if (w->step == 0) {
    if (CardServiceCheck(kPort, nullptr, nullptr) == CARD_NO_CARD) return Go(w, CARD_PHASE_LIST);
    if (Trg() & PADW_CANCEL) {
      Sound(kSoundCancel);
      return Go(w, CARD_PHASE_END);
    }
    if (Rep() & PADW_MENU_UP) {
      Sound(kSoundUp);
      w->selected = w->selected == 0 ? static_cast<int32_t>(MC_SLOTS) - 1 : w->selected - 1;
    } else if (Rep() & PADW_MENU_DOWN) {
      Sound(kSoundDown);
      w->selected = w->selected == static_cast<int32_t>(MC_SLOTS) - 1 ? 0 : w->selected + 1;
    }
    if (!(Trg() & PADW_CONFIRM)) return;
    const CardSlotInfo& row = w->info[w->selected];
    const bool exists = row.state & SLOT_EXISTS;
    if (w->mode == CARD_MODE_LOAD) {
      if (!exists) return;
      if (row.state & SLOT_DAMAGED) return Fail(w, CARD_ERR_DAMAGED);
      Sound(kSoundConfirm);
      Message(48, kMesQuestion | kMesWait);
    } else {
      const int free = CardFree();
      if (exists && free < (w->noSystemFile ? McmSpaceNeeded(0) : 0)) return Fail(w, CARD_ERR_NO_SPACE_OVERWRITE);
      if (!exists && free < SpaceForSave(w)) return Fail(w, CARD_ERR_NO_SPACE);
      Sound(kSoundConfirm);
      const bool slotSide = exists && !(row.state & SLOT_DAMAGED) && SideStoryStage(row.header[SLOT_AT_STAGE]);
      const bool gameSide = SideStoryStage(static_cast<uint8_t>(Sw().game.currentRoom >> 8));
      Message(exists && slotSide != gameSide ? 51 : 50, kMesQuestion | kMesWait);
    }
    w->step = 1;
    return;
  }
  const uint8_t answer = RtMenuPortGet().MesAnswerGet();
  if (answer == 0) return;
  RtMenuPortGet().MesClose(0);
  if (answer == 1) return Go(w, CARD_PHASE_ACCESS);
  w->step = 0;
}

// After a failed access the list may be out of date: it is built again.
void AccessFailed(CardScreenWork* w, int32_t error) {
  SysFlagClear(CARD_FLAG_ACCESS);
  w->listValid = false;
  g_list.valid = false;
  Fail(w, error);
}

// ---- Loading (mode 0) ------------------------------------------------------------------------------

void PhaseLoad(CardScreenWork* w) {
  CardDirRecord system{0, 0, 0};
  CardDirRecord slot{w->selected + 1, 0, 0};
  switch (w->step) {
    case 0:  // the system file first, for its progress bits
      SysFlagSet(CARD_FLAG_ACCESS);
      w->retry = 0;
      w->step = w->noSystemFile ? 3 : 1;
      return;
    case 1:
      if (!CardServiceLoad(&system, w->system, SYSTEM_FILE_SIZE)) return;
      w->step = 2;
      return;
    case 2: {
      const int status = CardServiceStatus();
      if (status == CARD_BUSY) return;
      if (status == CARD_OK && SystemFileOk(w->system)) {
        SystemFileApply(w->system);
      } else if (w->retry < kRereads) {
        ++w->retry;
        w->step = 1;
        return;
      }
      w->retry = 0;
      w->step = 3;
      return;
    }
    case 3:  // the card again
      if (CardServiceCheck(kPort, nullptr, nullptr) == CARD_NO_CARD) return AccessFailed(w, CARD_ERR_LOAD_FAILED);
      w->step = 4;
      return;
    case 4:
      w->slot->bodyCrc = 0xFFFFFFFFu;
      if (!CardServiceLoad(&slot, w->slot, SAVE_SLOT_SIZE)) return;
      w->step = 5;
      return;
    case 5: {
      const int status = CardServiceStatus();
      if (status == CARD_BUSY) return;
      if (status != CARD_OK) return AccessFailed(w, CARD_ERR_LOAD_FAILED);
      const char* why = nullptr;
      if (SaveSlotJudge(reinterpret_cast<const uint8_t*>(w->slot), SAVE_SLOT_SIZE, &why) != 0) {
        if (w->retry < kRereads) {
          ++w->retry;
          w->step = 4;
          return;
        }
        SysWarnPrint("card: slot %d is damaged: %s\n", w->selected + 1, why ? why : "");
        w->info[w->selected].state |= SLOT_DAMAGED;
        g_list.rows[w->selected].state |= SLOT_DAMAGED;
        SysFlagClear(CARD_FLAG_ACCESS);
        return Fail(w, CARD_ERR_DAMAGED);
      }
      w->step = 6;
      return;
    }
    default:
      if (!SaveSlotRestore(w->slot)) return AccessFailed(w, CARD_ERR_LOAD_FAILED);
      SysFlagClear(CARD_FLAG_ACCESS);
      Go(w, CARD_PHASE_END);
      return;
  }
}

// ---- Saving (mode 1) -------------------------------------------------------------------------------

void PhaseSave(CardScreenWork* w) {
  switch (w->step) {
    case 0:
      SysFlagSet(CARD_FLAG_ACCESS);
      McmTakeChanged(kPort);
      if (CardServiceCheck(kPort, nullptr, nullptr) == CARD_NO_CARD) return AccessFailed(w, CARD_ERR_SAVE_FAILED);
      w->step = 1;
      return;
    case 1: {
      const int n = w->selected;
      CardSlotInfo& row = w->info[n];
      const bool oldSide = (row.state & SLOT_EXISTS) && SideStoryStage(row.header[SLOT_AT_STAGE]);
      if (!SaveSlotWrite(w->slot, static_cast<uint32_t>(n))) return AccessFailed(w, CARD_ERR_SAVE_FAILED);
      const auto* bytes = reinterpret_cast<const uint8_t*>(w->slot);
      if (!(row.state & SLOT_EXISTS)) ++w->existing;
      row.state = SLOT_EXISTS;
      std::memcpy(row.header, bytes, SAVE_SLOT_HEADER_SIZE);
      const CardDirRecord record{n + 1, 0, oldSide != SideStoryStage(bytes[SLOT_AT_STAGE]) ? 1 : 0};
      if (!CardServiceSave(&record, w->slot)) return AccessFailed(w, CARD_ERR_SAVE_FAILED);
      w->step = 2;
      return;
    }
    default: {
      const int status = CardServiceStatus();
      if (status == CARD_BUSY) return;
      if (McmTakeChanged(kPort) || status == CARD_SWAPPED) w->swapped = true;
      if (status != CARD_OK || w->swapped) return AccessFailed(w, CARD_ERR_SAVE_FAILED);
      g_list.valid = true;
      std::memcpy(g_list.rows, w->info, sizeof g_list.rows);
      g_list.existing = w->existing;
      Go(w, CARD_PHASE_SYSTEM);
      return;
    }
  }
}

// The system file after a save (mode 1), or its creation (mode 2).
void PhaseSystem(CardScreenWork* w) {
  CardDirRecord system{0, 0, 0};
  switch (w->step) {
    case 0:
      SysFlagSet(CARD_FLAG_ACCESS);
      w->cardWord1 = 0;
      w->step = CardServiceGetDir(kPort, 0, nullptr) == CARD_OK ? 1 : 3;
      return;
    case 1:
      if (!CardServiceLoad(&system, w->system, SYSTEM_FILE_SIZE)) return;
      w->step = 2;
      return;
    case 2: {
      const int status = CardServiceStatus();
      if (status == CARD_BUSY) return;
      if (status == CARD_OK && SystemFileOk(w->system)) w->cardWord1 = DwrLoadLE32(w->system + SYSTEM_FILE_AT_PROGRESS);
      w->step = 3;
      return;
    }
    case 3:
      SystemFileBuild(w->system, w->cardWord1);
      if (!CardServiceSave(&system, w->system)) return;
      w->step = 4;
      return;
    case 4: {
      const int status = CardServiceStatus();
      if (status == CARD_BUSY) return;
      if (McmTakeChanged(kPort)) w->swapped = true;
      if (status != CARD_OK) return AccessFailed(w, CARD_ERR_SYSTEM_FAILED);
      SysFlagClear(CARD_FLAG_ACCESS);
      w->noSystemFile = false;
      if (w->mode == CARD_MODE_BOOT) {
        Sw().saveKind |= GAME_MODE_SYSTEM_READ;
        return Go(w, CARD_PHASE_END);
      }
      if (TimedMode()) {
        Message(40, kMesTimed);
        w->frames = kTimedDoneFrames;
      } else {
        Message(12, kMesWait);
      }
      w->step = 5;
      return;
    }
    default:
      if (TimedMode() ? --w->frames > 0 : RtMenuPortGet().MesAnswerGet() == 0) return;
      RtMenuPortGet().MesClose(0);
      Go(w, CARD_PHASE_END);
      return;
  }
}

// ---- The boot check (mode 2) --------------------------------------------------------------------------

// Reads the system file (three further reads on a CRC mismatch) and takes its options.
void PhaseBootRead(CardScreenWork* w) {
  CardDirRecord system{0, 0, 0};
  if (w->step == 0) {
    if (!CardServiceLoad(&system, w->system, SYSTEM_FILE_SIZE)) return;
    w->step = 1;
    return;
  }
  const int status = CardServiceStatus();
  if (status == CARD_BUSY) return;
  if (status == CARD_OK && SystemFileOk(w->system)) {
    SystemFileApply(w->system);
    Sw().saveKind |= GAME_MODE_SYSTEM_READ;
    return Go(w, CARD_PHASE_END);
  }
  if (w->retry < kRereads) {
    ++w->retry;
    w->step = 0;
    return;
  }
  Fail(w, CARD_ERR_SYSTEM_DAMAGED);
}

// No system data (or damaged ones): offers to create them.
void PhaseBootJudge(CardScreenWork* w) {
  if (w->step == 0) {
    MessageWithNumber(5, kMesQuestion | kMesWait, McmSpaceNeeded(0));
    w->step = 1;
    return;
  }
  const uint8_t answer = RtMenuPortGet().MesAnswerGet();
  if (answer == 0) return;
  RtMenuPortGet().MesClose(0);
  Go(w, answer == 1 ? CARD_PHASE_SYSTEM : CARD_PHASE_END);
}

// ---- Errors ---------------------------------------------------------------------------------------

int ErrorMessage(const CardScreenWork* w) {
  const bool boot = w->mode == CARD_MODE_BOOT;
  switch (w->error) {
    case CARD_ERR_NO_CARD: return boot ? 24 : (w->mode == CARD_MODE_LOAD ? 0 : 3);
    case CARD_ERR_NO_SPACE: return boot ? 23 : 2;
    case CARD_ERR_DAMAGED: return boot ? 29 : 22;
    case CARD_ERR_SAVE_FAILED: return w->swapped ? 21 : 1;
    case CARD_ERR_LOAD_FAILED: return 20;
    case CARD_ERR_SYSTEM_FAILED: return w->swapped ? 21 : 41;
    case CARD_ERR_SYSTEM_DAMAGED: return 37;
    case CARD_ERR_519: return 28;
    case CARD_ERR_NO_SPACE_OVERWRITE: return boot ? 35 : (TimedMode() ? 42 : 34);
    case CARD_ERR_NO_SPACE_SYSTEM: return 36;
    case CARD_ERR_NO_SPACE_BOOT: return 45;
    default: return boot ? 26 : 4;
  }
}

int ErrorSpace(const CardScreenWork* w) {
  switch (w->error) {
    case CARD_ERR_NO_SPACE: return SpaceForSave(w);
    case CARD_ERR_NO_SPACE_OVERWRITE:
    case CARD_ERR_NO_SPACE_SYSTEM:
    case CARD_ERR_NO_SPACE_BOOT: return McmSpaceNeeded(0);
    default: return -1;
  }
}

void PhaseError(CardScreenWork* w) {
  if (w->step == 0) {
    const int space = ErrorSpace(w);
    if (space >= 0) {
      MessageWithNumber(ErrorMessage(w), kMesWait, space);
    } else {
      Message(ErrorMessage(w), kMesWait);
    }
    w->step = 1;
    return;
  }
  if (RtMenuPortGet().MesAnswerGet() == 0) return;
  RtMenuPortGet().MesClose(0);
  const int32_t error = w->error;
  w->swapped = false;
  if (w->mode == CARD_MODE_BOOT) {
    // A damaged system file may be created anew; anything else ends the check.
    return Go(w, error == CARD_ERR_SYSTEM_DAMAGED ? CARD_PHASE_ACCESS : CARD_PHASE_END);
  }
  if (error == CARD_ERR_NO_CARD) return Go(w, CARD_PHASE_END);
  if (w->mode == CARD_MODE_SAVE && !w->slot) return Go(w, CARD_PHASE_END);
  Go(w, w->listValid ? CARD_PHASE_SELECT : CARD_PHASE_LIST);
}

// ---- Start and end ---------------------------------------------------------------------------------

void Start(CardScreenWork* w) {
  SystemWork& sw = Sw();
  if (w->mode != CARD_MODE_BOOT) {
    if (w->mode == CARD_MODE_LOAD) sw.saveKind &= ~GAME_MODE_LOADED;
    RtSoundPortGet().SndStopGameSe();
    w->savedStopFlags = sw.stopFlags;
    sw.stopFlags = STOP_ALL & ~(kStopPauseBits | kStopScreenBits);
    w->savedGameFlags = sw.room.gameFlags;
    sw.room.gameFlags = GAME_FLAGS_ALL & ~kGameFlagsKeptClear;
    ViewOpen(w);
    BgmStartQuick(0, kCardMusic, 1);
  }
  CrcTableInit();
  McmCheck();
  Go(w, w->mode == CARD_MODE_BOOT ? CARD_PHASE_WAIT_CHECK : CARD_PHASE_RESET);
}

void PhaseEnd(CardScreenWork* w) {
  SystemWork& sw = Sw();
  // The screen package is taken or given up before its layouts are released.
  if (w->request > 0 && w->frames++ < kPackageWaitFrames) return;
  CardServiceIconFree();
  SysFlagClear(CARD_FLAG_ACCESS);
  if (w->mode == CARD_MODE_BOOT) {
    if (g_ResetKeepRecord) g_ResetKeepRecord->cardCheckDone = 1;
  } else {
    sw.room.gameFlags = w->savedGameFlags;
    sw.stopFlags = w->savedStopFlags;
    ViewClose(w);
    const bool loaded = sw.saveKind & GAME_MODE_LOADED;
    const bool inRoom = !(sw.game.status3 & STATUS3_TITLE) && !loaded;
    if (inRoom && !(sw.saveKind & GAME_MODE_END_SAVE)) {
      RtSoundPortGet().BgmRoomResume();
      RtSoundPortGet().SndRoomEnter(0);
    } else {
      BgmFadeOut(0, 30);
    }
    sw.saveKind &= ~kGameModeStartBits;
  }
  w->done = true;
}

void Step(CardScreenWork* w) {
  switch (w->phase) {
    case CARD_PHASE_RESET: return PhaseReset(w);
    case CARD_PHASE_LIST: return PhaseList(w);
    case CARD_PHASE_SELECT:
      return w->mode == CARD_MODE_BOOT ? PhaseBootRead(w) : PhaseSelect(w);
    case CARD_PHASE_ACCESS:
      if (w->mode == CARD_MODE_BOOT) return PhaseBootJudge(w);
      return w->mode == CARD_MODE_LOAD ? PhaseLoad(w) : PhaseSave(w);
    case CARD_PHASE_END: return PhaseEnd(w);
    case CARD_PHASE_ERROR:
    case CARD_PHASE_DAMAGED: return PhaseError(w);
    case CARD_PHASE_SYSTEM: return PhaseSystem(w);
    case CARD_PHASE_WAIT_CHECK:
      if (!McmBusy()) Go(w, CARD_PHASE_RESET);
      return;
    default:
      Go(w, CARD_PHASE_END);
      return;
  }
}

}  // namespace

bool CardSaveWorkAlloc(CardScreenWork* w) {
  w->system = static_cast<uint8_t*>(ScreenBlockAlloc(SYSTEM_FILE_SIZE));
  if (!w->system) SysLogPrint("System Savedata workarea alloc error!!\n");
  // The boot check and the timed mode's record save need no slot.
  const bool needSlot = w->mode == CARD_MODE_LOAD || (w->mode == CARD_MODE_SAVE && !TimedMode());
  if (needSlot) {
    w->slot = static_cast<SaveSlot*>(ScreenBlockAlloc(SAVE_SLOT_SIZE));
    if (!w->slot) SysLogPrint("Savedata workarea alloc error!!\n");
  }
  w->info = static_cast<CardSlotInfo*>(ScreenBlockAlloc(MC_SLOTS * sizeof(CardSlotInfo)));
  if (!w->info) SysLogPrint("Savedata Infomation workarea alloc error!!\n");
  return w->system && w->info && (w->slot || !needSlot);
}

void CardSaveWorkFree(CardScreenWork* w) {
  ScreenBlockFree(w->system);
  ScreenBlockFree(w->slot);
  ScreenBlockFree(w->info);
  w->system = nullptr;
  w->slot = nullptr;
  w->info = nullptr;
}

namespace {

// Clears the running mark and the card-access bit however the task ends (exit, chain or kill).
struct RunningMark {
  RunningMark() {
    g_running = true;
    Sw().game.status4 |= STATUS4_CARD_SCREEN;
  }
  ~RunningMark() {
    g_current = nullptr;
    Sw().game.status4 &= ~STATUS4_CARD_SCREEN;
    g_running = false;
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;
};

void RunScreen(uint32_t mode) {
  auto* w = static_cast<CardScreenWork*>(ScreenBlockAlloc(sizeof(CardScreenWork)));
  if (!w) {
    SysLogPrint("card: no work memory for the card screen\n");
    if (mode == CARD_MODE_BOOT && g_ResetKeepRecord) g_ResetKeepRecord->cardCheckDone = 1;
    return;
  }
  w->mode = static_cast<uint8_t>(mode > CARD_MODE_BOOT ? CARD_MODE_LOAD : mode);
  if (CardSaveWorkAlloc(w)) {
    if (!CardServiceIconBuffers()) SysLogPrint("card: no icon buffers\n");
    Start(w);
    g_current = w;
    while (!w->done) {
      // The card answers at once: a running job takes up to 25 of its steps in one frame, and a step
      // that only moves on is followed by the next in the same frame. Selections and messages take
      // their own frames, as the player's input does.
      for (int chained = 0; chained < kChainedSteps && !w->done; ++chained) {
        const uint8_t phase = w->phase, step = w->step;
        Step(w);
        for (int i = 0; i < kListStepsPerFrame; ++i) {
          McmFrame();
          if (!McmBusy()) break;
        }
        if (w->phase == phase && w->step == step) break;
        if (w->phase == CARD_PHASE_SELECT || w->phase == CARD_PHASE_ERROR || w->phase == CARD_PHASE_DAMAGED) break;
      }
      ViewUpdate(w);
      if (!w->done) TaskSleep(1);
    }
  } else if (w->mode == CARD_MODE_BOOT && g_ResetKeepRecord) {
    g_ResetKeepRecord->cardCheckDone = 1;  // the boot goes on without the card
  }
  g_current = nullptr;
  for (int window = 0; window < 3; ++window) RtMenuPortGet().MesClose(window);
  CardSaveWorkFree(w);
  ScreenBlockFree(w);
}

}  // namespace

void CardScreenTask(uint32_t mode) {
  {
    const RunningMark mark;
    RunScreen(mode);
  }
  TaskExit();
}

bool CardScreenRunning() { return g_running; }

const CardScreenWork* CardScreenCurrent() { return g_current; }

int CardScreenStart() {
  g_running = true;  // from now on, so that the first sleep below waits for the task
  TaskCreate(1, CardScreenTask, CARD_MODE_LOAD);
  do {
    TaskSleep(1);
  } while (g_running && (TaskGetState(1) & 0x7F) != TASK_STATE_FREE);
  if (!(Sw().saveKind & GAME_MODE_LOADED)) return 0;
  RtSoundPortGet().BgmFadeOutAll(kLoadedMusicFadeSeconds);
  return 1;
}

void CardScreenStartOpt(uint32_t mode, uint32_t optionBits) {
  uint32_t& bits = Sw().saveKind;
  if (optionBits & 0x2) bits |= 0x8;
  if (optionBits & 0x4) bits |= 0x10;
  if (optionBits & 0x8) bits |= 0x20;
  if (optionBits & 0x10) bits |= 0x40;
  if (optionBits & 0x20) bits |= 0x98;
  TaskCreate(1, CardScreenTask, mode);
}

void CardScreenStartEx() {
  Sw().saveKind |= GAME_MODE_END_SAVE;
  TaskCreate(1, CardScreenTask, CARD_MODE_SAVE);
}

void CardBootTask(uint32_t) {
  if (g_ResetKeepRecord && g_ResetKeepRecord->cardCheckDone == 1) TaskExit();
  TaskChain(CardScreenTask, CARD_MODE_BOOT);
}

int CardSlotCompare(int a, int b) {
  const uint8_t* ta = McmFileTime(a + 1, 0);
  const uint8_t* tb = McmFileTime(b + 1, 0);
  // The console's time: +1 seconds, +2 minutes, +3 hours, +4 day, +5 month, +6 u16 year.
  const int fa[6] = {DwrLoadLE16(ta + 6), ta[5], ta[4], ta[3], ta[2], ta[1]};
  const int fb[6] = {DwrLoadLE16(tb + 6), tb[5], tb[4], tb[3], tb[2], tb[1]};
  for (int i = 0; i < 6; ++i) {
    if (fa[i] != fb[i]) return fa[i] < fb[i] ? -1 : 1;
  }
  return 0;
}

const CardSlotInfo* CardSlotList() { return g_list.rows; }

void CardMessageHookSet(CardMessageHook hook) { g_messageHook = hook; }

void CardPlaceholder() { CardServiceIconForget(); }
