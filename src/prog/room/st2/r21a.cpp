// Room 0x21a: gate 25 opened with item 123, two switch prompts sliding panels 66 and 39 off four item
// areas, waves by flags and live counts, the battle music, and with the game variant the descending
// trap: set object 63 sinks for 1800 frames, then falls in stages to the floor unless the four props on
// its corners are shot first.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_route.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Separate tasks for the gate, the waves, the music and the trap steer one another through two
// sets of flags and the handles in g_work. The room flags below record what is done, and R21aInit
// reads them to choose between setting up a scene and putting its finished state in place. Numbers
// 7 to 15 belong to the rows of kChain, one each, and 16 is raised together with the last of them.
// The end functions of the scenes also serve as their skip targets, so each sets the final state
// by itself.
enum : uint32_t {
  kFlagGate = 0, kFlagTrapDone = 1, kFlagWave94 = 2, kFlagWave105 = 3, kFlagPanel66 = 4, kFlagPanel39 = 5,
  kFlagPlaced100 = 6, kFlagChainFirst = 7, kFlagChainDone = 16, kFlagPlaced86 = 17,
};
// Tested with FlagArrayTest, unlike the room flags. The props take four numbers in a row,
// kGlobalPropFirst + k for k 0 to 3, which is 1 to 4, so a fifth prop would run into
// kGlobalReplacedA. The three kZone flags and kGlobalWave105 are only read here.
enum : uint32_t {
  kGlobalTrapStarted = 0, kGlobalPropFirst = 1, kGlobalReplacedA = 5, kGlobalReplacedB = 6, kGlobalWave105 = 7,
  kGlobalMusicOff = 8, kZoneEntries100 = 64, kZoneChain = 65, kZoneNo86 = 66,
};
enum : uint32_t { kShopWaves = 19, kProgressTrapKept = 91, kLockGate = 72, kLockTrapRun = 81, kLockTrapDone = 89 };
// Bit 1 counted from the top of the word: 0x80000000 >> 1 is 0x40000000, which is what TrapCrush
// traces as flag 1.
constexpr uint32_t kGameFlagCrushed = 0x80000000u >> 1;
enum : int { kObjGate = 25, kObjPanel39 = 39, kObjTrap = 63, kObjSlide = 64, kObjDrop = 65, kObjPanel66 = 66 };
enum : int { kDoorTrap = 5, kVaultPanel = 18, kItemKey = 123, kAreaGateOff = 3, kAreaGate = 5, kAreaTrap = 7, kAreaTrapRun = 8 };
enum : uint32_t { kGroupTrap = 6, kGroupSlide = 7 };
// The four slots must stay consecutive: R21aInit pairs kSlotA + k with entry 100 + k, so slot 15
// goes with entry 102.
enum : int { kSlotA = 13, kSlotB = 14, kSlotRepA = 15, kSlotRepB = 16, kReplaceAfter = 450, kProps = 4 };
// The enemy types the room counts (SceCountEnemies).
enum : int { kTypesFirst = 16, kTypesLast = 32 };
constexpr float kDegree = 0.017453292f;

// The trap's props: slot, hit-shape offset (also the sound point), radius, length, marker and
// destruction effects, the marker's effect group.
struct PropRow {
  Vec4 at;
  float radius, length;
  int marker, destruction;
  // Differs from row to row and from groups 6 and 7, so ending it removes the marker of one shot
  // prop and leaves the other three.
  uint32_t group;
};
constexpr PropRow kProps4[kProps] = {{{-2545.0f, -38.0f, 3534.0f, 1.0f}, 500.0f, 0.0f, 3, 7, 5},
                                     {{2545.0f, -191.0f, 3534.0f, 1.0f}, 500.0f, 0.0f, 1, 5, 3},
                                     {{-2545.0f, -133.0f, -3534.0f, 1.0f}, 500.0f, 0.0f, 2, 6, 4},
                                     {{2545.0f, -173.0f, -3534.0f, 1.0f}, 500.0f, 0.0f, 0, 4, 2}};
constexpr Vec4 kPatrol91[2] = {{-38800.0f, 4452.0f, 19400.0f, 1.0f}, {-37540.0f, 4452.0f, 15230.0f, 1.0f}};

struct R21aWork {
  ActorRoute patrol;
  // Indexed by the slot numbers in the tables below. kChain reaches slot 31, the last one, so a
  // higher slot needs a larger array.
  ActorHandle actors[32];
  RoomUnitRef props[kProps];
  // The sound that a scene's end function has to stop. Zero means none: SlideX clears it so that
  // its sound plays out, and TrapBegin starts the trap's sound only when it is zero.
  uint32_t seHandle;
  // Minus one means no trap music. Zero counts as a real channel in the tests, so R21aInit has to
  // set this field before anything can reach TrapEnd.
  int32_t bgmChannel;
  int32_t respawnTimerA, respawnTimerB;
  uint8_t noPropData;  // the core data lacks the prop: nothing to make again
};
R21aWork* g_work = nullptr;

ActorHandle* Actor(int slot) { return &g_work->actors[slot]; }
bool Variant() { return g_SystemWork->game.normalDifficulty != 0; }
int Living() { return SceCountEnemies(kTypesFirst, kTypesLast); }
// A slot of `actors` and its set entry.
struct Bind1 {
  int slot, entry;
};
// Slots 1, 2 and 5 are also in kFirstGroup with the same entries, so Waves must finish binding and
// releasing this list before it binds that one.
constexpr Bind1 kNormalOut[] = {{1, 84}, {2, 85}, {5, 89}, {19, 107}, {22, 110}};
constexpr Bind1 kFirstGroup[] = {{0, 83}, {1, 84}, {2, 85}, {3, 86}, {4, 88}, {5, 89}, {6, 91}, {7, 92}};
constexpr Bind1 kWave94[] = {{8, 94}, {9, 95}, {10, 96}};
constexpr Bind1 kWave105[] = {{17, 105}, {18, 106}, {19, 107}};
void Bind(int slot, int entry) { ActorBindEnemy(Actor(slot), entry, -1, 0, 1, 1); }
void BindEx(int slot, int entry) { ActorBindEnemyEx(Actor(slot), entry, -1, 0); }
EnemyBase* TrapDoor() {
  EnemyBase* door = nullptr;
  return EtcGetDoor(kDoorTrap, &door) ? door : nullptr;
}
void TrapDoorClose() {
  if (EnemyBase* door = TrapDoor()) ROOM_CALL(EmDoorClose, door);
}
// Overwrites the whole rotation, so a tilt about x or z is lost as well.
void Yaw(ModelObject* o, float yaw) { o->rotation = Vec4{0.0f, yaw, 0.0f, 0.0f}; }
void Still(ModelObject* o) { o->rotation = Vec4{}; }
// n frames of a random yaw of up to `degrees`, then the object straight again.
void Jitter(int object, int frames, float degrees) {
  // The object is looked up again after every wait. If it is gone the frames still pass, so the
  // scene around the shake keeps its timing.
  for (int i = 0; i < frames; ++i) {
    if (ModelObject* o = RoomSetObjMoved(object)) Yaw(o, MathRandSF() * kDegree * degrees);
    EvtWait(1);
  }
  if (ModelObject* o = SetObjGet(object)) Still(o);
}

// A set object slid along x over 60 frames (x = step * i + from) with its effect (group 7) and loop
// sound, then 10 frames; the skip disarmed and the sound left to finish (the end function runs next).
void SlideX(int object, int effect, int sound, float step, float from) {
  if (ModelObject* o = RoomSetObjMoved(object)) {
    RoomEffect(nullptr, 1, effect, 1, kGroupSlide);
    g_work->seHandle = RoomSound(sound, &o->position);
    for (int i = 0; i < 60; ++i) {
      // The first frame puts the object at from and the last one uses i = 59. For the gate that is
      // 32.216667 * 59 - 25321, about -23420.2, where it stays.
      o->position.x = step * static_cast<float>(i) + from;
      EvtWait(1);
    }
  }
  // Also runs when the object is missing, so the skip is disarmed on either path before the caller
  // runs the end function itself.
  EvtWait(10);
  RoomSkipDisarm();
  g_work->seHandle = 0;
}

// ---- The trap's props ---------------------------------------------------------------------------------

// Prop k on the trap with its hit shape; false (made again next frame) when the pool refused it.
bool PropMake(int k) {
  ModelObject* trap = SetObjGet(kObjTrap);
  // The prop is attached to the trap, so there is nothing to build without it.
  if (!trap || g_work->noPropData) return false;
  PlacementData data;
  if (!St2CoreProp(&data)) {
    // Remembered because PropsEnsure runs every frame: missing data will not appear later, while a
    // refused creation leaves this clear and is tried again.
    g_work->noPropData = 1;
    return false;
  }
  EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, nullptr, nullptr, 1);
  if (!prop) return false;
  EmAnimPropAttach(prop, trap, 0, 0);
  const PropRow& r = kProps4[k];
  HitShapeInitEx(prop, r.at.x, r.at.y, r.at.z, r.radius, r.length, 0.0f, 0, 1);
  // Stored only once the prop is complete; until then the reference stays empty and PropsEnsure
  // tries again.
  RoomUnitSet(&g_work->props[k], prop);
  return true;
}
// The props the trap still needs, made again while missing.
void PropsEnsure() {
  if (RoomFlagIs(kFlagTrapDone)) return;
  // A prop is made only if its flag is clear and its reference no longer finds a unit. The flag
  // separates a prop that was shot, which stays away, from one that merely went missing.
  for (int k = 0; k < kProps; ++k)
    if (!FlagArrayTest(kGlobalPropFirst + k) && !RoomUnit<EnemyBase>(g_work->props[k])) PropMake(k);
}
void PropsHits() {
  for (int k = 0; k < kProps; ++k) {
    EnemyBase* prop = RoomUnit<EnemyBase>(g_work->props[k]);
    if (!prop || EmAnimPropGetHit(prop) != 1) continue;
    const PropRow& r = kProps4[k];
    prop->hp = 0;
    // Must be raised for the hit to count: PropsAllHit reads only these flags, and PropsEnsure
    // would otherwise put the prop back once its unit is gone.
    RoomGlobalOn(kGlobalPropFirst + k);
    RoomEffectsEnd(r.group);
    if (ModelObject* trap = SetObjGet(kObjTrap)) {
      RoomEffect(trap, 1, r.destruction, 1, 0);
      RoomSound(2, &r.at);
    }
  }
}
// Goes by the flags and not by the units, so a prop that could not be created does not count as
// shot.
bool PropsAllHit() {
  for (int k = 0; k < kProps; ++k)
    if (!FlagArrayTest(kGlobalPropFirst + k)) return false;
  return true;
}

// ---- The trap -----------------------------------------------------------------------------------------

// The trap's fall: its state (0 to 6), the frames in it and the fall speed.
struct TrapFall {
  int state = 0, frames = 0;
  float speed = 0.0f;
};
// Restarts the frame count, since each state's waits count from its own first frame. The speed
// drops to zero unless kept: states 2 and 4 start from rest, while state 6 carries on at the speed
// state 4 reached.
void TrapNext(TrapFall* f, int state, bool keepSpeed = false) {
  f->state = state, f->frames = 0;
  if (!keepSpeed) f->speed = 0.0f;
  RoomTrace("Trap state %d", state);
}
// One frame of the fall; true once the trap reached the floor.
bool TrapStep(TrapFall* f, ModelObject* trap) {
  // Counted before the switch, so a state's first frame is 1 and a test such as frames > 30 passes
  // on the 31st.
  ++f->frames;
  // The speed grows before it is applied, so a fall from rest moves 10, 20, 30 and so on.
  const auto fall = [&] {
    f->speed += 10.0f;
    trap->position.y -= f->speed;
  };
  switch (f->state) {
    case 0:
      Yaw(trap, MathRandSF() * kDegree * 0.1f);
      if (f->frames % 10 == 0) RoomEffect(trap, 1, 8, 1, 0);
      // From the 3095 set by TrapBegin down to 1500 is 1595 units, which at this step takes about
      // 1800 frames. Changing either height or the step changes the time the player has.
      trap->position.y -= 0.88611114f;
      if (trap->position.y <= 1500.0f) {
        RoomEffect(trap, 1, 8, 1, 0);
        TrapNext(f, 1);
      }
      break;
    case 1:
      Yaw(trap, MathRandSF() * kDegree * 0.3f);
      if (f->frames % 5 == 0) RoomEffect(trap, 1, 8, 1, 0);
      if (f->frames > 30) {
        Still(trap);
        TrapNext(f, 2);
      }
      break;
    case 2:
      // Falling from 1500, four frames move 10 + 20 + 30 + 40 = 100 and reach 1400.
      fall();
      if (trap->position.y <= 1400.0f) TrapNext(f, 3);
      break;
    case 3:
      if (f->frames > 10) TrapNext(f, 4);
      break;
    case 4:
      // From 1400 the eighth frame is the first below 1100: 360 units in all, leaving the trap
      // near 1040 at speed 80.
      fall();
      if (trap->position.y <= 1100.0f) TrapNext(f, 5, true);
      break;
    case 5:
      // A hold of two frames that keeps the speed of 80 for the last fall.
      if (f->frames > 1) TrapNext(f, 6, true);
      break;
    // State 6. From about 1040 at speed 80 the steps are 90, 100 and so on; the ninth, 170, takes
    // the trap below zero, and 170 is the speed handed to TrapCrush.
    default:
      RoomEffectsEnd(kGroupTrap);
      fall();
      return trap->position.y <= 0.0f;
  }
  return false;
}

// A unit of entry 100 (or 101) inactive for 450 frames is replaced by entry 102 (or 103).
void Replace(int slot, int32_t* timer, uint32_t flag, int repSlot, int entry) {
  // Frames in which the unit is active are not counted, but they do not reset the timer either, so
  // inactive frames add up to the 450.
  if (ActorIsActive(Actor(slot)) || FlagArrayTest(flag)) return;
  if (++*timer < kReplaceAfter) return;
  RoomGlobalOn(flag);
  Bind(repSlot, entry);
  ActorSetPauseRun(Actor(repSlot), 0);
}

// Declared ahead because Trap starts both as tasks and they are defined after it.
void TrapCrush(uint32_t speed);
void TrapStopped(uint32_t);

void Trap(uint32_t) {
  if (!SetObjGet(kObjTrap)) return EvtTaskEnd();
  RoomEffect(nullptr, 1, 11, 1, kGroupTrap);
  TrapFall fall;
  for (;;) {
    // Fetched anew each frame, as the object may have gone during the wait; the task then ends
    // without a result.
    ModelObject* trap = RoomSetObjMoved(kObjTrap);
    if (!trap) return EvtTaskEnd();
    // Tested before the hits are read, so if the trap lands in the same frame as the last prop is
    // shot, the game over wins.
    if (TrapStep(&fall, trap)) {
      ROOM_CALL(SceGamePortGet().GameOverStart, 70, GAME_OVER_KIND_AUTO);
      // The task argument is unsigned, so the speed is cut to a whole number and cast; TrapCrush
      // reverses the cast.
      RoomStart(TrapCrush, static_cast<uint32_t>(static_cast<int32_t>(fall.speed)), ROOM_TASK_GAME_PAUSE);
      return EvtTaskEnd();
    }
    PropsHits();
    if (PropsAllHit()) {
      // State 6 ends this group itself, but the props are normally all shot in an earlier state,
      // when the effect is still running.
      RoomEffectsEnd(kGroupTrap);
      RoomStart(TrapStopped);
      return EvtTaskEnd();
    }
    Replace(kSlotA, &g_work->respawnTimerA, kGlobalReplacedA, kSlotRepA, 102);
    Replace(kSlotB, &g_work->respawnTimerB, kGlobalReplacedB, kSlotRepB, 103);
    EvtWait(1);
  }
}

// The game-over view: the trap dropped from 1500 to -1500 under a fixed camera.
void TrapCrush(uint32_t speed) {
  if (!SetObjGet(kObjTrap)) return EvtTaskEnd();
  static constexpr Vec4 kEye{-29467.0f, 3027.0f, -24785.0f, 1.0f}, kTarget{-31480.0f, 429.0f, -32174.0f, 1.0f};
  const auto view = [] { SceCamSetEyeTarget(&kEye, &kTarget, 50); };
  SceEventLock(0);
  // The view replays the drop from a fixed height, wherever the trap landed.
  RoomSetObjSetY(kObjTrap, 1500.0f);
  if (const ModelObject* trap = SetObjGet(kObjTrap)) RoomSound(12, &trap->position);
  // With a landing speed of 170 this gives 190, so the first step is 200. Twelve growing steps
  // then add up to 3060 and take the trap from 1500 to -1560, which ends the loop.
  float v = static_cast<float>(static_cast<int32_t>(speed)) + 20.0f;
  while (RoomSetObjY(kObjTrap) > -1500.0f) {
    v += 10.0f;
    RoomSetObjSetY(kObjTrap, RoomSetObjY(kObjTrap) - v);
    // Set again in every frame of the view, here and in the two loops below, so the camera is held
    // until the end.
    view();
    EvtWait(1);
  }
  if (ModelObject* trap = SetObjGet(kObjTrap)) RoomEffect(trap, 1, 8, 1, 0);
  RoomSound(1);
  for (int i = 0; i < 10; ++i) {
    if (ModelObject* trap = RoomSetObjMoved(kObjTrap))
      trap->rotation = Vec4{MathRandSF() * kDegree * 2.0f, 0.0f, MathRandSF() * kDegree * 2.0f, 0.0f};
    view();
    EvtWait(1);
  }
  if (ModelObject* trap = SetObjGet(kObjTrap)) Still(trap);
  for (int i = 0; i < 60; ++i) {
    view();
    EvtWait(1);
  }
  // Raised only after the whole view: the drop, ten shaking frames and sixty still ones.
  g_SystemWork->room.gameFlags |= kGameFlagCrushed;
  RoomTrace("GameFlagSet 1");
  EvtTaskEnd();
}

// Runs at the end of TrapStopped or straight from its skip, so it repeats whatever the scene may
// not have reached. The disabled areas and the hidden slide object match what R21aInit sets up
// when kFlagTrapDone is on.
void TrapEnd(uint32_t) {
  if (ModelObject* trap = SetObjGet(kObjTrap)) Still(trap);
  // After the full scene the channel is already -1; this stops the music only when the skip came
  // before the fade.
  if (g_work->bgmChannel != -1) ROOM_CALL(BgmControl, g_work->bgmChannel, BGM_STOP, 0, 0);
  RoomSoundStop(&g_work->seHandle);
  RoomEffectsEnd(kGroupSlide);
  RoomAreasEnable({6, 4}, 0);
  RoomSetObjShow(kObjSlide, false);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void TrapStopped(uint32_t) {
  if (RoomFlagIs(kFlagTrapDone)) return EvtTaskEnd();
  // Raised before the scene plays, so a skip cannot lose the result; it also stops PropsEnsure
  // from making props during the scene.
  RoomFlagOn(kFlagTrapDone);
  RoomDoorUnlockOn(kLockTrapDone);
  SceEventLock(1);
  RoomSoundStop(&g_work->seHandle);
  RoomSkipArm(TrapEnd, -1);
  RoomCamera(6);
  if (ModelObject* trap = RoomSetObjMoved(kObjTrap)) {
    Still(trap);
    // A fixed height, so the scene looks the same however far the trap had sunk.
    trap->position.y = 2000.0f;
    RoomSound(1, &trap->position);
    Jitter(kObjTrap, 10, 1.0f);
  }
  if (g_work->bgmChannel != -1) {
    ROOM_CALL(BgmControl, g_work->bgmChannel, BGM_FADE, 1000, 0);
    // Forgotten once the fade has begun, or TrapEnd would stop the channel and cut the fade short.
    g_work->bgmChannel = -1;
  }
  EvtWait(30);
  RoomCamera(7);
  SlideX(kObjSlide, 14, 10, 31.366667f, -31648.0f);
  TrapEnd(0);
}

// The trap placed and running (the opening's end, also its skip).
void TrapBegin(uint32_t) {
  // Every step from here on must give the same result whether the opening played in full or was
  // skipped at any point, so positions are set outright and the sound and the two enemies are
  // checked first.
  AreaEnable(kAreaTrapRun, 1);
  RoomSetObjShow(kObjDrop, true);
  if (ModelObject* drop = RoomSetObjMoved(kObjDrop)) {
    Still(drop);
    drop->position.y = -858.0f;
  }
  if (ModelObject* trap = RoomSetObjMoved(kObjTrap)) {
    // The full opening has already started this sound; a second start would lose the handle of the
    // first.
    if (!g_work->seHandle) g_work->seHandle = RoomSound(0, &trap->position);
    Still(trap);
    trap->position.y = 3095.0f;
  }
  TrapDoorClose();
  for (const Bind1& b : {Bind1{kSlotA, 100}, Bind1{kSlotB, 101}}) {
    // Already bound after the full opening, but not after an early skip. The pause setting below
    // is cleared in either case, as a skip can fall within the 40 frames in which it is on.
    if (!ActorIsActive(Actor(b.slot))) Bind(b.slot, b.entry);
    ActorSetPauseRun(Actor(b.slot), 0);
  }
  RoomStart(Trap);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area7Trap(uint32_t) {
  // The scene removes enemies and rebinds slots, so it must run once only; the flag is raised
  // before the first wait.
  if (FlagArrayTest(kGlobalTrapStarted)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalTrapStarted);
  RoomDoorUnlockOff(kLockTrapRun);
  AreaEnable(kAreaTrap, 0);
  g_work->seHandle = 0;
  g_work->bgmChannel = -1;
  if (ModelObject* drop = SetObjGet(kObjDrop))
    for (const PropRow& r : kProps4) RoomEffect(drop, 1, r.marker, 1, r.group);
  SceEventLock(0);
  ROOM_CALL(SceRemoveEnemies, kTypesFirst, kTypesLast);
  // BattleMusic polls this once a frame. The two frames of waiting let it see the flag and end
  // before the room music is stopped, or it could start the music again.
  RoomGlobalOn(kGlobalMusicOff);
  EvtWait(2);
  ROOM_CALL(BgmRoomStop, 6);
  // The channel is kept so that TrapStopped can fade this music and TrapEnd can stop it.
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 0, 32, BGM_RESUME, 0, 0);
  RoomSkipArm(TrapBegin, -1);
  RoomCamera(4);
  RoomEffect(nullptr, 1, 12, 1, 0);
  RoomSetObjShow(kObjDrop, true);
  if (ModelObject* drop = SetObjGet(kObjDrop)) {
    RoomSound(5, &drop->position);
    for (int i = 0; i < 10; ++i) {
      // Ten steps of 236.1 cover the 2361 units from 1503 to -858. The loop's last frame is at
      // -621.9, and the line after it sets the final height exactly.
      RoomSetObjSetY(kObjDrop, 1503.0f - 236.1f * static_cast<float>(i));
      EvtWait(1);
    }
    RoomSetObjSetY(kObjDrop, -858.0f);
    RoomSound(6);
    Jitter(kObjDrop, 10, 1.0f);
  }
  EvtWait(10);
  RoomCamera(5);
  Bind(kSlotA, 100);
  Bind(kSlotB, 101);
  ActorSetPauseRun(Actor(kSlotA), 1);
  ActorSetPauseRun(Actor(kSlotB), 1);
  EvtWait(40);
  ActorSetPauseRun(Actor(kSlotA), 0);
  ActorSetPauseRun(Actor(kSlotB), 0);
  RoomCamera(6);
  if (ModelObject* trap = SetObjGet(kObjTrap)) {
    RoomEffect(nullptr, 1, 13, 1, 0);
    g_work->seHandle = RoomSound(0, &trap->position);
    Jitter(kObjTrap, 10, 1.0f);
    EvtWait(20);
    for (int i = 0; i < 40; ++i) {
      // Lowers the trap by 400 over 40 frames for show; the countdown starts from the height that
      // TrapBegin sets.
      RoomSetObjSetY(kObjTrap, RoomSetObjY(kObjTrap) - 10.0f);
      EvtWait(1);
    }
  }
  RoomSkipDisarm();
  TrapBegin(0);
}

// ---- The waves and the music ---------------------------------------------------------------------------

struct ChainStep {
  uint32_t flag;
  int entry, slot;
};
// Taken strictly in row order. The flags and slots rise by one per row, but the entries do not, so
// the order of the enemies is decided here.
constexpr ChainStep kChain[9] = {{7, 119, 23}, {8, 117, 24},  {9, 115, 25},  {10, 116, 26}, {11, 118, 27},
                                 {12, 111, 28}, {13, 112, 29}, {14, 113, 30}, {15, 114, 31}};
// Steps 7 to 9 wait while any of entries 105 to 107 is active.
bool ChainHeld() { return ActorIsActive(Actor(17)) || ActorIsActive(Actor(18)) || ActorIsActive(Actor(19)); }
// Binds at most one enemy per call, the first whose flag is clear. Waves calls it once a frame
// while fewer than nine enemies are counted, so the chain refills the room as enemies fall.
void ChainStepOnce() {
  for (int s = 0; s < 9; ++s) {
    const ChainStep& c = kChain[s];
    if (RoomFlagIs(c.flag)) continue;
    // Index 6 is the seventh step. Returning leaves its flag clear, so the same step is tried
    // again on a later call.
    if (s >= 6 && ChainHeld()) return;
    RoomFlagOn(c.flag);
    // Spares Waves the calls once the last row has been used.
    if (s == 8) RoomFlagOn(kFlagChainDone);
    Bind(c.slot, c.entry);
    ActorEngage(Actor(c.slot));
    return;
  }
}

void Waves(uint32_t) {
  EvtWait(1);
  if (!Variant())
    for (const Bind1& b : kNormalOut) {
      Bind(b.slot, b.entry);
      ActorRelease(Actor(b.slot));
    }
  for (const Bind1& b : kFirstGroup) BindEx(b.slot, b.entry);
  // Entry 91 was bound in the loop above, so its patrol between the two points starts after that.
  ActorStartScript(&g_work->patrol, 91, kPatrol91, 2, 0, 0);
  for (;;) {
    if (ShopFlagTest(kShopWaves)) {
      if (!RoomFlagIs(kFlagWave94)) {
        // The flag is raised whether or not the wave is bound. With six or more enemies alive at
        // this moment, entries 94 to 96 are dropped, not put off.
        if (Living() <= 5)
          for (const Bind1& b : kWave94) BindEx(b.slot, b.entry);
        RoomFlagOn(kFlagWave94);
      }
      if (!RoomFlagIs(kFlagChainDone) && FlagArrayTest(kZoneChain) && Living() < 9) ChainStepOnce();
    }
    // Here the count is part of the condition for the flag, so entry 86 waits until at most seven
    // are alive instead of being dropped.
    if (!RoomFlagIs(kFlagPlaced86) && !FlagArrayTest(kZoneNo86) && Living() <= 7) {
      RoomFlagOn(kFlagPlaced86);
      Bind(3, 86);
    }
    if (FlagArrayTest(kGlobalWave105) && !RoomFlagIs(kFlagWave105)) {
      RoomFlagOn(kFlagWave105);
      // As with entries 94 to 96, a room with more than six alive loses this wave.
      if (Living() <= 6)
        for (const Bind1& b : kWave105) BindEx(b.slot, b.entry);
    }
    // With the variant the same two slots are filled by the trap's opening instead.
    if (!Variant() && FlagArrayTest(kZoneEntries100) && !RoomFlagIs(kFlagPlaced100)) {
      RoomFlagOn(kFlagPlaced100);
      Bind(kSlotA, 100);
      Bind(kSlotB, 101);
    }
    EvtWait(1);
  }
}

// The battle music while any live enemy exists, until the trap stops it.
void BattleMusic(uint32_t) {
  // Remembers the last frame's answer, so the music is started or stopped only when it changes and
  // not every frame.
  bool on = false;
  for (;;) {
    if (FlagArrayTest(kGlobalMusicOff)) return EvtTaskEnd();
    const bool any = ActorNearestToPlayer(nullptr);
    if (any && !on) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    if (!any && on) ROOM_CALL(BgmRoomStop, 3);
    on = any;
    EvtWait(1);
  }
}

// ---- The gate and the panels ---------------------------------------------------------------------------

void Area5Gate(uint32_t) {
  if (RoomFlagIs(kFlagGate)) return EvtTaskEnd();
  // Only opens the item screen. The gate itself moves when GateScene, waiting in its own task,
  // finds that the item was used.
  if (ItemCount(kItemKey) > 0) {
    St2ItemScreen();
  } else {
    SceMessageEx(1, 255, 8, 4);
    CamReturnToArea(0);
  }
  EvtTaskEnd();
}

// Leaves what R21aInit sets up for an opened gate, area 3 off and the gate hidden, and saves the
// snapshot only after that.
void GateEnd(uint32_t) {
  AreaEnable(kAreaGateOff, 0);
  RoomSetObjShow(kObjGate, false);
  RoomSoundStop(&g_work->seHandle);
  RoomEffectsEnd(kGroupSlide);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void GateScene(uint32_t) {
  if (RoomFlagIs(kFlagGate)) return EvtTaskEnd();
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  SceEventLock(1);
  RoomDoorUnlockOn(kLockGate);
  // Raised before the scene can be skipped, so the gate counts as open on either path.
  RoomFlagOn(kFlagGate);
  AreaEnable(kAreaGate, 0);
  if (const ModelObject* gate = SetObjGet(kObjGate)) RoomSound(7, &gate->position);
  RoomMessage(2, 0);
  g_work->seHandle = 0;
  RoomSkipArm(GateEnd, -1);
  RoomCamera(3);
  SlideX(kObjGate, 16, 9, 32.216667f, -25321.0f);
  GateEnd(0);
}

// The arguments follow SceDoorAnimate: atOnce 0 comes with a sound for a first use, atOnce 1 with
// -1 for a panel opened earlier.
void PanelSlide(int object, int atOnce, int sound) { SceDoorAnimate(15, atOnce, sound, object, -1, -1); }
void PanelOpen(uint32_t item) {
  if (item == 132) {
    RoomEffect(nullptr, 1, 15, 1, 0);
    PanelSlide(kObjPanel39, 0, 11);
  } else if (item == 133 || item == 136 || item == 137) {
    RoomEffect(nullptr, 1, 17, 1, 0);
    PanelSlide(kObjPanel66, 0, 11);
  } else {
    RoomEffect(nullptr, 1, 17, 1, 0);
  }
}
// Items 133, 136 and 137 are registered on the same flag, so this can be reached for each of them;
// only 133 moves panel 66, which places it once.
void PanelOpened(uint32_t item) {
  if (item == 132) PanelSlide(kObjPanel39, 1, -1);
  if (item == 133) PanelSlide(kObjPanel66, 1, -1);
  EvtTaskEnd();
}

}  // namespace

void R21aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->bgmChannel = -1;
  // Must come before the trap branch below: without the variant the trap counts as finished, so
  // area 7 gets no handler and no props are made.
  if (!Variant()) RoomFlagOn(kFlagTrapDone);
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(100), nullptr, 0);
  SceAreaOneShot(10, 132, kFlagPanel39, 1, PanelOpen, PanelOpened, 132, 0);
  for (uint32_t item : {133u, 136u, 137u}) SceAreaOneShot(9, static_cast<int>(item), kFlagPanel66, 2, PanelOpen, PanelOpened, item, 0);
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(kVaultPanel, &panel) && panel) {
    ROOM_CALL(EmVaultPanelDestroy, panel);
    RoomUnitShow(panel, false);
  }
  if (RoomFlagIs(kFlagGate)) {
    AreaEnable(kAreaGateOff, 0);
    RoomSetObjShow(kObjGate, false);
  } else {
    RoomAreaSet(kAreaGate, Area5Gate);
    RoomStart(GateScene);
  }
  if (RoomFlagIs(kFlagTrapDone)) {
    RoomAreasEnable({6, 4}, 0);
    RoomSetObjShow(kObjSlide, false);
    // The trap's aftermath, with the door closed and entries 100 to 103 bound and released, is set
    // up with the variant or when progress flag 91 is on. Otherwise the area and the dropped
    // object are put away as if there had been no trap.
    if (Variant() || GameProgressFlagTest(kProgressTrapKept)) {
      TrapDoorClose();
      for (int k = 0; k < 4; ++k) {
        ActorBindEnemyEx(Actor(kSlotA + k), 100 + k, -1, 0);
        ActorRelease(Actor(kSlotA + k));
      }
    } else {
      AreaEnable(kAreaTrapRun, 0);
      RoomSetObjShow(kObjDrop, false);
    }
  } else {
    RoomAreaSet(kAreaTrap, Area7Trap);
    AreaEnable(kAreaTrapRun, 0);
    RoomSetObjShow(kObjDrop, false);
    PropsEnsure();
  }
  RoomStart(Waves);
  RoomStart(BattleMusic);
}

void R21aFrame() {
  // R21aInit can return without a work block, and PropsEnsure reads the prop references in it.
  if (g_work) PropsEnsure();
}
