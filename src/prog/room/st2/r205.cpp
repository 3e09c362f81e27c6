// Room 0x205, the blade passage: four blades (set objects 5 to 8) swing across the way; near the bottom
// of a swing a blade's kill area is on and a touch plays the death and starts the game over. Each blade
// carries a prop that sparks when shot. The question at area 8 switches the room's effects and brings
// entry 104; further guards (105, 106, 107, 110, 111, 88) come by room flags, sightings and how many
// are left, two of them breaking doors 20 and 19. Music while an enemy is engaged, a snapshot area, a
// one-shot that opens set object 139, and area 0's door hook that picks room 0x204's sound set.
#include "prog/effect/area/eff_area.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

// Room flags.
enum : uint32_t { kFlagAnswered = 0, kFlag104 = 1, kFlag105 = 2, kFlag106 = 3, kFlag107 = 4, kFlag110 = 6 };
enum : uint32_t { kFlag111 = 7, kFlag88 = 8, kFlagSound22 = 10, kFlagObj139 = 11, kFlagSnapshot = 12 };
// Game, system and status flags.
enum : uint32_t { kGlobalBreach19 = 0, kGlobalDeath = 1, kGlobalDeathCut = 2 };
enum : uint32_t { kGlobalSeen64 = 64, kGlobalSeen65 = 65, kGlobalSeen66 = 66, kGlobalQuiet = 70 };
enum : uint32_t { kSysFlagEventPlayed = 25, kStatRoom205 = 32 + 21 };
// Guards by their row, the blades' areas and the set objects.
enum : int { kGuard104, kGuard105, kGuard106, kGuard107, kGuard110, kGuard111, kGuard108, kGuard109, kGuard87, kGuards };
enum : int { kBlades = 4, kObjFirstBlade = 5, kObjSweep0 = 107, kObjDoor139 = 139 };
enum : int { kBlockDeath = 28, kBlockFall = 29 };
enum : uint8_t { kModule2d = 45 };
constexpr int kBladeAreas[kBlades] = {6, 10, 11, 18};
constexpr int kSweeps[kBlades] = {107, -1, 108, 109};
constexpr float kKillAngle = 0.4f, kPassAngle = 0.8f, kSweepScale = 10.0f * 700.0f;
constexpr float kHalfPi = 1.5707964f, kPi = 3.1415927f;
constexpr uint32_t kDeathFlagsWith = 65, kDeathFlagsAgainst = 1;
// The question's camera cut and its effects (group 3 with id 1; group 14 the room's standing ones).
constexpr uint32_t kQuestionEffectId = 1, kQuestionGroup = 3, kStandingGroup = 14;

struct BladeRecord {
  float prevAngle;
  float angle;
  uint8_t passPlayed;
};
struct GuardRecord {
  uint8_t down;  // 1 once it could not be bound, or is live but no longer active
  ActorHandle unit;
};

struct R205Work {
  BladeRecord blades[kBlades];
  RoomUnitRef props[kBlades];
  GuardRecord guards[kGuards];
  RoomUnitRef door19, door20;
  MotionData deathMotion, fallMotion;
  float sweepX0;
  uint8_t musicOn;
  uint8_t area33Armed, area34Armed;
};
R205Work* g_work = nullptr;

GuardRecord& Guard(int g) { return g_work->guards[g]; }
bool Down(int g) { return Guard(g).down != 0; }

// A guard bound to its entry (any selector, not when its kill is booked, the entry marked); a refusal
// marks it down.
bool Bind(int g, int entry, uint8_t value) {
  const bool bound = ActorBindEnemy(&Guard(g).unit, entry, -1, value, 1, 1);
  RoomTrace("Bind guard %d entry %d %s", g, entry, bound ? "made" : "none");
  if (!bound) Guard(g).down = 1;
  return bound;
}

// The number of guards not down, live and standing in area a (or b when it is not -1).
int CountInAreas(int a, int b) {
  int n = 0;
  for (GuardRecord& g : g_work->guards) {
    if (g.down || !ActorIsLive(&g.unit)) continue;
    const ModelObject* unit = ActorGet(&g.unit);
    if (AreaHasObject(a, unit) || (b != -1 && AreaHasObject(b, unit))) ++n;
  }
  return n;
}

// ---- The blades ---------------------------------------------------------------------------------------

// The effect number of a prop's hit kind (0: none).
int SparkOf(int kind) {
  if ((kind >= 1 && kind <= 6) || kind == 17 || kind == 38 || kind == 43) return 18;
  if (kind == 7 || kind == 8 || kind == 33) return 19;
  return 0;
}

void BladeStep(int k) {
  BladeRecord& b = g_work->blades[k];
  auto* prop = RoomUnit<EnemyBase>(g_work->props[k]);
  if (prop && EmAnimPropGetHit(prop) == 1) {
    // The report is read before the kind: the kind clears it.
    if (const int spark = SparkOf(EmAnimPropGetHitKind(prop))) {
      RoomTrace("BladeSpark %d %d", k, spark);
      EmSpawnHitEffect(prop, 1, spark, 0, 0, 0);
    }
  }
  ModelObject* blade = SetObjGet(kObjFirstBlade + k);
  if (!blade) return;  // a missing blade is skipped
  b.prevAngle = b.angle;
  b.angle = blade->rotation.z;
  const float a = b.angle < 0.0f ? -b.angle : b.angle;
  if (a <= kPassAngle && !b.passPlayed) {
    const Vec4 at = RoomPartPoint(prop, 0);
    RoomSound(12 + k, &at);
    b.passPlayed = 1;
  } else if (a > kPassAngle) {
    b.passPlayed = 0;
  }
  ModelObject* sweep = kSweeps[k] >= 0 ? SetObjGet(kSweeps[k]) : nullptr;
  if (a <= kKillAngle) {
    AreaEnable(kBladeAreas[k], 1);
    if (sweep) {
      RoomUnitShow(sweep, true);
      sweep->flags |= UNIT_MOVER_ATTACHED;
      sweep->position.x = b.angle * kSweepScale + g_work->sweepX0;
      sweep->Update();
    }
  } else {
    AreaEnable(kBladeAreas[k], 0);
    if (sweep) RoomUnitShow(sweep, false);
  }
}

void Blades(uint32_t) {
  if (const ModelObject* sweep0 = SetObjGet(kObjSweep0)) g_work->sweepX0 = sweep0->position.x;
  EvtWait(5);
  for (;;) {
    for (int k = 0; k < kBlades; ++k) BladeStep(k);
    EvtWait(1);
  }
}

// The death motion's flags: 65 when the blade swings the way the player faces after his turn.
uint32_t DeathFlags(float yaw, float swing, float* facing) {
  if (yaw >= -kHalfPi && yaw <= kHalfPi) {
    *facing = 0.0f;
    return swing > 0.0f ? kDeathFlagsWith : kDeathFlagsAgainst;
  }
  *facing = kPi;
  return swing < 0.0f ? kDeathFlagsWith : kDeathFlagsAgainst;
}

void PlayDeathMotion(ModelObject* player, const MotionData& motion, uint32_t flags) {
  if (player && motion.base) ModelMotSet(player, &motion, 3, 0, flags, nullptr);
}

void BladeDeath(uint32_t k) {
  if (FlagArrayTest(kGlobalDeath)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalDeath);
  SysFlagSet(kSysFlagEventPlayed);
  ModelObject* player = g_PlayerUnit;
  if (!player) return EvtTaskEnd();
  SceUnitEventBegin(player);
  const BladeRecord& b = g_work->blades[k % kBlades];
  float facing = 0.0f;
  const uint32_t flags = DeathFlags(player->rotation.y, b.angle - b.prevAngle, &facing);
  player->rotation.y = facing;
  RoomTrace("BladeDeath %u flags %u", k % kBlades, flags);
  const bool death = St2MotionBind(&g_work->deathMotion, kBlockDeath);
  const bool fall = St2MotionBind(&g_work->fallMotion, kBlockFall);
  if (death) PlayDeathMotion(player, g_work->deathMotion, flags);
  Vec4 part2 = RoomPartPoint(player, 2);
  RoomSound(0, &part2);
  RoomSoundOf(ROOM_SOUND_PLAYER, 9, &part2);
  // A following camera on a copy of the current view until the motion ends.
  CamBlock view = g_CamController.block;
  for (int frame = 0; death && !FlagArrayTest(kGlobalDeathCut); ++frame) {
    if (RoomMotionEnded(player)) break;
    part2 = RoomPartPoint(player, 2);
    if (frame == 2) St2EffectAt(player, part2, 1, 16, 0, 0, player);
    view.target = part2;
    CamCalcViewMatrix(&view);
    CamSetOverride(&view);
    EvtWait(1);
  }
  part2 = RoomPartPoint(player, 2);
  RoomSound(1, &part2);
  if (fall) PlayDeathMotion(player, g_work->fallMotion, flags);
  RoomEffect(player, 1, 17, 0, 0, player);
  ROOM_CALL(SceGamePortGet().GameOverStart, 25, GAME_OVER_KIND_AUTO);
  // The last view held through the game over.
  CamFreeze();
  g_CamController.block = view;
  EvtTaskEnd();
}

// ---- The question ---------------------------------------------------------------------------------------

// Effect-area group 12 before the answer, 13 after it.
void AnsweredGroups(bool answered) {
  RoomTrace("EffAreaGroups %d", answered ? 13 : 12);
  EffAreaGroupSet(12, answered ? 0 : 1);
  EffAreaGroupSet(13, answered ? 1 : 0);
}

void Area27Reinforce(uint32_t) {
  RoomFlagOn(kFlag88);
  if (Bind(kGuard111, 88, 1)) ActorSetStatus(&Guard(kGuard111).unit, 1);
  EvtTaskEnd();
}

void QuestionEnd(uint32_t) {
  RoomEffectsEnd(kQuestionGroup);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomFlagOn(kFlag104);
  Bind(kGuard104, 104, 1);
  AreaEnable(17, 1);
  ROOM_CALL(BgmRoomFadeBack, 350);
  AreaEnable(21, 0);
  RoomAreaSet(27, Area27Reinforce);
  EvtTaskEnd();
}

void Area8Question(uint32_t) {
  SceEventLock(0);
  RoomCamera(2);
  EvtWait(1);
  if (!St2Ask(0, 0x20)) return EvtTaskEnd();
  ROOM_CALL(BgmRoomFadeTo, 1, 350);
  RoomFlagOn(kFlagAnswered);
  RoomAreasEnable({8, 7}, 0);
  RoomCamera(7);
  ROOM_CALL(BgmPlay, 1, 0, 0x80000003u, 0, 0);
  RoomEffectsEnd(kStandingGroup);
  AnsweredGroups(true);
  RoomEffect(nullptr, 1, 4, kQuestionEffectId, kQuestionGroup);
  RoomSkipArm(QuestionEnd, -1);
  RoomCameraWait();
  RoomSkipDisarm();
  QuestionEnd(0);
}

// ---- The guards' rules ----------------------------------------------------------------------------------

EnemyBase* Door(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }

// A breaker: its guard bound and woken, the door opened away from it, its area off.
void Breach(uint32_t flag, int g, int entry, const RoomUnitRef& door, int area) {
  RoomFlagOn(flag);
  if (Bind(g, entry, 1)) {
    ActorSetStatus(&Guard(g).unit, 1);
    if (EnemyBase* d = Door(door)) {
      const ModelObject* unit = ActorGet(&Guard(g).unit);
      ROOM_CALL(EmDoorOpenFrom, d, unit ? &unit->position : nullptr, 0, 0, 0);
    }
  }
  AreaEnable(area, 0);
}

void Door20Breach() {
  if (RoomFlagIs(kFlag105)) return;
  if (!g_work->area34Armed) {
    g_work->area34Armed = 1;
    AreaEnable(34, 1);
  }
  if (Down(kGuard108)) Breach(kFlag105, kGuard105, 105, g_work->door20, 34);
}

void Door19Breach() {
  if (RoomFlagIs(kFlag111)) return;
  if (!g_work->area33Armed) {
    g_work->area33Armed = 1;
    AreaEnable(33, 1);
  }
  if (FlagArrayTest(kGlobalBreach19) && RoomFlagIs(kFlagAnswered) && Down(kGuard108))
    Breach(kFlag111, kGuard111, 111, g_work->door19, 33);
}

void Wave106() {
  if (RoomFlagIs(kFlag106) || !FlagArrayTest(kGlobalSeen64) || !Down(kGuard104) || !Down(kGuard109)) return;
  RoomFlagOn(kFlag106);
  Bind(kGuard106, 106, 1);
}

void Wave107() {
  if (RoomFlagIs(kFlag107) || !FlagArrayTest(kGlobalSeen65) || !RoomFlagIs(kFlag105) || !RoomFlagIs(kFlag111)) return;
  if (CountInAreas(13, 14) > 1) return;
  RoomFlagOn(kFlag107);
  Bind(kGuard107, 107, 1);
}

void Wave110() {
  if (RoomFlagIs(kFlag110) || !FlagArrayTest(kGlobalSeen66) || !RoomFlagIs(kFlagAnswered)) return;
  if (CountInAreas(12, -1) > 1) return;
  RoomFlagOn(kFlag110);
  Bind(kGuard110, 110, 1);
}

// ---- Music, snapshot, doors --------------------------------------------------------------------------

void FightMusic(uint32_t) {
  for (;;) {
    const bool fight = ActorNearestToPlayer(nullptr) && !FlagArrayTest(kGlobalQuiet);
    if (fight && !g_work->musicOn) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      g_work->musicOn = 1;
    } else if (!fight && g_work->musicOn) {
      ROOM_CALL(BgmRoomStop, 3);
      g_work->musicOn = 0;
    }
    EvtWait(1);
  }
}

void Area28Snapshot(uint32_t) {
  RoomFlagOn(kFlagSnapshot);
  RoomSnapshotSave();
  EvtTaskEnd();
}

void Obj139Open(uint32_t n) { SceDoorAnimate(4, 0, 91, static_cast<int>(n), -1, -1); }
void Obj139Opened(uint32_t n) {
  SceDoorAnimate(4, 1, -1, static_cast<int>(n), -1, -1);
  EvtTaskEnd();
}

void Door0Hook(uint32_t) { ROOM_CALL(BgmSetRoomSoundSet, 0x204, 1); }

// A door of a scenery instance kept by reference, shut unless its breaker has come.
void KeepDoor(int instance, RoomUnitRef* ref, uint32_t breakerFlag) {
  EnemyBase* door = nullptr;
  if (!EtcGetDoor(instance, &door)) return;
  RoomUnitSet(ref, door);
  if (!RoomFlagIs(breakerFlag)) ROOM_CALL(EmDoorClose, door);
}

// The blades' shootable props (core data slots 7 and 8).
void MakeProps() {
  PlacementData data;
  if (!St2CoreProp(&data)) return;
  const Vec4 at{0.0f, -425.0f, 0.0f, 1.0f};
  for (int k = 0; k < kBlades; ++k) {
    EnemyBase* prop = ROOM_CALL(EmAnimPropCreate, data, &at, nullptr, 1);
    if (!prop) continue;
    RoomUnitSet(&g_work->props[k], prop);
    if (ModelObject* blade = SetObjGet(kObjFirstBlade + k)) EmAnimPropAttach(prop, blade, 0, 0);
    HitShapeInitEx(prop, 0.0f, -400.0f, 0.0f, 1700.0f, 1300.0f, 100.0f, 0, 1);
  }
}

}  // namespace

void R205Init() {
  StatFlagSet(kStatRoom205);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (!RoomFlagIs(kFlagSnapshot)) RoomAreaSet(28, Area28Snapshot);
  if (RoomFlagIs(kFlagAnswered)) {
    RoomAreasEnable({8, 7}, 0);
    AnsweredGroups(true);
    AreaEnable(21, 0);
  } else {
    RoomAreaSet(8, Area8Question);
    AnsweredGroups(false);
    AreaEnable(17, 0);
    static const HitSurfaceRow kRow = {1,
                                       {{HIT_ROW_NO_EFFECT_BANK, 44}, {HIT_ROW_NO_EFFECT_BANK, 47},
                                        {HIT_ROW_NO_EFFECT_BANK, 46}, {HIT_ROW_NO_EFFECT_BANK, 45},
                                        {HIT_ROW_NO_EFFECT_BANK, 32}, {HIT_ROW_NO_EFFECT_BANK, 32},
                                        {HIT_ROW_NO_EFFECT_BANK, 0}, {HIT_ROW_NO_EFFECT_BANK, 0}}};
    HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &kRow);
  }
  RoomStart(Blades);
  for (int k = 0; k < kBlades; ++k) AreaSetCallback(kBladeAreas[k], ROOM_TASK_LEVEL, 0, BladeDeath, k, ROOM_TASK_PLAIN);
  RoomTrace("ReadModuleGet %u", unsigned{kModule2d});  // the type's id in decimal: 0x2D
  ReadModuleGet(kModule2d, nullptr, 0);
  Bind(kGuard108, 108, 0);
  if (g_SystemWork->game.normalDifficulty) {
    Bind(kGuard109, 109, 0);
    Bind(kGuard87, 87, 0);
  }
  struct Rebind {
    uint32_t flag;
    int guard, entry;
  };
  for (const Rebind& r : {Rebind{kFlag104, kGuard104, 104}, Rebind{kFlag105, kGuard105, 105},
                          Rebind{kFlag106, kGuard106, 106}, Rebind{kFlag107, kGuard107, 107},
                          Rebind{kFlag110, kGuard110, 110}, Rebind{kFlag111, kGuard111, 111}})
    if (RoomFlagIs(r.flag)) Bind(r.guard, r.entry, 0);
  RoomAreasEnable({33, 34}, 0);
  KeepDoor(19, &g_work->door19, kFlag111);
  KeepDoor(20, &g_work->door20, kFlag105);
  RoomStart(FightMusic);
  MakeProps();
  St2DoorHook(0, Door0Hook);
  SceAreaOneShot(5, 142, kFlagObj139, 11, Obj139Open, Obj139Opened, kObjDoor139, 0);
}

void R205Frame() {
  if (!g_work) return;
  if (ModelObject* player = g_PlayerUnit) player->drawClass = 5;
  for (GuardRecord& g : g_work->guards)
    if (!g.down && ActorIsLive(&g.unit) && !ActorIsActive(&g.unit)) g.down = 1;
  if (AreaIsTouched(12))
    RoomGlobalOn(kGlobalSeen66);
  else if (AreaIsTouched(13) || AreaIsTouched(14))
    RoomGlobalOn(kGlobalSeen65);
  else if (AreaIsTouched(15) || AreaIsTouched(16))
    RoomGlobalOn(kGlobalSeen64);
  Door20Breach();
  Wave107();
  Wave110();
  if (g_SystemWork->game.normalDifficulty) {
    Wave106();
    Door19Breach();
  }
  if (AreaIsTouched(23) && !Down(kGuard108)) ActorSetStatus(&Guard(kGuard108).unit, 1);
  if (!RoomFlagIs(kFlagSound22) && AreaIsTouched(22)) {
    RoomFlagOn(kFlagSound22);
    const Vec4 at{11600.0f, 1000.0f, 730.0f, 1.0f};
    RoomSound(4, &at);
  }
}
