/*
 * Helpers shared by the stage's rooms for doors, enemies, props, motions, music and the chapter
 * card. A room's door table and hook are kept here when its doors are armed, and the door
 * callbacks read them later by row number. The chapter card has one loaded flag: loading sets it,
 * showing needs it, and either showing or the leave hook clears it. The helpers that wait for a
 * fight, an alert or the card loop over EvtWait, so they must be called from an event task.
 */
#include "prog/room/st5/st5_middle.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/base/pl_package.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/hud.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

// Only the pointer is kept, so the table must outlive the doors armed from it.
const St5Door* g_doors = nullptr;  // the current room's table
St5DoorHook g_hook = nullptr;
bool g_cardLoaded = false;  // the chapter card's data of the current room's first visit

// Runs after the card is shown and again as the leave hook; the flag makes the second run do
// nothing, so the data is freed once.
void CardFree(uint32_t) {
  if (!g_cardLoaded) return;
  SceGamePortGet().ChapterCardFree();
  g_cardLoaded = false;
}

void Animate(uint32_t row, int atOnce) {
  const St5Door& d = g_doors[row];
  SceDoorAnimate(d.kind, atOnce, d.sound, d.first, d.second, d.doorItemArea);
}
// The hook runs before the animation starts, and on this path only: DoorOpened skips it.
void DoorOpen(uint32_t row) {
  if (g_hook) g_hook(g_doors[row]);
  Animate(row, 0);
}
void DoorOpened(uint32_t row) {
  Animate(row, 1);
  EvtTaskEnd();
}

}  // namespace

bool St5BringIn(int entry) {
  const EnemyBase* made = ActorFindEnemy(entry, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  return made != nullptr;
}

// A negative list number means there is no list to mark in, so nothing is done.
void St5MarkKilled(std::initializer_list<int> entries) {
  const int list = g_SystemWork->game.enemySetList;
  if (list < 0) return;
  for (int n : entries) {
    EmSetKillBitSet(n, list);
    RoomTrace("MarkKilled %d", n);
  }
}

namespace {

// The live character carrying set number n on a handle; false when none carries it.
bool BindSetNo(ActorHandle* handle, int n) {
  *handle = ActorHandle{};
  EnemyBase* e = EmFindBySetNo(n);
  return e && ActorBindUnit(handle, e, 0);
}

}  // namespace

// Polls once per wait and binds afresh each time, so a watched character that appears late is
// still noticed. Returns after the first alert; a character to be woken that is absent at that
// moment is skipped and not tried again.
void St5WakeWhenAlerted(std::initializer_list<int> watched, std::initializer_list<int> woken) {
  for (;; EvtWait(1)) {
    bool alerted = false;
    for (int n : watched) {
      ActorHandle h;
      if (BindSetNo(&h, n) && ActorTestOp(&h) != 0) {
        alerted = true;
        break;
      }
    }
    if (!alerted) continue;
    for (int n : woken) {
      ActorHandle h;
      if (!BindSetNo(&h, n)) continue;
      ActorCallOp12(&h);
      RoomTrace("Woken %d", n);
    }
    return;
  }
}

void St5DoorsArm(const St5Door* doors, int count, St5DoorHook beforeOpening) {
  g_doors = doors;
  g_hook = beforeOpening;
  // The loop index travels as the callbacks' argument: the door armed with i = 2 comes back as row
  // 2 and reads doors[2].
  for (int i = 0; i < count; ++i)
    SceAreaOneShot(doors[i].area, doors[i].itemArea, doors[i].flag, doors[i].camera, DoorOpen, DoorOpened,
                   static_cast<uint32_t>(i), 0);
}

// Null when a block is missing or the prop is refused. The motions are bound into the caller's
// array, and the prop is returned even when they fail to bind.
EnemyBase* St5HangingProp(int modelBlock, int textureBlock, const Vec4& at, float yaw, const int motionBlocks[3],
                          MotionData motions[3]) {
  PlacementData data{};
  data.model = RoomDataBlock(modelBlock, &data.modelLength);
  data.texture = RoomDataBlock(textureBlock, &data.textureLength);
  if (!data.model || !data.texture) {
    RoomFault("hanging prop blocks %d and %d", modelBlock, textureBlock);
    return nullptr;
  }
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at, &turn, 2);
  if (!prop) return nullptr;
  ModelPmdAttach("XFile\\Obj\\obm\\obm9c00.pmd", prop, nullptr, MODEL_PMD_CLASS_ROOM);
  bool bound = true;
  // The bind stands left of the && so that it still runs for the later motions after one has
  // failed; the prop gets the three together or none.
  for (int i = 0; i < 3; ++i) bound = RoomMotionBind(&motions[i], motionBlocks[i]) && bound;
  if (bound) EmAnimPropSetMotions(prop, &motions[0], &motions[1], &motions[2]);
  return prop;
}

// Fills entries 6 and 7 and leaves the others null. A motion that cannot be had leaves its entry
// null, and the set is installed all the same.
void St5TraverseSet(int row, int block, MotionData* motion) {
  constexpr uint32_t kPlayerSlot = 145;
  const MotionData* entries[AREA_TRAVERSE_MOTIONS] = {};
  if (RoomMotionBind(motion, block)) entries[6] = motion;
  entries[7] = PlEntryMotion(PlDataEntry(kPlayerSlot));
  if (!entries[7]) RoomFault("player package slot %u", kPlayerSlot);
  RoomTrace("AreaSetTraverseSet %d", row);
  AreaSetTraverseSet(row, entries);
}

void St5DeviceMotions(int instance, int firstBlock) {
  const int b = firstBlock;
  // The position in the table selects the motion, so the order matters. The seven room blocks are
  // consecutive but not adjacent here: with a first block of 37, rows 0 to 5 take 37 to 42 and row
  // 9 takes 43.
  const RoomDeviceMotion motions[ROOM_DEVICE_MOTIONS] = {
      RoomBlockMotion(b),           RoomBlockMotion(b + 1),       RoomBlockMotion(b + 2),
      RoomBlockMotion(b + 3),       RoomBlockMotion(b + 4),       RoomBlockMotion(b + 5),
      RoomPackMotion("et06000.fcv"), RoomPackMotion("et06001.fcv"), RoomPackMotion("et06002.fcv"),
      RoomBlockMotion(b + 6),       RoomPackMotion("et06003.fcv"), RoomPackMotion("et060000.seq"),
      RoomPackMotion("et060010.seq"), RoomPackMotion("et060020.seq"), RoomPackMotion("et060030.seq"),
      RoomPackMotion("et060031.seq"), RoomPackMotion("pl01106.fcv"), RoomPackMotion("pl01107.fcv"),
      RoomPackMotion("pl01108.fcv"), RoomPackMotion("pl01118.fcv")};
  RoomDeviceMotionsSet(instance, motions);
}

void St5SquareDeviceMotions(int instance) { St5DeviceMotions(instance, 37); }

const HitSurfaceRow g_St5WallRow4{1, {{1, 44}, {1, 47}, {1, 46}, {1, 45}, {1, 32}, {1, 32}, {1, 43}, {1, 47}}};

// Music from the first enemy found until no hostile is left, then a pause of `rest` waits before
// listening again. A negative `rest` plays for one fight only. `stop` may be null; once it returns
// true the task ends.
void St5FightMusic(int rest, bool (*stop)()) {
  auto waitWhile = [stop](auto&& cond) {
    while (cond()) {
      if (stop && stop()) return false;
      EvtWait(1);
    }
    // Asked once more after the loop, so a stop raised just as the condition ends still counts.
    return !(stop && stop());
  };
  for (;;) {
    if (!waitWhile([] { return !ActorNearestToPlayer(nullptr); })) return EvtTaskEnd();
    ROOM_CALL(BgmRoomPlay, 1, 3, 1);
    // The result is held until the music has been stopped, so a stop during the fight does not
    // leave it playing.
    const bool stopped = !waitWhile([] { return SceCountHostiles() != 0; });
    ROOM_CALL(BgmRoomStop, 3);
    if (stopped || rest < 0) return EvtTaskEnd();
    for (int f = 0; f < rest; ++f) {
      if (stop && stop()) return EvtTaskEnd();
      EvtWait(1);
    }
  }
}

bool St5ChapterCardLoad() {
  RoomTrace("ChapterCardLoad");
  g_cardLoaded = SceGamePortGet().ChapterCardLoad();
  if (!g_cardLoaded) RoomFault("no chapter card data");
  // Set even after a failed load, when CardFree finds the flag clear and returns.
  SceSetLeaveHook(CardFree, 0);
  return g_cardLoaded;
}

void St5ChapterCardShow(int card, int fadeSlot) {
  if (!g_cardLoaded) return;
  SceGamePort& game = SceGamePortGet();
  RoomTrace("ChapterCardShow %d", card);
  game.ChapterCardShow(card);
  while (game.ChapterCardStep()) EvtWait(1);
  // The black goes up before the HUD is set up again and the card freed, and is taken down only
  // after both.
  SceEffectPortGet().FadeSet(fadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  EvtWait(2);
  ROOM_CALL(HudInit);
  CardFree(0);
  SceEffectPortGet().FadeStop(fadeSlot);
}

// Without card data the card is skipped, but the scene and the area trigger still run.
void St5ChapterOpening(int card, const char* scene, int area) {
  constexpr int kFadeSlot = 1;
  SceEventLock(0);
  St5ChapterCardShow(card, kFadeSlot);
  SceEventUnlock(0);
  SceEventLock(0);
  RoomPlayScene(scene, 0);
  SceEventUnlock(0);
  ROOM_CALL(AreaTrigger, area);
  for (int k = 0; k < 2; ++k) {
    if (k) EvtWait(1);
    SceEffectPortGet().FadeSet(kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  }
}

void St5SoundsStop(bool gameSounds, std::initializer_list<int> categories) {
  if (gameSounds) {
    RoomTrace("SndStopGameSe");
    SceSoundPortGet().SndStopGameSe();
  }
  for (int category : categories) {
    RoomTrace("SndStopCategory %d", category);
    SceSoundPortGet().SndStopCategory(category);
  }
}

// Both ends of the id range count, so equal values test a single id.
bool St5Fighting(uint8_t first, uint8_t last) {
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    const auto* e = static_cast<const EnemyBase*>(b);
    if (e->id >= first && e->id <= last && UnitIsLive(e) && EmFlagTest(e, 5) && e->hp > 0) return true;
  }
  return false;
}

// Acts on changes only: for no, yes, yes, no it plays at the second pass and stops at the fourth.
// Music already playing before the first fight is left alone. It loops until its task is ended.
void St5BattleMusic(bool (*fighting)()) {
  for (bool on = false;; EvtWait(1)) {
    const bool now = fighting();
    if (now && !on) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      on = true;
    } else if (!now && on) {
      ROOM_CALL(BgmRoomStop, 3);
      on = false;
    }
  }
}

// The door must already exist: without its unit this returns silently, while missing blocks are
// reported.
void St5DoorBar(int door, int modelBlock, int textureBlock, int modelIndex, int heavy) {
  EnemyBase* unit = nullptr;
  if (!EtcGetDoor(door, &unit) || !unit) return;
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(modelBlock, &ml);
  uint8_t* texture = RoomDataBlock(textureBlock, &tl);
  if (!model || !texture) return RoomFault("door bar blocks %d and %d", modelBlock, textureBlock);
  ROOM_CALL(EmDoorAddBar, unit, PlacementData{model, ml, texture, tl}, 0, modelIndex, heavy);
}
