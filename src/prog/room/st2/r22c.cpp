// Room 0x22c, the shooting range: the keeper swaps the player's own gear for one of two range sets and
// back; the counter runs a course of pop-up targets from a course table (count-in, run, results, end),
// scoring every hit with a points read-out. Its results and prizes are in r22c_results.cpp, its bonus
// events, panels and bonus target in r22c_events.cpp.
#include <cstdio>
#include <cstring>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_sets.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r22c_events.h"
#include "prog/room/st2/r22c_range.h"
#include "prog/room/st2/r22c_results.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/hud/hud.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

// The range's one work block. It has external linkage and is not tied to this source alone;
// R22cInit fills it, and the calls made by the targets reach it through RangeWork, which checks
// the current room first.
R22cWork* g_r22c = nullptr;

namespace {

// Returns the pointer by reference, so that R22cInit can hand its address to RoomWorkTake.
R22cWork*& W() { return g_r22c; }

enum : int {
  kAreaCounter = 0,
  kAreaKeeper = 1,
  kAreaExit = 2,
  kAreaBoard = 7,
  kAreaGearOff = 9,
  kAreaQuit = 10,
};
enum : int { kMessageCourses211 = 1, kMessageCourses220 = 2, kMessageCoursesAll = 3, kMessageSet = 4 };
enum : int { kMessagePrizes = 5, kMessageKeeper = 6, kMessageReturn = 13, kMessageQuit = 18 };
enum : uint32_t { kStyleQuestion = 0x200, kStyleNotice = 0 };
enum : int { kAnswerCancel = -1 };
enum : uint16_t { kRangeRoom = 0x22c, kRoom211 = 0x211, kRoom220 = 0x220, kRoom305 = 0x305, kRoom31d = 0x31d };
enum : uint8_t { kKeeperId = 0x18, kRangeModule = 62 };
enum : int { kKeeperVoice = 8, kKeeperGreeting = 9 };
enum : uint32_t { kStatusCourse = 0x20000u, kStatusMiss = 0x1000000u };
enum : uint32_t { kGameFlagGearSwap = 0x10000000u, kGameFlagKeepOpen = 0x800000u };
enum : int { kCountIn = 60, kHoldControl = 30, kMusicPause = 120, kStreakBonus = 5, kBonusHold = 3 };
enum : int { kMusicCourse = 50, kMusicChange = 62 };
enum : uint32_t { kMusicFlags = 0x80000003u };
enum : int { kPopupLayout = 29, kPopupElements = 128 };
enum : int { kElementSign = 254, kElementNegative = 253 };
constexpr float kPartnerYaw = 3.0f;
constexpr Vec4 kPartnerPark{-1600.0f, 0.0f, -270.0f, 1.0f};
constexpr int kCaseFirst = 124;
enum : int { kKeeperNoHit = 128, kKeeperBind = 10 };
// The kept-items word: bits 0 to 23 the prize items 220 to 243, and these two.
enum : uint32_t { kKeptCaseMark = 0x80000000u, kKeptItem73 = 0x40000000u };

const char kRangeFile[] = "SS/___/id22c.dat";

// The test's course table, if bound.
const int32_t* g_boundWords = nullptr;
// Kept at 0 while no table is bound; CourseStart reads it only together with a bound table.
size_t g_boundCount = 0;
// The running course, read through the checked reader at its start.
R22cCourse g_course;

void Confirm() { RoomSoundOf(0, 4); }
void Cancel() { RoomSoundOf(0, 5); }
// Only opens the question. Each caller follows it with Answer, which blocks the task until the
// player has chosen.
void Ask(int message) { RoomMessage(message, kStyleQuestion); }
int Answer() {
  const int a = SceWaitAnswer();
  RoomTrace("Answer %d", a);
  return a;
}
// Waits like a question does, but the answer is dropped: the wait just keeps the message up until
// it is dismissed.
void Notice(int message) {
  RoomMessage(message, kStyleNotice);
  SceWaitAnswer();
}

// Looked up anew through the stored reference at each call. The keeper can be gone between two
// frames, so callers test the result instead of holding on to it.
EnemyBase* Keeper() { return RoomUnit<EnemyBase>(W()->keeper); }
EnemyBase* Door(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }
void DoorsClose() {
  for (const RoomUnitRef* r : {&W()->door0, &W()->door1})
    if (EnemyBase* d = Door(*r)) ROOM_CALL(EmDoorClose, d);
}
void DoorsRelease() {
  for (const RoomUnitRef* r : {&W()->door0, &W()->door1})
    if (EnemyBase* d = Door(*r)) ROOM_CALL(EmDoorRelease, d);
}

// Courses 1 to 4 give room flags 0 to 3, one "keeper dead" flag for each. The course has to be set
// before this is asked, which is why R22cInit chooses it ahead of starting KeeperTask.
uint32_t KeeperFlag() { return static_cast<uint32_t>(W()->course - 1); }
bool KeeperAlive() { return !RoomFlagIs(KeeperFlag()); }

// The resting state of the lights: two tinted set objects, light group 1 on and group 2 off. It is
// set on entry and again at the start of each course, so that nothing from an earlier run stays
// lit.
void DefaultLights() {
  R22cSetObjColour(42, 255, 255, 255);
  R22cSetObjColour(43, 255, 255, 225);
  SceEffectPortGet().LightGroupEnable(1);
  SceEffectPortGet().LightGroupDisable(2);
}

// ---- The range data ---------------------------------------------------------------------------------

void LoadRangeData() {
  // Languages 0 to 7 are accepted; a larger number is reported and the data left unloaded.
  if (g_OptionWork && g_OptionWork->language > 7) {
    RoomFault("%s: language %u", kRangeFile, g_OptionWork->language);
    return;
  }
  char path[DVD_NAME_SIZE];
  if (!GameLanguagePath(path, sizeof path, kRangeFile)) return RoomFault("%s: no path", kRangeFile);
  // DVD_READ_NOW lets the poll below expect a finished read, and DVD_READ_ALLOC makes the reader
  // supply the buffer, which the work block then holds.
  const int id = DvdReadName(path, nullptr, 0, 0, 0, 0, DVD_READ_NOW | DVD_READ_ALLOC);
  void* data = nullptr;
  uint32_t bytes = 0;
  // A read that is not done, has no buffer or is shorter than 4 bytes counts as failed. rangeData
  // then stays null, and R22cDataSlot answers null for every slot.
  if (DvdPoll(id, &bytes, nullptr, &data) != DVD_DONE || !data || bytes < 4) {
    RoomFault("%s: not read", path);
    return;
  }
  W()->rangeData = static_cast<uint8_t*>(data);
  W()->rangeSize = bytes;
}

// ---- The partner and the keeper ----------------------------------------------------------------------

void PartnerPark() {
  ModelSetPos(g_PartnerUnit, &kPartnerPark);
  if (auto* p = static_cast<EnemyBase*>(g_PartnerUnit)) HitBodySetMode(&p->body, 1);
}

// Waits one frame, then ends if there is no partner. Otherwise it runs on and sets the parking
// place again every frame, so that whatever moves the partner is undone.
void PartnerParkTask(uint32_t) {
  EvtWait(1);
  if (!g_PartnerUnit) return EvtTaskEnd();
  ScePlayerPortGet().PartnerCommand(7, 1);
  const Vec4 turn{0.0f, kPartnerYaw, 0.0f, 0.0f};
  PartnerPark();
  ModelSetRot(g_PartnerUnit, &turn);
  for (;;) {
    EvtWait(1);
    if (g_PartnerUnit) PartnerPark();
  }
}

void Area1Keeper(uint32_t);

// Spawns the keeper and then watches him. If he already died under this course's flag the task
// ends at once: he is not spawned and his area gets no callback.
void KeeperTask(uint32_t) {
  if (!KeeperAlive()) return EvtTaskEnd();
  uint8_t entry[EM_SET_ENTRY_SIZE] = {};
  entry[EM_SET_ENTRY_ID] = kKeeperId;
  // Copies 16-bit values into the byte entry with memcpy, so the offsets need no alignment.
  const auto store16 = [&](int at, int16_t v) { std::memcpy(entry + at, &v, 2); };
  store16(EM_SET_ENTRY_HP, 1000);
  store16(EM_SET_ENTRY_POSITION, 290), store16(EM_SET_ENTRY_POSITION + 2, 0), store16(EM_SET_ENTRY_POSITION + 4, -564);
  store16(EM_SET_ENTRY_ROTATION + 2, -8283);
  EnemyBase* keeper = ROOM_CALL(EmSpawnFromEntry, entry);
  RoomUnitSet(&W()->keeper, keeper);
  if (keeper) EmHitSetTimer(&keeper->hitRecord, 0, kKeeperNoHit);
  RoomAreaSet(kAreaKeeper, Area1Keeper);
  // The unit gets ten frames after its spawn before the actor handle is bound; he may be gone by
  // then, so he is looked up again.
  EvtWait(kKeeperBind);
  ActorHandle h;
  ActorClear(&h);
  if (!Keeper() || !ActorBindUnit(&h, Keeper(), 1)) return EvtTaskEnd();
  for (;;) {
    // A vanished keeper counts as dead, the same as one without hit points. The flag keeps him
    // away on a later entry, and the two areas that need him are switched off.
    if (!Keeper() || ActorGetHp(&h) <= 0) {
      RoomFlagOn(KeeperFlag());
      RoomAreasEnable({kAreaKeeper, kAreaCounter}, 0);
      return EvtTaskEnd();
    }
    EvtWait(1);
  }
}

// ---- The gear --------------------------------------------------------------------------------------

void NoteKeptItems() {
  // Rebuilds the word from the present inventory. The prizes are looked for only when the case
  // mark is held. Bit n stands for the nth prize item, so bit 5 is item 225.
  uint32_t& k = W()->keptItems;
  k = 0;
  if (ItemCount(R22C_ITEM_CASE_MARK)) {
    k |= kKeptCaseMark;
    for (int n = 0; n < R22C_PRIZES; ++n)
      if (ItemCount(static_cast<uint16_t>(R22C_PRIZE_ITEM_BASE + 1 + n))) k |= 1u << n;
  }
  if (ItemCount(R22C_ITEM_KEPT)) k |= kKeptItem73;
}

// The kept items back, each only when the inventory lacks it (the player's own saved inventory already
// holds those he had, so that the round trip gives it back unchanged).
void GiveKeptItems() {
  const uint32_t k = W()->keptItems;
  // Adds an item only if none is held, so calling this after the player's own inventory is loaded
  // gives no duplicates.
  const auto give = [](uint16_t item, uint32_t count) {
    if (!ItemCount(item)) ItemAdd(item, count);
  };
  if (k & kKeptCaseMark) give(R22C_ITEM_CASE_MARK, 0);
  for (int n = 0; n < R22C_PRIZES; ++n)
    if (k & (1u << n)) give(static_cast<uint16_t>(R22C_PRIZE_ITEM_BASE + 1 + n), 1);
  if (k & kKeptItem73) give(R22C_ITEM_KEPT, 0);
}

// The size is held both in the inventory and in the saved game state, so the two are always
// written together.
void SetCaseSize(int size) {
  g_ItemInventory.caseSize = static_cast<uint8_t>(size);
  g_SystemWork->game.caseSize = static_cast<uint8_t>(size);
}

// The player's gear into a save block; false (nothing issued, the inventory kept) without a block.
bool SaveGear() {
  // The block is taken before anything else changes: on failure the flags, the areas, the doors
  // and the inventory are as they were.
  void* block = MemAlloc(ITEM_SAVE_SIZE, nullptr, 0, 0, 0, 0);
  if (!block) {
    RoomFault("no block for the player's gear");
    return false;
  }
  R22cWork& w = *W();
  w.savedWeapon = g_SystemWork->game.weaponId;
  w.savedWeaponVariant = g_SystemWork->game.weaponVariant;
  // This flag tells the rest of the room that range gear is worn: the keeper's menu, the exit and
  // IssueGear all go by it. R22cReturnGear clears it.
  RoomGlobalOn(R22C_GLOBAL_GEAR);
  AreaEnable(kAreaGearOff, 0);
  DoorsRelease();
  ItemSave(block);
  // The work block owns the save from here on; R22cReturnGear loads it, frees it and sets the
  // pointer back to null.
  w.savedInventory = block;
  w.savedCaseSize = g_ItemInventory.caseSize;
  return true;
}

void EquipWeaponItem(uint8_t weapon) {
  if (ItemEntry* e = ItemFind(WeaponItemFromNumber(weapon, 0))) ItemEquip(e);
}

// With answer 0 the player is asked for a set; with 1 or 2 that set is issued without a question,
// as CourseStart does to renew it. If no set was ever chosen, w.choice is still 0 and
// CourseStart's call asks too. Returns the set now in force.
int IssueGear(int answer) {
  R22cWork& w = *W();
  uint32_t& gameFlags = g_SystemWork->room.gameFlags;
  const uint32_t kept = gameFlags;
  const bool asked = answer == 0;
  if (asked) {
    Ask(kMessageSet);
    answer = Answer();
    // Backing out and the third entry are treated alike: both become 3, which issues nothing and
    // falls back on the last set at the end.
    if (answer == kAnswerCancel || answer == 3) {
      Cancel();
      answer = 3;
    } else if (answer == 1 || answer == 2) {
      // Every bit but one is set for the length of the fade. The word as it was on entry is in
      // kept and is written back on each way out.
      gameFlags = ~kGameFlagKeepOpen;
      Confirm();
      FadeToBlack(1, 5);
      EvtWait(5);
      EvtWait(2);
      w.lastAnswer = static_cast<uint16_t>(answer);
    }
  }
  if (answer == 1 || answer == 2) {
    gameFlags |= kGameFlagGearSwap;
    // The gear is saved only when the player still wears his own. On a change from one range set
    // to the other a second save would overwrite it with range gear.
    if (!FlagArrayTest(R22C_GLOBAL_GEAR) && !SaveGear()) {
      gameFlags = kept;
      Cancel();
      return w.choice;
    }
    // The order matters: the kept items are noted before the inventory is cleared, and given back
    // only after the new set is in it.
    NoteKeptItems();
    ItemInventoryClear();
    ROOM_CALL(ItemGallerySet, answer - 1);
    SetCaseSize(1);
    GiveKeptItems();
    PlayerBase* player = PlPlayer();
    // The weapon in hand is unloaded before the weapon number changes and created again
    // afterwards, so model and number agree.
    if (player) PlWeaponUnload(player);
    if (asked) {
      const uint8_t current = g_SystemWork->game.weaponId;
      // A weapon that belongs to the chosen set stays in hand, otherwise the set's first one is
      // taken. With weapon 9 in hand, set 2 keeps 9 while set 1 switches to 7. A renewal without a
      // question leaves the weapon as it is.
      const bool keep = answer == 1 ? (current == 7 || current == 11 || current == 19)
                                    : (current == 2 || current == 9 || current == 19);
      PlSetWeapon(keep ? current : (answer == 1 ? 7 : 2), 0);
    }
    if (player) PlWeaponCreate(player);
    EquipWeaponItem(g_SystemWork->game.weaponId);
    gameFlags = kept;
    if (asked) ROOM_CALL(SsRequest, 1, 0);
  } else {
    gameFlags = kept;
  }
  // Puts back the set last confirmed in the menu. If none was ever confirmed, lastAnswer is
  // neither 1 nor 2 and the line below keeps w.choice.
  if (answer == 3) answer = w.lastAnswer;
  w.choice = static_cast<uint16_t>(answer == 1 || answer == 2 ? answer : w.choice);
  return w.choice;
}

}  // namespace

// Gives the player his own gear back under a fade, then hands out the prizes. It waits several
// times, so it has to be called from an event task; the keeper's area and the exit both do so.
void R22cReturnGear() {
  R22cWork& w = *W();
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(Keeper(), 1);
  SceEventLock(0);
  SceEffectPortGet().FadeSet(2, 0, 0xff000000u, 5, 0);
  EvtWait(5);
  EvtWait(2);
  uint32_t& gameFlags = g_SystemWork->room.gameFlags;
  const uint32_t kept = gameFlags;
  gameFlags |= kGameFlagGearSwap;
  // The pointer doubles as the test for a save. Without one the present inventory stays, and the
  // rest of the sequence still runs.
  if (w.savedInventory) {
    // Noted before the clear, so that prizes and the case mark held along with the range gear are
    // carried over into the player's own inventory.
    NoteKeptItems();
    ItemInventoryClear();
    SetCaseSize(w.savedCaseSize);
    ItemLoad(w.savedInventory);
    MemFree(w.savedInventory);
    w.savedInventory = nullptr;
    GiveKeptItems();
  } else {
    RoomFault("no saved gear: the inventory stays");
  }
  PlayerBase* player = PlPlayer();
  if (player) PlWeaponUnload(player);
  PlSetWeapon(w.savedWeapon, w.savedWeaponVariant);
  if (player) PlWeaponCreate(player);
  // Equips the loaded inventory's marked entry again: an entry of item class 1 directly, any other
  // through a search by its id.
  if (ItemEntry* e = g_ItemInventory.equipped) {
    ItemParam param;
    ItemGetParam(e->id, &param);
    ItemEquip(param.itemClass == 1 ? e : ItemFind(e->id));
  }
  gameFlags = kept;
  RoomPauseRun(g_PlayerUnit, 1);
  RoomGlobalOff(R22C_GLOBAL_GEAR);
  AreaEnable(kAreaGearOff, 1);
  DoorsClose();
  SceEffectPortGet().FadeSet(2, 0xff000000u, 0, 10, 0x80000000u);
  EvtWait(10);
  // The prizes come after the exchange, so they go into the player's own inventory and not into
  // the range set that was just cleared.
  const int n = R22cHandOutPrizes();
  if (n > 0) {
    // The number is shown with two digits from 10 upwards and with one below.
    MesSetNumber(0, static_cast<uint32_t>(n), n >= 10 ? 2 : 1, 0);
    Notice(kMessagePrizes);
    EnemyBase* keeper = Keeper();
    RoomSoundOf(0, 19, keeper ? &keeper->position : nullptr);
    // The first prize also brings the case mark. NoteKeptItems looks for prizes only when the mark
    // is held, so without it they would be lost at the next change of gear.
    if (!ItemCount(R22C_ITEM_CASE_MARK)) ItemAdd(R22C_ITEM_CASE_MARK, 0);
  }
  w.score = 0;
  R22cCheckSets();
  SceEventUnlock(0);
  RoomPauseRun(Keeper(), 0);
  RoomPauseRun(g_PlayerUnit, 0);
}

namespace {

// The keeper's greeting: voice 9 of his own sound bank (his character id as the sub-bank), at him.
void KeeperGreeting() {
  EnemyBase* keeper = Keeper();
  RoomTrace("SndSeRequest %d %d", kKeeperVoice, kKeeperGreeting);
  SceSoundPortGet().SndSeRequest(kKeeperVoice, kKeeperGreeting, keeper ? &keeper->position.x : nullptr, kKeeperId, 0,
                                 keeper ? &keeper->flags : nullptr);
}

void Area1Keeper(uint32_t) {
  // Off while the conversation runs, so that the keeper cannot be addressed a second time; it is
  // switched on again at the end.
  AreaEnable(kAreaKeeper, 0);
  if (!FlagArrayTest(R22C_GLOBAL_GREETED)) {
    KeeperGreeting();
    RoomGlobalOn(R22C_GLOBAL_GREETED);
  }
  // In his own gear the player goes straight to the choice of a set; in range gear he is first
  // asked whether to return it or to change it.
  if (!FlagArrayTest(R22C_GLOBAL_GEAR)) {
    IssueGear(0);
  } else {
    Ask(kMessageKeeper);
    switch (Answer()) {
      case 1: Confirm(); R22cReturnGear(); break;
      case 2: Confirm(); IssueGear(0); break;
      case 3: case kAnswerCancel: Cancel(); break;
      default: break;
    }
  }
  AreaEnable(kAreaKeeper, 1);
  EvtTaskEnd();
}

// In range gear the exit only asks about returning it, and whatever the answer, the task ends with
// the player still in the room. He leaves by using the exit again once his own gear is back.
void Area2Exit(uint32_t) {
  if (FlagArrayTest(R22C_GLOBAL_GEAR)) {
    AreaEnable(kAreaExit, 0);
    Ask(kMessageReturn);
    if (Answer() == 1) {
      Confirm();
      R22cReturnGear();
    } else {
      Cancel();
    }
    // The keeper's area must stay off when he is dead.
    if (!KeeperAlive()) AreaEnable(kAreaKeeper, 0);
    AreaEnable(kAreaExit, 1);
    return EvtTaskEnd();
  }
  // The player leaves the way he came: the previous room picks the area to trigger, with 3 for any
  // room not listed.
  int area = 3;
  switch (g_SystemWork->game.previousRoom) {
    case kRoom211: area = 4; break;
    case kRoom220: area = 5; break;
    case kRoom305: area = 6; break;
    case kRoom31d: area = 8; break;
    default: break;
  }
  ROOM_CALL(AreaTrigger, area);
  EvtTaskEnd();
}

// ---- The course ---------------------------------------------------------------------------------------

// The course by the entrance: asked from rooms 0x211, 0x220, 0x305 and 0x31d, course 1 elsewhere; the
// hard table once three of its common prizes are owned.
int ChooseCourse() {
  R22cWork& w = *W();
  // Each message's cancel entry follows its last course, so an answer below it is the course
  // number itself. Without a message cancel stays 0 and the preset answer 1 gets through.
  int cancel = 0, message = 0;
  switch (g_SystemWork->game.previousRoom) {
    case kRoom211: message = kMessageCourses211, cancel = 3; break;
    case kRoom220: message = kMessageCourses220, cancel = 4; break;
    case kRoom305: case kRoom31d: message = kMessageCoursesAll, cancel = 5; break;
    default: break;
  }
  int answer = 1;
  if (message) {
    Ask(message);
    answer = Answer();
  }
  if (answer == cancel || answer <= 0) {
    // Level 0 means no course was chosen; Area0Counter ends on it. w.course keeps its earlier
    // value.
    w.level = 0;
    return 0;
  }
  w.course = answer;
  w.level = R22cCoursePrizesOwned(w.course) >= 3 ? 2 : 1;
  return w.course;
}

// True for courses 2 and 3 at level 2 and for course 4 at either level; course 1 never opens the
// panels.
bool PanelsOpenCourse() {
  const int c = W()->course, l = W()->level;
  return (c == 2 && l == 2) || (c == 3 && l == 2) || c == 4;
}
// The count-in's request: on for the hard tables, off otherwise.
void PanelsRequest() {
  if (PanelsOpenCourse()) RoomGlobalOn(R22C_GLOBAL_PANELS_OPEN);
  else RoomGlobalOff(R22C_GLOBAL_PANELS_OPEN);
}
// The run's request: only set, so that the bonus target's request of the same frame stands.
void PanelsRequestRun() {
  if (PanelsOpenCourse()) RoomGlobalOn(R22C_GLOBAL_PANELS_OPEN);
}

// First state of the counter's loop, run once for each course. It clears what an earlier run left,
// renews the gear, reads the table and starts the music before the count-in.
void CourseStart() {
  R22cWork& w = *W();
  RoomAreasEnable({kAreaCounter, kAreaGearOff}, 0);
  DoorsClose();
  AreaEnable(kAreaQuit, 1);
  g_SystemWork->game.status1 |= kStatusCourse;
  RoomGlobalOff(R22C_GLOBAL_BONUS_TARGET);
  RoomGlobalOff(R22C_GLOBAL_QUIT);
  // Issues the chosen set afresh, so each course starts with the set's full contents.
  IssueGear(w.choice);
  ItemReloadEquipped();
  w.clock = w.targetsDestroyed = w.score = w.streak = w.musicPause = w.hold = w.targetsPresented = 0;
  w.eventCooldown = 0, w.eventSound = 0, w.eventTask = nullptr, w.penaltyHits = 0, w.runFlags = 0;
  DefaultLights();
  size_t count = 0;
  // A bound table takes the place of the one belonging to the course and level, and its count is
  // then used instead.
  const int32_t* words = g_boundWords ? g_boundWords : R22cCourseWords(w.course, w.level, &count);
  if (g_boundWords) count = g_boundCount;
  char name[48];
  std::snprintf(name, sizeof name, "course %d level %d", w.course, w.level);
  R22cCourseRead(words, count, name, &g_course);
  // Faults found in the table are reported, but the course starts all the same with what was read.
  for (const std::string& line : g_course.faults) RoomFault("%s", line.c_str());
  w.bgmChannel = BgmPlay(0, kMusicCourse, kMusicFlags, 0, 0);
  w.state = R22C_COUNT_IN;
}

void CountIn() {
  R22cWork& w = *W();
  // The clock is raised before the test, so the first 60 calls stay here and the 61st sets it to 0
  // and starts the run.
  if (++w.clock > kCountIn) {
    w.clock = 0;
    w.state = R22C_RUN;
  }
  PanelsRequest();
}

void DropPenaltyTargets() {
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* e = static_cast<EnemyBase*>(u);
    if (e->id != EM_RANGE_TARGET_ID || e->variant != R22C_KIND_PENALTY_DROPPED) continue;
    e->routine[0] = 1, e->routine[1] = 0;
  }
}

// A course's target set up from its spawn record as the table holds it.
void SpawnFromRecord(const R22cEntry& e) {
  // If the pool has no unit to give, the target is left out and the course goes on.
  auto* t = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_RANGE_TARGET_ID));
  if (!t) return;
  RoomTrace("RangeTarget %d", e.kind);
  EmRangeTargetSetupFromRecord(t, reinterpret_cast<const uint8_t*>(e.record), e.recordBytes);
}

// Three kinds of entry are orders to the course itself; every other kind is a target to spawn.
void Fire(const R22cEntry& e) {
  R22cWork& w = *W();
  switch (e.kind) {
    case R22C_CONTROL_MUSIC:
      // The old channel is sent its fade before the new music replaces it in bgmChannel. The pause
      // then stops the course clock for 120 frames.
      BgmControl(w.bgmChannel, 4, 800, 0);
      w.bgmChannel = BgmPlay(0, kMusicChange, kMusicFlags, 0, 0);
      w.musicPause = kMusicPause;
      return;
    // Holds the course to one clock step per frame for 30 frames, even when no target is up.
    case R22C_CONTROL_HOLD: w.hold = kHoldControl; return;
    case R22C_CONTROL_DROP: DropPenaltyTargets(); return;
    default:
      // Counted from the table before the spawn, so the total of targets presented does not depend
      // on the pool.
      if (R22cKindCounted(e.kind)) ++w.targetsPresented;
      SpawnFromRecord(e);
      return;
  }
}

// One frame of the run. Either the music pause counts down with the clock standing still, or the
// clock moves on, by one step or by many. A hold takes precedence over the pause.
void CourseRun() {
  R22cWork& w = *W();
  const bool bonus = FlagArrayTest(R22C_GLOBAL_BONUS_TARGET) != 0;
  if (w.hold == 0 && w.musicPause != 0) {
    // While the bonus target is out the pause does not count down. The banner comes on the frame
    // at which the pause still has its full 120, so it is shown once for each pause.
    if (!bonus) {
      if (w.musicPause == kMusicPause) R22cShowBanner();
      --w.musicPause;
    }
  } else {
    // With no scoring target alive, no pause and no hold, the loop runs on within the same frame
    // and so skips empty stretches. If the last target falls at clock 200 and the next entry is at
    // 290, the steps between pass at once; the new target then stops the loop.
    do {
      // The whole table is searched at each clock step, so entries need not be sorted, and several
      // with the same frame all fire.
      for (const R22cEntry& e : g_course.entries)
        if (e.frame == w.clock) Fire(e);
      if (w.clock > g_course.endFrame) {
        if (FlagArrayTest(R22C_GLOBAL_BONUS_TARGET)) {
          // The course cannot end while the bonus target is out. The hold of 1 gets out of the
          // loop, which would otherwise spin without a frame passing; it is used up below, and the
          // test comes again next frame.
          w.hold = 1;
        } else {
          w.clock = 0, w.resultStep = 0, w.state = R22C_RESULTS;
          // Leaves before the clock is raised, so the results start with it at 0.
          break;
        }
      }
      // A miss is applied before the streak is tested, so it also cancels a fifth hit counted in
      // the same frame.
      if (g_SystemWork->game.status3 & kStatusMiss) w.streak = 0;
      if (w.streak >= kStreakBonus && w.state == R22C_RUN) {
        // The streak is used up even if a bonus target is already out; five more scoring hits are
        // needed for the next one.
        w.streak = 0;
        if (!FlagArrayTest(R22C_GLOBAL_BONUS_TARGET)) {
          RoomStart(R22cBonusTargetTask);
          // Keeps the clock from skipping ahead while the new task gets going.
          w.hold = kBonusHold;
        }
      }
      ++w.clock;
    } while (R22cLiveScoringTargets() == 0 && w.musicPause == 0 && w.hold == 0);
  }
  PanelsRequestRun();
  if (w.hold > 0) --w.hold;
  if (w.eventCooldown > 0) --w.eventCooldown;
}

void PopupsFrame() {
  R22cWork& w = *W();
  LayoutManager* m = w.popupLayout;
  for (int i = 0; i < R22C_POPUPS; ++i) {
    if (w.popupTimers[i] > 0) --w.popupTimers[i];
    // Also done for slots that are already idle, so a slot whose timer is 0 has no layout set left
    // when R22cPopupPoints takes it.
    if (w.popupTimers[i] == 0 && m) m->Unload(LAYOUT_ANY, R22C_POPUP_SET + i);
  }
  if (m) {
    m->Update();
    m->Draw();
  }
}

// Timers and layout are reset together; a timer left running would block its slot with nothing to
// show.
void PopupsReset() {
  R22cWork& w = *W();
  for (int32_t& t : w.popupTimers) t = 0;
  if (w.popupLayout) w.popupLayout->Reset();
}

// The course's main task: it runs one state per frame, draws the read-outs and waits. The states
// move on by writing w.state, which other tasks may do as well, and the loop is left only when
// R22cCourseEnd ends the task.
void Area0Counter(uint32_t) {
  R22cWork& w = *W();
  RoomSound(5, g_PlayerUnit ? &g_PlayerUnit->position : nullptr);
  RoomGlobalOn(R22C_GLOBAL_COUNTER);
  ChooseCourse();
  if (w.level == 0) return EvtTaskEnd();
  w.state = R22C_START;
  PopupsReset();
  for (;;) {
    switch (w.state) {
      case R22C_START: CourseStart(); break;
      case R22C_COUNT_IN: CountIn(); break;
      case R22C_RUN: CourseRun(); break;
      case R22C_RESULTS: R22cResults(); break;
      default: R22cCourseEnd(); break;  // ends the task
    }
    PopupsFrame();
    EvtWait(1);
  }
}

// Runs as a task beside the counter's. It does not end the course itself but clears up and sets
// the state to R22C_END, which the counter's loop picks up on its next turn.
void Area10Quit(uint32_t) {
  R22cWork& w = *W();
  Ask(kMessageQuit);
  if (Answer() != 1) {
    Cancel();
    return EvtTaskEnd();
  }
  AreaEnable(kAreaQuit, 0);
  Confirm();
  RoomGlobalOn(R22C_GLOBAL_QUIT);
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* e = static_cast<EnemyBase*>(u);
    // Resets the live targets of the kinds below the panels; the panels themselves are left alone.
    if (e->id == EM_RANGE_TARGET_ID && e->variant < R22C_KIND_PANEL_FIRST && e->hp > 0) EmRangeTargetReset(e);
  }
  RoomSoundStop(&w.eventSound);
  // The pointer is cleared after the kill, so that nothing ends the same task twice.
  if (w.eventTask) EvtTaskKill(w.eventTask);
  w.eventTask = nullptr;
  RoomEffectsEnd(R22C_EFFECT_GROUP);
  w.clock = 0, w.resultStep = 0, w.state = R22C_END;
  EvtTaskEnd();
}

}  // namespace

// ---- The shared room functions --------------------------------------------------------------------------

const uint8_t* R22cDataSlot(uint32_t slot, uint32_t* length) {
  const R22cWork& w = *W();
  // Null means either that the file was not loaded or that the slot is not there. Only the second
  // is reported here, since LoadRangeData has already reported the first.
  const uint8_t* p = w.rangeData ? DataPackSlotSized(w.rangeData, w.rangeSize, slot, length) : nullptr;
  if (!p && w.rangeData) RoomFault("%s: no slot %u", kRangeFile, slot);
  return p;
}

void R22cSetObjColour(int object, uint8_t r, uint8_t g, uint8_t b) {
  ModelObject* o = SetObjGet(object);
  // An object that is not there or has no data list is passed over. Only the first three colour
  // bytes are written; the fourth keeps its value.
  if (!o || !o->dataList) return;
  o->dataList->colour[0] = r, o->dataList->colour[1] = g, o->dataList->colour[2] = b;
}

// Counts live plain, rich and bonus targets. Penalty targets and panels are left out, so they do
// not keep CourseRun from skipping ahead.
int R22cLiveScoringTargets() {
  int n = 0;
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    const auto* e = static_cast<const EnemyBase*>(u);
    if (e->id == EM_RANGE_TARGET_ID && e->hp > 0 &&
        (e->variant == R22C_KIND_PLAIN || e->variant == R22C_KIND_RICH || e->variant == R22C_KIND_BONUS))
      ++n;
  }
  return n;
}

EnemyBase* R22cSpawnTarget(int kind, const Vec4& at, const int32_t* steps, uint32_t stepWords) {
  // The cast gives null both for an empty pool and for a unit of another type, so one test covers
  // the two.
  auto* t = dynamic_cast<EmRangeTarget*>(static_cast<EnemyBase*>(g_EnemyPool.Create(EM_RANGE_TARGET_ID)));
  if (!t) return nullptr;
  RoomTrace("RangeTarget %d", kind);
  // The length is wanted in bytes, and each step word has four.
  EmRangeTargetSetup(t, kind, at.x, at.y, at.z, reinterpret_cast<const uint8_t*>(steps), stepWords * 4);
  return t;
}

void R22cPopupPoints(const Vec4& at, int points) {
  R22cWork& w = *W();
  // Takes the first slot whose timer has run out. With all of them in use the points are not
  // shown, but R22cScoreHit has already added them.
  int i = 0;
  while (i < R22C_POPUPS && w.popupTimers[i] != 0) ++i;
  if (i == R22C_POPUPS) return;
  w.popupTimers[i] = R22C_POPUP_FRAMES;
  LayoutManager* m = w.popupLayout;
  uint32_t length = 0;
  const uint8_t* block = RoomDataBlock(kPopupLayout, &length);
  if (!m || !block) {
    if (!block) RoomFault("no block %d", kPopupLayout);
    return;
  }
  const int set = R22C_POPUP_SET + i;
  m->Load(block, length, LAYOUT_ANY, set, 6, 13, 0);
  Vec4 screen{};
  CamProjectPoint(&at, &screen);
  LayoutElement* root = m->Find(0, set);
  // Moves the origin to the point (256, 224) and scales x by 1.25 and y by about -0.80, which
  // turns y over. A screen x of 512 becomes 320, and a screen y of 0 becomes 180.
  root->basePosition = {(screen.x - 256.0f) * 1.25f, (screen.y - 224.0f) * -0.8035714f, 0.0f, screen.w};
  LayoutElement* sign = m->Find(kElementSign, set);
  // A loss is told by colour: the sign element is hidden and the root takes the colour of element
  // 253, in both its base and its current colour.
  if (points < 0) {
    sign->flags &= static_cast<uint8_t>(~LAYOUT_DRAWN);
    const LayoutElement* colour = m->Find(kElementNegative, set);
    std::memcpy(root->colour, colour->colour, 4);
    for (int c = 0; c < 4; ++c) root->currentColour[c] = colour->colour[c];
  } else {
    sign->flags |= LAYOUT_DRAWN;
  }
  // The digits most significant first into elements 4, 3, 2, 1; the elements left over hidden.
  const int value = points < 0 ? -points : points;
  // Leading zeros are dropped. 250 gives the digits 2, 5, 0 with n = 3, so elements 4, 3 and 2 are
  // drawn and element 1 is hidden. A value of 0 gives no digits at all. There is room for values
  // up to 9999.
  int digits[4] = {}, n = 0;
  for (int p = 1000; p >= 1; p /= 10)
    if (n > 0 || value / p % 10 != 0 || (p == 1 && value > 0)) digits[n++] = value / p % 10;
  for (int k = 0; k < 4; ++k) {
    LayoutElement* e = m->Find(4 - k, set);
    if (k < n) {
      LayoutHoldPicture(e, digits[k]);
      e->flags |= LAYOUT_DRAWN;
    } else {
      e->flags &= static_cast<uint8_t>(~LAYOUT_DRAWN);
    }
  }
}

void R22cRestoreHud() {
  HudInit();
  HudReload();
}

// Only the pointer is stored, so the caller has to keep the table alive while courses use it. A
// null pointer goes back to the range's own tables.
void R22cCourseTableBind(const int32_t* words, size_t wordCount) {
  g_boundWords = words;
  g_boundCount = words ? wordCount : 0;
}

// ---- The range targets' calls ------------------------------------------------------------------------

// The range's work block while the range is the current room (the block of an earlier visit is gone).
R22cWork* RangeWork() { return g_SystemWork->game.currentRoom == kRangeRoom ? W() : nullptr; }

// Called by the targets for each hit. Hits outside the room or outside the run state are ignored,
// so shots during the count-in or the results do not score.
void R22cScoreHit(int kind, int result, const Vec4& point, int final, int32_t) {
  R22cWork* w = RangeWork();
  if (!w || w->state != R22C_RUN) return;
  if (kind >= R22C_KIND_PANEL_FIRST) {
    // A panel gives no points and breaks the streak.
    w->streak = 0;
    return;
  }
  if (kind == R22C_KIND_PENALTY) ++w->penaltyHits;
  const int points = R22cPoints(kind, result);
  w->score += points;
  RoomTrace("Score %d %d", points, w->score);
  R22cPopupPoints(point, points);
  // Only a final hit that scores counts as a target destroyed, and the bonus target is left out of
  // that count.
  if (final == 1 && points > 0 && kind != R22C_KIND_BONUS) ++w->targetsDestroyed;
  // Any scoring hit adds to the streak that CourseRun tests against five; a hit worth 0 or less
  // starts it over.
  if (points > 0) ++w->streak;
  else w->streak = 0;
}

void R22cSpecialEvent(int n) {
  if (RangeWork()) R22cRangeEvent(n);
}

// ---- Set-up and frame -------------------------------------------------------------------------------------

void R22cInit() {
  // Sets the room up on entry. The course is worked out from the previous room before the tasks
  // start, because KeeperTask takes its flag from it.
  if (!RoomWorkTake(&W())) return RoomFault("no work block");
  R22cWork& w = *W();
  w.tally = static_cast<R22cPrizeTally*>(RoomWorkAlloc(sizeof(R22cPrizeTally)));
  LoadRangeData();
  if (void* at = RoomWorkAlloc(sizeof(LayoutManager))) {
    // Built in place in memory from the room's work allocator. Without that memory popupLayout is
    // not set, and the read-out code tests for this.
    w.popupLayout = new (at) LayoutManager();
    w.popupLayout->Init(kPopupElements);
  }
  PopupsReset();
  ROOM_CALL(ReadModuleGet, kRangeModule, nullptr, 0);
  switch (g_SystemWork->game.previousRoom) {
    case kRoom211: w.course = 2; break;
    case kRoom220: w.course = 3; break;
    case kRoom305: case kRoom31d: w.course = 4; break;
    default: w.course = 1; break;
  }
  RoomStart(KeeperTask, 0, ROOM_TASK_INHERIT);
  RoomStart(R22cPanelsTask, 0, ROOM_TASK_INHERIT);
  RoomAreaSet(kAreaCounter, Area0Counter);
  RoomAreaSet(kAreaBoard, R22cArea7BestBoard);
  RoomAreaSet(kAreaQuit, Area10Quit);
  RoomAreaSet(kAreaExit, Area2Exit);
  // Quitting makes sense only during a course; CourseStart switches the area on.
  AreaEnable(kAreaQuit, 0);
  AreaSetPromptStyle(kAreaExit, 1);
  EnemyBase *a = nullptr, *b = nullptr;
  // The doors are stored, linked and closed only if both are found. With one missing the
  // references stay unset and the door helpers pass over them.
  if (EtcGetDoor(0, &a) && EtcGetDoor(1, &b) && a && b) {
    RoomUnitSet(&w.door0, a);
    RoomUnitSet(&w.door1, b);
    ROOM_CALL(EmDoorLinkPair, a, b);
    DoorsClose();
  }
  RoomSetObjsShow({0, 1, 2, 3}, false);
  RoomStart(PartnerParkTask, 0, ROOM_TASK_INHERIT);
  DefaultLights();
}

void R22cFrame() {}
