/*
 * Common service code of the sub-screens: it builds and tears down a visit's model pools, figures
 * and lights, unloads and loads layout sets, drives the tab bar and sets up counts, gauges and
 * money. Numbers are shown by giving layout elements digit pictures, not by drawing text.
 * SsPoolsCreate has to run before the figures can be updated, and SsPoolsRelease undoes it. For
 * loading, SsLoaderBegin is repeated until it returns true, SsRequestFile gives a request id, and
 * SsLoaderTakeFile polls that id until the context's screen data is settled; the slot functions
 * then read from it.
 */
#include "prog/menu/subscreen/ss_common.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <cstdio>

#include "console/sys_assert.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

SsFigures g_SsFigures;

namespace {

MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
enum : int { TEXTURE_SCREEN = 9, SET_TABS = 0, EL_TAB_TRACKS = 7, SET_MONEY = 2, SET_LABEL_COLOURS = 20 };
enum : int { EL_LABEL_COLOUR = 253, EL_LABEL_COLOUR_B = 254, LABEL_DIGITS = 3, LABEL_BACKGROUND = 16 };
enum : int { PICTURE_UNLIMITED = 13, MONEY_DIGITS = 8 };
enum : uint8_t { TRACKS_ALL = 0xF };
constexpr int32_t kMoneyMax = 99999999;
// The camera of screen models.
constexpr float kScreenEyeZ = 5001.0f, kScreenTargetZ = -1.0f, kScreenFov = 20.0f;
// Weapon numbers whose second figure plays its motion, by scenario kind.
struct FigureMotion {
  uint8_t kind;
  uint8_t numbers[4];
};
// Kinds with a single weapon repeat it to fill the array, since places left out would be 0 and
// match weapon number 0. Kind 0 with number 31 plays, kind 4 only with 28.
constexpr FigureMotion kFigureMotions[] = {{0, {25, 31, 32, 46}}, {4, {28, 28, 28, 28}}, {2, {48, 48, 48, 48}}};

// Both bounds are included: 28 to 31 unloads four sets.
void UnloadRange(int manager, int first, int last) {
  for (int set = first; set <= last; ++set) L().Unload(manager, LAYOUT_ALL, set);
}

bool SecondFigurePlays() {
  const uint8_t kind = g_SystemWork->game.playerKind;
  const uint8_t number = WeaponGetNumber(g_ItemInventory.equippedId);
  for (const FigureMotion& f : kFigureMotions)
    if (f.kind == kind && std::find(std::begin(f.numbers), std::end(f.numbers), number) != std::end(f.numbers))
      return true;
  return false;
}

}  // namespace

// ---- Pools, lights, sets, camera ------------------------------------------------------------------

void SsPoolsCreate(SsContext* c, uint32_t partCount, uint32_t dataCount, uint32_t slots) {
  // This bit lets SsPoolsRelease do its work once; a release without it returns at once.
  c->shared |= SS_SHARED_POOLS_LIVE;
  g_PartPools[1].Init(partCount);
  g_DataPools[1].Init(dataCount);
  // The second pair is made current before the screen models are created and stays so until the
  // release.
  ModelPoolsSelect(1);
  g_ScreenModelPool.Init(slots);
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) ScreenModelCreate(g_ScreenModelPool.UnitAt(i), 0);
  // The figures are looked up only after the list is filled. Index 2 is the weapon from slot 3, as
  // slot 2 is the model view and no figure.
  g_SsFigures = SsFigures{};
  g_SsFigures.model[0] = ScreenModelAt(SS_SLOT_PLAYER);
  g_SsFigures.model[1] = ScreenModelAt(SS_SLOT_SECOND);
  g_SsFigures.model[2] = ScreenModelAt(SS_SLOT_WEAPON);
}

void SsPoolsRelease(SsContext* c) {
  if (!(c->shared & SS_SHARED_POOLS_LIVE)) return;
  // The game's pools become current before the visit's arrays go, so the current pair is never a
  // freed one. The models are released while the list still has its capacity, which the loop
  // counts by.
  ModelPoolsSelect(0);
  for (uint32_t i = 0; i < g_ScreenModelPool.Capacity(); ++i) ScreenModelRelease(ScreenModelAt(i));
  g_ScreenModelPool.Init(0);
  g_PartPools[1].Init(0);
  g_DataPools[1].Init(0);
  c->shared &= ~SS_SHARED_POOLS_LIVE;
  // The cached pointers would otherwise lead into the freed list. SsCharacterModelsUpdate tests
  // them for null, so after a release it updates nothing.
  g_SsFigures = SsFigures{};
}

void SsModelsHideExtra(SsContext*) {
  // Slots 0 to 3 keep their bit; from slot 4 on only the flag is cleared and the models stay
  // allocated.
  for (uint32_t i = SS_SLOT_FIRST_FREE; i < g_ScreenModelPool.Capacity(); ++i)
    if (ScreenModel* m = ScreenModelAt(i)) m->flags &= ~UNIT_DATA_BOUND;
}

void SsLightsCreate(SsContext* c, const void* table, uint32_t length) {
  if (!table) return;  // the common file has no such slot
  // Only empty places among the first three are filled, so a second call without a release creates
  // no duplicates.
  for (int i = 0; i < 3; ++i)
    if (!c->lights[i]) c->lights[i] = H().LightFromTable(table, length, i);
}

void SsLightsRelease(SsContext* c) {
  // Each place is set to null after its release, so a repeated call releases nothing twice and
  // SsLightsCreate can fill the places again.
  for (void*& light : c->lights) {
    if (light) H().LightRelease(light);
    light = nullptr;
  }
}

void SsUnloadScreenSets() {
  // Sets 0 and 2, the tabs and the money, lie outside these ranges and stay loaded from screen to
  // screen. Set 20, where SsCountLabel gets its colours, is unloaded.
  UnloadRange(S, 28, 31);
  UnloadRange(S, 20, 22);
  UnloadRange(S, 16, 18);
  UnloadRange(S, 24, 26);
  UnloadRange(S, 128, 132);
  IdTexRelease(TEXTURE_SCREEN);
}

void SsUnloadPanelSets() {
  UnloadRange(P, 64, 125);
  UnloadRange(P, 16, 18);
  UnloadRange(P, 20, 22);
}

void SsCameraSetup(CamBlock* camera) {
  camera->eye = Vec4{0.0f, 0.0f, kScreenEyeZ, 1.0f};
  camera->target = Vec4{0.0f, 0.0f, kScreenTargetZ, 1.0f};
  camera->up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  camera->fov = kScreenFov;
  camera->roll = 0.0f;
  // The matrix is derived from the values above, so it comes after them. The distance is 5001 -
  // (-1) = 5002.
  CamCalcViewMatrix(camera);
  CamSetEyeDistance(camera, kScreenEyeZ - kScreenTargetZ);
}

void SsCharacterModelsUpdate() {
  ScreenModel* player = g_SsFigures.model[0];
  ScreenModel* second = g_SsFigures.model[1];
  ScreenModel* weapon = g_SsFigures.model[2];
  if (player && g_SsFigures.shown[0] && player->motion.data) MotUpdate(player);
  // The player's motion advances only while he is shown; the second figure's ignores the shown
  // flag and depends on the equipped weapon instead. Both advance before the models' own update
  // below.
  if (second && second->motion.data && SecondFigurePlays()) MotUpdate(second);
  for (ScreenModel* m : {player, second, weapon})
    if (m && UnitIsLive(m)) m->Update();
}

// ---- Tabs, close, labels, gauges, money -----------------------------------------------------------

void SsTabShow(SsContext* c, bool show) {
  // Hiding all five first leaves at most one tab highlighted, wherever the cursor stood before.
  for (int e = 0; e <= SS_TAB_CLOSE; ++e) L().Show(S, SET_TABS, e, false);
  if (!show) return;
  L().Show(S, SET_TABS, c->tabCursor, true);
  L().SetFrame(S, SET_TABS, c->tabCursor, 0);
}

// The first matching branch wins: close, cancel, the tab shortcut, then cursor steps with confirm.
// tabCursor is where the highlight stands, tabSelected the tab last chosen and tabPrevious the one
// chosen before it. One call can report both a moved cursor and a confirmed tab.
SsTabResult SsTabUpdate(SsContext* c) {
  SsTabResult r;
  const uint32_t trg = Trg(), rep = Rep();
  const uint8_t before = c->tabCursor;
  int cursor = c->tabCursor;
  const bool bonus = g_SystemWork->sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED);
  if (trg & PADW_MENU_CLOSE) {
    cursor = SS_TAB_CLOSE;
    c->tabSelected = SS_TAB_CLOSE;
    r.confirmed = true;
  } else if (trg & PADW_CANCEL) {
    // From another tab, cancel only moves the cursor to the close tab; a second press there
    // confirms it.
    r.confirmed = c->tabCursor == SS_TAB_CLOSE;
    cursor = SS_TAB_CLOSE;
    if (r.confirmed) c->tabSelected = SS_TAB_CLOSE;
  } else if ((trg & PADW_TAB_SWITCH) && !bonus && c->request == SS_REQUEST_PAUSE &&
             ((c->tabSelected == SS_TAB_ITEMS && (trg & PADW_TAB_NEXT)) ||
              (c->tabSelected == SS_TAB_CASE && (trg & PADW_TAB_PREVIOUS)))) {
    // The shortcut runs from items to case with next and back with previous, without a confirm
    // press. It needs a request of exactly the pause bit and is off under the bonus and timed
    // flags.
    c->tabPrevious = c->tabSelected;
    c->tabSelected = c->tabSelected == SS_TAB_ITEMS ? SS_TAB_CASE : SS_TAB_ITEMS;
    cursor = c->tabSelected;
    r.confirmed = true;
  } else {
    if (rep & PADW_MENU_LEFT) --cursor;
    if (rep & PADW_MENU_RIGHT) ++cursor;
    if (trg & PADW_CONFIRM) {
      // A step past either end can come together with confirm, so the cursor is wrapped before it
      // is used as a tab: -1 becomes 4 and 5 becomes 0.
      const int wrapped = cursor < 0 ? SS_TAB_CLOSE : cursor > SS_TAB_CLOSE ? 0 : cursor;
      // Under the bonus or timed flag the items and files tabs are refused with sound 7; case, map
      // and close can still be chosen.
      if (!bonus || (wrapped != SS_TAB_ITEMS && wrapped != SS_TAB_FILES)) {
        c->tabPrevious = c->tabSelected;
        c->tabSelected = static_cast<uint8_t>(wrapped);
        r.confirmed = true;
        if (wrapped != SS_TAB_CLOSE) {
          // Result bits are cleared when passing to another tab, but kept when closing.
          c->status = 0;
          H().Sound(4);
        }
      } else {
        H().Sound(7);
      }
    }
  }
  if (cursor < 0) cursor = SS_TAB_CLOSE;
  if (cursor > SS_TAB_CLOSE) cursor = 0;
  c->tabCursor = static_cast<uint8_t>(cursor);
  if (c->tabCursor != before) {
    r.changed = true;
    SsTabShow(c, true);
    H().Sound(10);
  }
  return r;
}

void SsTabTrackBits(SsContext* c, bool on) {
  if (c->request & SS_REQUEST_SHOP) return;
  const uint8_t tracks = L().Tracks(S, SET_TABS, EL_TAB_TRACKS);
  // The sense is inverted: on clears the low four bits and off sets them, with the upper four
  // kept. 0x35 becomes 0x30 or 0x3F.
  L().SetTracks(S, SET_TABS, EL_TAB_TRACKS, on ? tracks & ~TRACKS_ALL : tracks | TRACKS_ALL);
}

bool SsCloseRequested(const SsContext* c) {
  const uint32_t trg = Trg();
  // In a plain pause visit cancel does not close at once, because SsTabUpdate uses it to reach the
  // close tab first.
  if (c->request == SS_REQUEST_PAUSE) return trg & PADW_MENU_CLOSE;
  return trg & (PADW_MENU_CLOSE | PADW_CANCEL);
}

void SsCountLabel(int panelSet, int count, const float* position, int style) {
  const int anchor = SsCountAnchor(panelSet);
  L().Show(P, panelSet, anchor, false);
  if (!position) return;
  uint8_t colour[4] = {};
  L().GetColour(S, SET_LABEL_COLOURS, (style & SS_LABEL_SECOND_COLOUR) ? EL_LABEL_COLOUR_B : EL_LABEL_COLOUR, colour);
  for (int d = 1; d <= LABEL_DIGITS; ++d) {
    L().SetColour(P, panelSet, d, colour);
    L().Show(P, panelSet, d, false);
    L().Show(P, panelSet, d + LABEL_BACKGROUND, false);
  }
  // Element 1 the units, 2 the tens, 3 the hundreds.
  int digits[LABEL_DIGITS];
  // The unlimited mark puts picture 13 in all three places. Otherwise 57 gives the digits 7, 5, 0,
  // and a count above 999 shows only its last three digits.
  const bool unlimited = count == SS_COUNT_UNLIMITED;
  for (int k = 0, v = count; k < LABEL_DIGITS; ++k, v /= 10) digits[k] = unlimited ? PICTURE_UNLIMITED : v % 10;
  bool leading = (style & SS_LABEL_SKIP_ZEROS) != 0;
  for (int k = LABEL_DIGITS - 1; k >= 0; --k) {
    // Working down from the hundreds, 57 skips its leading zero, while 105 keeps the middle one
    // because a digit has been shown by then. The test k > 0 lets a count of 0 still show one 0.
    if (leading && !unlimited && digits[k] == 0 && k > 0) continue;
    leading = false;
    L().SetPicture(P, panelSet, k + 1, digits[k]);
    L().Show(P, panelSet, k + 1, true);
    L().Show(P, panelSet, k + 1 + LABEL_BACKGROUND, true);
  }
  L().SetPosition(P, panelSet, anchor, position[0], position[1]);
  L().Show(P, panelSet, anchor, true);
}

void SsGauge(int start, int length, int total, const MenuElement& bar, const MenuElement& left, const MenuElement& right) {
  // A full gauge is hidden rather than drawn at full length. A total of 0 ends here too, before
  // the divisions below.
  if (total <= 0 || length >= total) {
    L().Show(bar.manager, bar.set, bar.element, false);
    return;
  }
  float lx, ly, rx, ry, bx, by, w, h;
  L().GetPosition(left.manager, left.set, left.element, &lx, &ly);
  L().GetPosition(right.manager, right.set, right.element, &rx, &ry);
  L().GetPosition(bar.manager, bar.set, bar.element, &bx, &by);
  L().GetSize(bar.manager, bar.set, bar.element, &w, &h);
  const float span = rx - lx;
  // With the ends at x 100 and 300, start 5, length 10 and total 20, the bar is 200 * 10 / 20 =
  // 100 wide and begins at 100 + 200 * 5 / 20 = 150. Its height and y stay its own.
  L().SetSize(bar.manager, bar.set, bar.element, span * static_cast<float>(length) / static_cast<float>(total), h);
  L().SetPosition(bar.manager, bar.set, bar.element, lx + span * static_cast<float>(start) / static_cast<float>(total), by);
  L().Show(bar.manager, bar.set, bar.element, true);
}

void SsMoneyShow() {
  SystemWorkGame& g = g_SystemWork->game;
  // The limit is written back to the game's money itself, even when the set is not loaded and
  // nothing is shown.
  if (g.money > static_cast<uint32_t>(kMoneyMax)) g.money = kMoneyMax;
  if (!L().IsLoaded(S, SET_MONEY)) return;
  uint32_t v = g.money;
  int digits[MONEY_DIGITS];
  for (int k = 0; k < MONEY_DIGITS; ++k, v /= 10) digits[k] = static_cast<int>(v % 10);
  for (int k = 0; k < MONEY_DIGITS; ++k) {
    L().SetPicture(S, SET_MONEY, k + 1, digits[k]);
    L().Show(S, SET_MONEY, k + 1, true);
  }
  // Leading zeros are hidden from the top after all eight digits were shown: 1250 keeps elements 1
  // to 4. Stopping at k = 1 leaves a single 0 for no money.
  for (int k = MONEY_DIGITS - 1; k >= 1 && digits[k] == 0; --k) L().Show(S, SET_MONEY, k + 1, false);
}

// ---- Loading ---------------------------------------------------------------------------------------

int SsRequestFile(SsContext* c, const char* name, uint8_t* buffer, uint32_t capacity, bool now) {
  // The name is written into the context's own path, so each accepted request replaces the file
  // name of the one before.
  if (!buffer || !SsPathSetFile(c->path, name)) return 0;
  return DvdReadName(c->path, buffer, capacity, 0, 0, 0, now ? uint32_t{DVD_READ_NOW} : 0u);
}

int SsPollFile(int id, const char*, uint32_t, uint32_t* size) {
  uint32_t bytes = 0;
  const int answer = DvdPoll(id, &bytes, nullptr, nullptr);
  // While the read is pending *size is left untouched.
  if (answer == DVD_PENDING) return 0;
  // A failure (a file larger than its buffer among them) has been named by the reader.
  if (size) *size = answer == DVD_DONE ? bytes : 0;
  return answer == DVD_DONE ? 1 : -1;
}

const uint8_t* SsScreenSlot(const SsContext* c, uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(c->screenData, c->screenDataSize, slot, length);
}

const uint8_t* SsCommonSlot(const SsContext* c, uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(c->commonData, c->commonDataSize, slot, length);
}

bool SsLoaderBegin(SsContext* c, uint32_t caseSlot, int set, int bucket, int priority) {
  // Until the callback returns 1 nothing below runs, so the leaving screen keeps its sets while it
  // closes.
  if (c->closeCallback && c->closeCallback(c) != 1) return false;
  if (c->tabPrevious == SS_TAB_MAP) c->hideModels = 1;
  SsUnloadScreenSets();
  SsUnloadPanelSets();
  SsOpenHook();
  // This load follows the unloads, which would otherwise remove a set whose number lies in their
  // ranges.
  SsLoadSet(S, c->commonData, c->commonDataSize, caseSlot, set, bucket, priority);
  return true;
}

bool SsLoaderTakeFile(SsContext* c, int request, const char* name) {
  uint32_t size = 0;
  const int answer = SsPollFile(request, name, c->loadCapacity, &size);
  if (answer == 0) return false;
  // A failure ends the wait with true as well; the caller can tell it only by the null screen
  // data.
  c->screenData = answer == 1 ? c->loadBuffer : nullptr;
  c->screenDataSize = answer == 1 ? size : 0;
  return true;
}

void SsLoadSet(int manager, const uint8_t* pack, uint32_t size, uint32_t slot, int set, int bucket, int priority) {
  uint32_t length = 0;
  const uint8_t* block = DataPackSlotSized(pack, size, slot, &length);
  L().Load(manager, block, length, LAYOUT_ALL, set, bucket, priority);
}

void SsScreenTextures(const SsContext* c, uint32_t slot) {
  // SsUnloadScreenSets releases this same texture id, so the textures last until the next loader
  // begins.
  IdTexLoadPackSlot(c->screenData, c->screenDataSize, slot, TEXTURE_SCREEN);
}

void SsScreenText(int bank, const uint8_t* pack, uint32_t size, uint32_t slot) {
  uint32_t length = 0;
  const uint8_t* table = DataPackSlotSized(pack, size, slot, &length);
  L().MesBank(bank, table, length);
}
