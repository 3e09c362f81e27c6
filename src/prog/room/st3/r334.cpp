// Room 0x334: the ride on the large vehicle (room-object kind 62) with the player and the partner on
// board. Every entry boards it at its stop (stage 5); global flag 64 arms the release, after which the
// vehicle leaves; enemies come in at fixed frames of its stages, scenery and walls switch as it goes,
// and while it moves in stage 6 the room carries everything on board itself. At the last stage the
// boss strikes: beaten (hit points down to 0 within its motion) the vehicle takes its closing motion
// and area 0 fires; not beaten, the player dies 29 frames after the strike.
#include <cmath>
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/menu/mes/mes.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagBoarded = 0, kFlagSwung = 1 };
enum : uint32_t { kGlobalDropA = 2, kGlobalDropB = 3, kGlobalRelease = 4, kGlobalAboard = 6, kGlobalRideClock = 7,
                  kGlobalDoomed = 8, kGlobalLeave = 9, kGlobalGatesOpen = 10, kGlobalGatesStart = 11,
                  kGlobalStopEnded = 12, kGlobalStruck = 23, kGlobalArmed = 64 };
enum : uint32_t { kProgressRide = 24 };
// The vehicle's stages (its main routine byte).
enum : uint8_t { kStageStop = 5, kStageWait = 6, kStageLeave = 7, kStageDropA = 8, kStageRun = 9, kStageDropB = 10,
                 kStageFinal = 11 };
enum : int { kSlots = 90, kFirstEntry = 90, kWalls = 4, kZones = 2, kSpawnCap = 6, kSelector = 6 };
enum : int { kBlockVehicleModel = 0, kBlockVehicleTexture = 1, kBlockClimb = 8, kBlockBossAttack = 15,
             kBlockBossDefeat = 16, kBlockBossModel = 17, kBlockBossTexture = 18, kBlockBossStrike = 24,
             kBlockWalls = 38 };
constexpr int kVehicleBlocks[VEHICLE_MOTIONS] = {2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 23};
enum : int { kWallMeshes0 = 1, kWallMesh1 = 2, kWallMesh2 = 6, kWallMesh3 = 7 };
enum : int { kObjBodyArea = 30, kObjLift = 13, kObjSwing = 18, kObjGateA = 23, kObjGateB = 24, kObjDropA = 29,
             kObjDropB = 26 };
enum : int { kReleaseTime = 90, kReleaseDone = -1, kRideSpawnA = 990, kRideSpawnB = 1690, kStruckDelay = 29 };
enum : int { kBossHp = 500, kBossHpHigh = 900, kHighRank = 8, kDropEffects = 2 };
constexpr float kHalfPi = 1.5708f, kCarryLift = 2.01f, kFarSq = 4000.0f, kScatter = 3000.0f;
constexpr float kNearHit = 64000000.0f, kMinPlayerY = -8800.0f, kLiftY = -36243.0f;
constexpr const char* kBossModel = "XFile\\Em\\em3b\\em3b00a.pmd";
// The unit flags the room reads and sets: drawn, moved by hand.
enum : uint32_t { kUnitDrawn = UNIT_DATA_BOUND, kUnitMoved = UNIT_MOVER_ATTACHED };
// The effect ids of the room's effects. Each of its groups holds effects of one id, so a group is ended
// whole.
enum : uint32_t { kEffectPlain = 1, kEffectLasting = 0x801, kEffectBoss = 0 };

// Scenery groups: which of set objects 31, 33, 34, 35 and 36 show.
constexpr int kSceneryObjects[5] = {31, 33, 34, 35, 36};
constexpr bool kScenery[6][5] = {{}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 1}};

struct R334Work {
  RoomUnitRef boss, vehicle;
  ActorHandle slot[kSlots];
  HitObject* wall[kWalls];
  int32_t ride_frames;
  int32_t release_timer;  // kReleaseDone once the release has been given
  uint32_t boss_phase;
  RoomUnitRef hit_prop[kZones];
  int32_t boss_hp;
  uint8_t boss_armed;  // the boss task has given it hit points
  int32_t effect_count[2];
  Vec4 last_pos, carry;
  uint8_t ride_running, boss_started, carry_started, stop_ended;
  MotionData vehicle_motions[VEHICLE_MOTIONS];
  MotionData climb, boss_attack, boss_defeat, boss_strike;
  MotCameraRecord vehicle_camera, boss_camera;
};
R334Work* g_work = nullptr;

ModelObject* Vehicle() { return RoomUnit<ModelObject>(g_work->vehicle); }
ModelObject* Boss() { return RoomUnit<ModelObject>(g_work->boss); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
int Stage() {
  ModelObject* v = Vehicle();
  return v ? v->routine[0] : -1;
}
int StageFrame() { return ObjVehicleFramesInState(Vehicle()); }
ActorHandle* Slot(int entry) { return &g_work->slot[entry - kFirstEntry]; }
bool BossBeaten() { return g_work->boss_armed && g_work->boss_hp <= 0; }

// The room's exit (area 0) fired.
void ExitFire() {
  RoomTrace("AreaTrigger 0");
  AreaTrigger(0);
}

void Scenery(int group) {
  RoomTrace("Scenery %d", group);
  for (int k = 0; k < 5; ++k) RoomSetObjShow(kSceneryObjects[k], kScenery[group][k]);
}

// Wall n made from its mesh of block 38 (at the origin); a mesh the block lacks stays null.
void WallMake(int n, int mesh) {
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(kBlockWalls, &length);
  HitObject* o = bytes ? ROOM_CALL(HitObjCreate, &HitSysSat, bytes, length, nullptr, nullptr, static_cast<uint32_t>(mesh)) : nullptr;
  if (!o) RoomFault("wall block %d mesh %d", kBlockWalls, mesh);
  g_work->wall[n] = o;
}
void WallDelete(int n) {
  if (g_work->wall[n]) ROOM_CALL(HitObjDelete, &HitSysSat, g_work->wall[n]);
  g_work->wall[n] = nullptr;
}

void PartnerSound(int n) {
  if (g_PartnerUnit) RoomSound(n, &g_PartnerUnit->position, g_PartnerUnit);
}

// ---- Enemies -----------------------------------------------------------------------------------------

// The entry bound to its slot, while fewer than 6 of the common family live; a skipped spawn is not
// tried again.
void Spawn(int entry) {
  if (SceCountEnemies(16, 32) >= kSpawnCap) {
    RoomTrace("SpawnSkipped %d", entry);
    return;
  }
  RoomTrace("Spawn %d", entry);
  ActorBindEnemy(Slot(entry), entry, kSelector, 0, 1, 1);
}
// A slot whose spawn was skipped has no unit: its activation does nothing.
void Activate(int entry) {
  if (!ActorGet(Slot(entry))) return;
  RoomTrace("Activate %d", entry);
  ActorSetStatus(Slot(entry), 1);
}

template <class Test>
void ReleaseWhere(Test test) {
  for (ActorHandle& h : g_work->slot) {
    if (ActorGet(&h) && test(h)) ActorRelease(&h);
  }
}
void ReleaseInArea(int area) {
  ReleaseWhere([area](ActorHandle& h) {
    const ModelObject* u = ActorGet(&h);
    return u && AreaContainsPoint(&u->position, area);
  });
}
void ReleaseFinished() {
  ReleaseWhere([](ActorHandle& h) { return ActorCallOp18(&h) != 0; });
}

// Every 30 frames outside the stop: far enemies sent near the partner (the player without one), the
// finished released.
void Herd() {
  const ModelObject* near = g_PartnerUnit ? g_PartnerUnit : g_PlayerUnit;
  for (ActorHandle& h : g_work->slot) {
    if (!ActorIsActive(&h)) continue;
    const auto* u = static_cast<const EnemyBase*>(ActorGet(&h));
    if (!u || !near || u->playerDist2 <= kFarSq) continue;
    const Vec4 to{near->position.x + MathRandSF() * kScatter, near->position.y, near->position.z + MathRandSF() * kScatter, 1.0f};
    ActorCallOp16(&h, &to, 12);
  }
  ReleaseFinished();
}

struct Scheduled {
  uint8_t stage;
  int16_t frame;
  int8_t rankAbove;  // -1: any rank
  enum Action : uint8_t { kSpawn, kActivate } action;
  int16_t entry;
};
constexpr Scheduled kSchedule[] = {
    {kStageLeave, 1, -1, Scheduled::kSpawn, 129},      {kStageLeave, 1, -1, Scheduled::kSpawn, 130},
    {kStageLeave, 1, -1, Scheduled::kSpawn, 160},      {kStageLeave, 1, -1, Scheduled::kSpawn, 162},
    {kStageLeave, 320, -1, Scheduled::kActivate, 130}, {kStageLeave, 450, -1, Scheduled::kActivate, 129},
    {kStageLeave, 600, -1, Scheduled::kSpawn, 136},    {kStageLeave, 620, -1, Scheduled::kSpawn, 137},
    {kStageLeave, 620, -1, Scheduled::kSpawn, 143},    {kStageLeave, 660, -1, Scheduled::kSpawn, 159},
    {kStageLeave, 660, 5, Scheduled::kSpawn, 152},     {kStageDropA, 1, -1, Scheduled::kActivate, 160},
    {kStageDropA, 1, -1, Scheduled::kActivate, 162},   {kStageRun, 1, 8, Scheduled::kSpawn, 163},
    {kStageRun, 1, -1, Scheduled::kSpawn, 164},        {kStageRun, 1, 6, Scheduled::kSpawn, 172},
    {kStageRun, 1, 4, Scheduled::kSpawn, 171},         {kStageRun, 80, 8, Scheduled::kActivate, 163},
    {kStageRun, 110, 6, Scheduled::kActivate, 172},    {kStageRun, 170, -1, Scheduled::kActivate, 164},
    {kStageRun, 210, 4, Scheduled::kActivate, 171},    {kStageRun, 500, 2, Scheduled::kSpawn, 174},
};

void Schedule(int stage, int frame) {
  if (stage == kStageLeave && frame == 1) {
    WallDelete(1);
    WallMake(3, kWallMesh3);
  }
  const int rank = g_SystemWork->game.rank;
  for (const Scheduled& s : kSchedule) {
    if (s.stage != stage || s.frame != frame || rank <= s.rankAbove) continue;
    if (s.action == Scheduled::kSpawn)
      Spawn(s.entry);
    else
      Activate(s.entry);
  }
  if (stage == kStageLeave && frame == 1) {
    ReleaseInArea(5);
    ReleaseFinished();
  }
  if (stage == kStageLeave && frame == 150) {
    Scenery(4);
    RoomAreasEnable({14, 20, 19}, 0);
  }
  if (stage == kStageRun && frame == 200) Scenery(5);
}

// ---- The carry in stage 6 --------------------------------------------------------------------------------

void MoveUnit(ModelObject* u, const Vec4& d) {
  if (!u) return;
  const Vec4 at{u->position.x + d.x, u->position.y + d.y, u->position.z + d.z, 1.0f};
  ModelSetPos(u, &at);
}

void MoveShape(int area, const Vec4& d) {
  AreaRecord* a = AreaFind(area);
  if (!a) return;
  AreaShape s = AreaShapeOf(a);
  const int points = s.type == AREA_SHAPE_QUAD ? 4 : s.type == AREA_SHAPE_CYLINDER ? 1 : 0;
  if (points == 0) return;
  for (int k = 0; k < points; ++k) s.p[2 * k] += d.x, s.p[2 * k + 1] += d.z;
  s.base += d.y;
  AreaShapeStore(a, s);
}

void MoveWalls(int area, const Vec4& d) {
  AreaRecord* a = AreaFind(area);
  if (!a) return;
  const Vec4 still{};
  for (HitObject* o : a->walls) {
    if (!o) continue;
    const Vec4 at{o->world.at(3, 0) + d.x, o->world.at(3, 1) + d.y, o->world.at(3, 2) + d.z, 1.0f};
    HitObjSetMatrix(o, &at, &still);
  }
}

// Everything on board moved by d: the player with the camera, the partner, set object 30, the drawn
// enemies, the walls of the deck's areas and the shapes of the areas that ride along.
void Carry(const Vec4& d) {
  MoveUnit(g_PlayerUnit, d);
  RideCarryCamera(&d);
  MoveUnit(g_PartnerUnit, d);
  MoveUnit(SetObjGetRaw(kObjBodyArea), d);
  for (ActorHandle& h : g_work->slot) {
    ModelObject* u = ActorGet(&h);
    if (u && (u->flags & kUnitDrawn)) MoveUnit(u, d);
  }
  for (int area : {7, 14, 16, 19, 20, 17, 18, 6}) MoveWalls(area, d);
  for (int area : {6, 12, 11}) MoveShape(area, d);
}

void RideCarry(ModelObject* vehicle) {
  R334Work& w = *g_work;
  if (FlagArrayTest(kGlobalLeave)) return;
  if (ModelObject* o = SetObjGetRaw(kObjBodyArea)) o->flags |= kUnitMoved;
  const Vec4 now = RoomPartPoint(vehicle, 0);
  w.carry = Vec4{now.x - w.last_pos.x, now.y - w.last_pos.y, now.z - w.last_pos.z, 1.0f};
  Carry(w.carry);
  w.carry.y *= kCarryLift;
  RoomTrace("CarryVector %.2f", static_cast<double>(w.carry.y));
  w.last_pos = now;
}

// ---- The boss ----------------------------------------------------------------------------------------

void BossMotion(MotionData* m, int block, uint32_t flags) {
  ModelObject* boss = Boss();
  if (!boss) return;
  if (!m->base && !RoomMotionBind(m, block)) return;
  ModelMotSet(boss, m, 0, 0, flags, nullptr);
}

EnemyBase* Zone(int n) { return RoomUnit<EnemyBase>(g_work->hit_prop[n]); }

void BossDamage(EnemyBase* zone) {
  R334Work& w = *g_work;
  const EmHitRecord& hit = zone->hitRecord;
  const int near = static_cast<float>(hit.value) < kNearHit ? 1 : 0;
  const int damage = EmGetDamage(zone, hit.kind, near);
  w.boss_hp -= damage;
  RoomTrace("BossHp %d", w.boss_hp);
  if (w.boss_hp >= 0) {
    EmSpawnHitEffect(zone, 1, 6, 0, kEffectPlain, 0);
    EmSpawnHitEffect(zone, 1, 13, 0, kEffectPlain, 0);
  }
}

void ZonesPlace() {
  ModelObject* boss = Boss();
  if (!boss) return;
  const Vec4 at = RoomPartPoint(boss, 1);
  const ModelPart* part = RoomModelPart(boss, 1);
  Vec4 ahead = at;
  if (part) ahead = Vec4{at.x + part->world.at(2, 0), at.y, at.z + part->world.at(2, 2), 1.0f};
  const Vec4 turn{0.0f, MathYawTo(&at, &ahead), 0.0f, 0.0f};
  for (int n = 0; n < kZones; ++n) {
    if (EnemyBase* z = Zone(n)) {
      ModelSetPos(z, &at);
      ModelSetRot(z, &turn);
    }
  }
}

void BossBlast() {
  if (EnemyBase* p = Player()) EmHitSetTimer(&p->hitRecord, 0, 128);
  if (auto* p = static_cast<EnemyBase*>(g_PartnerUnit)) EmHitSetTimer(&p->hitRecord, 0, 128);
  for (int n = 0; n < kZones; ++n)
    if (EnemyBase* z = Zone(n)) z->hp = 0;
  const Vec4 base = RoomPartPoint(Boss(), 1);
  for (float up : {1000.0f, 3000.0f}) {
    const Vec4 at{base.x, base.y + up, base.z, 1.0f};
    ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, 19, 2, 15500.0f);
  }
  for (int n = 0; n < kZones; ++n)
    if (EnemyBase* z = Zone(n)) z->hp = 1;
}

void Knockdown(uint32_t) {
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  RoomGlobalOn(kGlobalStruck);
  EvtWait(80);
  ROOM_CALL(PlTakeHit, 9, 0, 0);
  EvtTaskEnd();
}

// The strike of a boss left with hit points: the player's input locked, the strike motion, and 29 frames
// later the player killed and the game over.
void Strike() {
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  RoomGlobalOn(kGlobalStruck);
  RoomCamera(10);
  RoomGlobalOn(kGlobalDoomed);
  BossMotion(&g_work->boss_strike, kBlockBossStrike, MOT_PLAY_ROOT_MOTION);
  ModelObject* boss = Boss();
  RoomEffect(boss, 1, 16, kEffectPlain, 0);
  const Vec4 part = RoomPartPoint(boss, 1);
  RoomSound(21, &part);
  EvtWait(kStruckDelay);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at = player->position;
    ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, 18, 2, 6000.0f);
  }
  g_SystemWork->game.playerHp = 0;
  ROOM_CALL(PlTakeHit, 7, 0, 0);
  RoomEffect(g_PlayerUnit, 0, 39, kEffectPlain, 10);
  RoomTrace("GameOverStart");
  SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_AUTO);
}

void BossTask(uint32_t) {
  R334Work& w = *g_work;
  EvtWait(1);
  ModelObject* boss = Boss();
  if (!boss) return EvtTaskEnd();
  boss->flags |= kUnitDrawn;
  boss->SetPauseRun(0);
  boss->motion.speed = 1.0f;
  BossMotion(&w.boss_attack, kBlockBossAttack, MOT_PLAY_ROOT_MOTION);
  RoomEffect(boss, 1, 5, kEffectBoss, 2);
  const Vec4 part = RoomPartPoint(boss, 1);
  RoomSound(22, &part);
  RoomSound(18, &part);
  const int phaseFrames = boss->motion.data ? static_cast<int>(boss->motion.frameCount) : 0;
  struct ZoneShape {
    float oz, radius, length, second;
  } shapes[kZones] = {{-1600.0f, 1600.0f, 1800.0f, 3500.0f}, {-5100.0f, 1600.0f, 4000.0f, 5500.0f}};
  for (int n = 0; n < kZones; ++n) {
    EnemyBase* z = St3CommonProp(boss->position, boss->rotation, ST3_PROP_REPORTS_HITS);
    if (!z) continue;
    HitShapeInitEx(z, 0.0f, 0.0f, shapes[n].oz, shapes[n].radius, shapes[n].length, shapes[n].second, 0, 1);
    RoomUnitSet(&w.hit_prop[n], z);
  }
  w.boss_hp = g_SystemWork->game.rank > kHighRank ? kBossHpHigh : kBossHp;
  w.boss_armed = 1;
  RoomTrace("BossHp %d", w.boss_hp);
  bool ended = false;
  for (int frame = 0;; ++frame, EvtWait(1)) {
    if (frame == 90 || frame == 180) {
      const Vec4 at = RoomPartPoint(Boss(), 1);
      RoomSound(22, &at);
    }
    ZonesPlace();
    if (frame < phaseFrames) {
      const int before = w.boss_hp;
      for (int n = 0; n < kZones; ++n) {
        EnemyBase* z = Zone(n);
        if (z && EmAnimPropGetHit(z) == 1) BossDamage(z);
      }
      if (before > 0 && w.boss_hp <= 0) {
        RoomEffect(Boss(), 1, 25, kEffectPlain, 4);
        const Vec4 at = RoomPartPoint(Boss(), 1);
        RoomSound(19, &at);
      }
      continue;
    }
    if (ended) continue;
    ended = true;
    RoomEffectsEnd(2);
    RoomTrace("BossPhaseEnd %d", w.boss_hp);
    if (w.boss_hp > 0) {
      Strike();
    } else {
      BossMotion(&w.boss_defeat, kBlockBossDefeat, MOT_PLAY_ROOT_MOTION);
      RoomEffect(Boss(), 1, 20, kEffectPlain, 0, Boss());
      BossBlast();
      RoomStart(Knockdown);
      const Vec4 at = RoomPartPoint(Boss(), 1);
      RoomSound(21, &at);
    }
    ++w.boss_phase;
  }
}

// ---- The drops, the gates and the swing --------------------------------------------------------------

void DropA(uint32_t) {
  if (!SetObjGet(kObjDropA)) return EvtTaskEnd();
  EvtWait(50);
  RoomSetObjShow(kObjDropA, false);
  PartnerSound(32);
  RoomEffect(nullptr, 1, 15, kEffectPlain, 0);
  AreaEnable(28, 0);
  const Vec4 at{40378.0f, -3424.0f, -56312.0f, 1.0f};
  ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, 18, 2, 7000.0f);
  EvtTaskEnd();
}

void DropB(uint32_t) {
  if (!SetObjGet(kObjDropB)) return EvtTaskEnd();
  EvtWait(10);
  PartnerSound(22);
  EvtWait(40);
  RoomEffect(nullptr, 1, 19, kEffectPlain, 0);
  ModelObject* o = RoomSetObjMoved(kObjDropB);
  if (!o) return EvtTaskEnd();
  const Vec4 at{3744.86f, -6478.23f, -56759.2f, 1.0f}, turn{kHalfPi, kHalfPi, kHalfPi, 0.0f};
  ModelSetPos(o, &at);
  ModelSetRot(o, &turn);
  AreaEnable(29, 0);
  RoomSound(32, &at);
  float a = 0.0f, b = 0.0f;
  for (int k = 0; k < 12; ++k) {
    if (!(o = SetObjGet(kObjDropB))) return EvtTaskEnd();
    b -= 40.0f, a += 0.03f;
    const Vec4 p{o->position.x, o->position.y + b, o->position.z - 200.0f, 1.0f};
    const Vec4 r{o->rotation.x, std::fmin(o->rotation.y + a, 3.1415927f), o->rotation.z, 0.0f};
    ModelSetPos(o, &p);
    ModelSetRot(o, &r);
    EvtWait(1);
  }
  PartnerSound(4);
  ObjVehiclePartnerRideD(Vehicle());
  ROOM_CALL(MesOpen, 6, 100, static_cast<int16_t>(RoomMessageY()), 0x2000052, 0, 0, 4);
  EvtWait(15);
  PartnerSound(22);
  EvtTaskEnd();
}

void Gates(uint32_t) {
  EvtWait(15);
  if (ModelObject* a = SetObjGet(kObjGateA)) RoomSound(16, &a->position);
  for (int k = 0; k < 60; ++k) {
    ModelObject* a = RoomSetObjMoved(kObjGateA);
    ModelObject* b = RoomSetObjMoved(kObjGateB);
    if (a) MoveUnit(a, Vec4{0.0f, 0.0f, 100.0f, 1.0f});
    if (b) MoveUnit(b, Vec4{0.0f, 0.0f, -100.0f, 1.0f});
    EvtWait(1);
  }
  RoomGlobalOn(kGlobalGatesOpen);
  RoomEffectsEnd(5);
  EvtTaskEnd();
}

// The first part of the object swung about z from reference toward target, faster every frame, ending
// exactly at the target.
void Swing(int object, float reference, float target) {
  ModelObject* o = RoomSetObjMoved(object);
  if (!o) return;
  RoomSound(30, &o->position);
  const float sign = target > reference ? 1.0f : -1.0f;
  for (float speed = 0.0f;;) {
    ModelPart* part = RoomSetObjPart(object);
    if (!part) return;
    speed += 0.008f * 1.85f;
    const float next = part->rotation.z + sign * speed;
    if (sign * (next - target) >= 0.0f) {
      part->rotation.z = target;
      return;
    }
    part->rotation.z = next;
    EvtWait(1);
  }
}

void AreaQuestion(uint32_t) {
  SceEventLock(1);
  RoomCamera(17);
  EvtWait(1);
  RoomMessage(0, 0);
  if (SceWaitAnswer() == 1) {
    Swing(kObjSwing, 1.38f, 0.0f);
    RoomEffectsEnd(3);
    RoomEffect(nullptr, 1, 0, kEffectLasting, 3);
    if (ModelObject* o = SetObjGet(kObjSwing)) RoomSound(34, &o->position);
    EvtWait(15);
    RoomMessage(1, 0);
    SceWaitMessage();
    RoomFlagOn(kFlagBoarded);
    AreaEnable(10, 0);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Nothing(uint32_t) { EvtTaskEnd(); }

// ---- The climb onto the vehicle ----------------------------------------------------------------------

void Climb(EnemyBase* player) {
  uint8_t& step = player->routine[2];
  if (step == 0) {
    EmHitSetTimer(&player->hitRecord, 0, 128);
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    HitBodySetMode(&player->body, 2);
    if (g_work && (g_work->climb.base || RoomMotionBind(&g_work->climb, kBlockClimb)))
      ModelMotSet(player, &g_work->climb, 0, 0, 0x201, nullptr);
    step = 1;
    player->routine[3] = 0;
    return;
  }
  const bool ended = !player->motion.data || ModelMotUpdate(player) != 0;
  if (!ended && ++player->routine[3] < 60) return;
  EmHitClear(&player->hitRecord);
  player->body.flags |= HIT_BODY_BACKGROUND;
  HitBodySetMode(&player->body, 0);
  RoomTrace("PlClearExtRoutine");
  PlClearExtRoutine();
  EmHitSetTimer(&player->hitRecord, 0, 30);
  RoomGlobalOn(kGlobalAboard);
}

void AreaHang(uint32_t) {
  ModelObject* v = Vehicle();
  ModelObject* player = g_PlayerUnit;
  if (v && player) {
    const Vec4 base = RoomPartPoint(v, 0);
    const float c = std::cos(1.572f), s = std::sin(1.572f), oz = -4600.4f;
    const Vec4 at{base.x + oz * s, base.y, player->position.z + oz * c, 1.0f};
    const Vec4 turn{0.0f, 1.572f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    player->routine[2] = 0;
    RoomTrace("PlSetExtRoutine climb");
    PlSetExtRoutine(nullptr, Climb);
  }
  EvtTaskEnd();
}

// ---- The ride ----------------------------------------------------------------------------------------

void RideStart(uint32_t) {
  ModelObject* lift = RoomSetObjMoved(kObjLift);
  if (!lift) return EvtTaskEnd();
  SceRemoveEnemies(16, 32);
  const Vec4 at{lift->position.x, kLiftY, lift->position.z, 1.0f};
  ModelSetPos(lift, &at);
  AreaEnable(13, 1);
  CamReturnToArea(0);
  RoomSnapshotSave();
  RoomSetObjMoved(kObjSwing);
  RoomAreasEnable({14, 16, 17, 18}, 1);
  RoomAreaSet(12, AreaHang);
  for (int frame = 1; !FlagArrayTest(kGlobalGatesStart); ++frame, EvtWait(1)) {
    if (frame == 60) {
      RoomEffectsEnd(4);
      RoomUnitShow(Boss(), false);
    }
    const bool hang = (Stage() == kStageWait && StageFrame() > 550) || FlagArrayTest(kGlobalArmed);
    if (FlagArrayTest(kGlobalArmed)) RoomGlobalOff(kGlobalAboard);
    AreaEnable(12, hang ? 1 : 0);
    AreaEnable(6, hang ? 0 : 1);
  }
  EvtTaskEnd();
}

void RideFrame() {
  R334Work& w = *g_work;
  ModelObject* v = Vehicle();
  const int stage = Stage(), frame = StageFrame();
  if ((stage == kStageDropA || stage == kStageDropB) && frame == 1) PartnerSound(31);
  if (stage == kStageDropB && frame == 53 && w.effect_count[1] < kDropEffects) {
    RoomEffect(nullptr, 1, 18, kEffectPlain, 0);
    PartnerSound(33);
    ++w.effect_count[1];
  }
  if (BossBeaten() && stage == kStageFinal) {
    if (frame == 220) PartnerSound(31);
    if (frame == 245) ROOM_CALL(BgmPlay, 1, 238, BGM_RESUME, 0, 0);
  }
  if (stage == kStageFinal && frame == 320 && BossBeaten()) ExitFire();
  if (ObjVehicleTest(v, VEHICLE_LOOPS_M6) && !FlagArrayTest(kGlobalDropA)) {
    RoomGlobalOn(kGlobalDropA);
    RoomStart(DropA);
  }
  if (ObjVehicleTest(v, VEHICLE_LOOPS_M8) && !FlagArrayTest(kGlobalDropB)) {
    RoomGlobalOn(kGlobalDropB);
    RoomStart(DropB);
  }
  if (ObjVehicleTest(v, VEHICLE_AT_STOP)) {
    ObjVehicleSetRideHook(v, 0, RideCarry);
    if (!w.carry_started) {
      w.carry_started = 1;
      w.last_pos = RoomPartPoint(v, 0);
      RoomAreasEnable({20, 19}, 1);
    }
  } else if (v) {
    ObjVehicleSetRideHook(v, 1, nullptr);
    w.carry = Vec4{};
  }
  if (ObjVehicleTest(v, VEHICLE_LAST_LEG)) {
    if (!w.boss_started) {
      w.boss_started = 1;
      RoomStart(BossTask, 0, ROOM_TASK_GAME_PAUSE);
    }
    if (BossBeaten()) ObjVehicleTakeAlternativeEnd(v);
  }
}

void RideTask(uint32_t) {
  R334Work& w = *g_work;
  if (w.ride_running) return EvtTaskEnd();
  w.ride_running = 1;
  RoomProgressOn(kProgressRide);
  SceEventLock(0);
  EvtWait(1);
  CamReturnToArea(64);
  SceEventUnlock(0);
  RoomGlobalOn(kGlobalAboard);
  ModelObject* v = Vehicle();
  ROOM_CALL(ObjVehicleBoard, v, 1);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{22770.0f, -40523.0f, -25360.0f, 1.0f}, turn{0.0f, kHalfPi, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  ObjVehiclePartnerRideA(v);
  RoomAreasEnable({24, 25, 26}, 0);
  for (;; EvtWait(1)) RideFrame();
}

// ---- The vehicle's stop -------------------------------------------------------------------------------

void StopFrame() {
  R334Work& w = *g_work;
  if (w.ride_frames == 0) {
    ReleaseInArea(4);
    ReleaseFinished();
    RoomStart(RideStart);
    w.ride_frames = 1;
  }
  const bool ticked = FlagArrayTest(kGlobalRideClock);
  if (ticked) ++w.ride_frames;
  if (FlagArrayTest(kGlobalArmed) && w.release_timer == 0) {
    RoomSnapshotSave();
    w.release_timer = kReleaseTime;
    ReleaseInArea(21);
    RoomAreasEnable({8, 9}, 0);
  }
  for (int entry : {149, 156}) {
    if (!ticked || w.ride_frames != (entry == 149 ? kRideSpawnA : kRideSpawnB)) continue;
    Spawn(entry);
    ActorSetStatus(Slot(entry), 1);
    ActorCallOp12(Slot(entry));
    if (ActorIsActive(Slot(entry))) ActorSetStatus(Slot(entry), 0x40);
  }
  if (w.release_timer > 0) {
    --w.release_timer;
    const int t = w.release_timer;
    if (t == 0) {
      RoomSound(12);
      RoomSound(13);
      RoomGlobalOn(kGlobalRelease);
      Scenery(3);
      WallMake(2, kWallMesh2);
      w.release_timer = kReleaseDone;
    }
    if (t == 0 || t == 30 || t == 60 || t == 70 || t == 80) ReleaseInArea(21);
  }
}

void BoardVehicle() {
  R334Work& w = *g_work;
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockVehicleModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockVehicleTexture, &tl);
  if (!model || !texture) return RoomFault("vehicle blocks %d and %d", kBlockVehicleModel, kBlockVehicleTexture);
  const Vec4 zero{};
  ObjVehicle* v = ROOM_CALL(ObjCreateVehicle, PlacementData{model, ml, texture, tl}, &zero, &zero, 2);
  if (!v) return RoomFault("vehicle");
  RoomUnitSet(&w.vehicle, v);
  ObjBlock motions[VEHICLE_MOTIONS];
  for (int k = 0; k < VEHICLE_MOTIONS; ++k) {
    motions[k].data = RoomDataBlock(kVehicleBlocks[k], &motions[k].length);
    if (!motions[k].data) RoomFault("vehicle motion block %d", kVehicleBlocks[k]);
  }
  ObjVehicleSetMotions(v, motions);
  v->SetPauseRun(0);
  if (!v->motion.camera) v->motion.camera = &w.vehicle_camera;
  RoomEffect(v, 1, 17, kEffectLasting, 0);
  RoomEffect(v, 1, 22, kEffectPlain, 5);
}

}  // namespace

void R334Init() {
  RoomFlagOn(kFlagSwung);
  RoomFlagOn(kFlagBoarded);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R334Work& w = *g_work;
  w.boss_phase = 2;
  ROOM_CALL(ReadModuleGet, 31, nullptr, 0);
  AreaAttach(23, SetObjGetRaw(kObjBodyArea), 0);
  Scenery(1);
  WallMake(1, kWallMesh1);
  RoomAreasEnable({6, 12, 13, 14, 16, 20, 19, 17, 18}, 0);
  // Room flag 0 is set on every entry, so area 15's callback does nothing.
  RoomAreaSet(15, Nothing);
  Scenery(2);
  RoomStart(RideTask);
  RoomEffect(nullptr, 1, 0, kEffectLasting, 3);
  RoomAreasEnable({24, 25}, 0);
  BoardVehicle();
  RoomAreaSet(2, RideTask);
  RoomAreaSet(10, AreaQuestion);
  const Vec4 zero{};
  if (ModelObject* boss = RoomSetObjFromBlocks(kBlockBossModel, kBlockBossTexture, zero, zero, kBossModel)) {
    RoomUnitSet(&w.boss, boss);
    boss->volume.flags = 4;
    boss->motion.camera = &w.boss_camera;
  }
  WallMake(0, kWallMeshes0);
}

void R334Frame() {
  if (!g_work) return;
  R334Work& w = *g_work;
  ModelObject* v = Vehicle();
  if (ObjVehicleTest(v, VEHICLE_ALT_END_DONE)) ExitFire();
  const int stage = Stage(), frame = StageFrame();
  if (stage < 0) return;
  if (stage != kStageStop && frame % 30 == 0) Herd();
  if (frame == 1) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  if (stage == kStageStop) StopFrame();
  if (ObjVehicleTest(v, VEHICLE_STOP_DONE)) {
    if (!w.stop_ended) {
      w.stop_ended = 1;
      RoomGlobalOn(kGlobalStopEnded);
      RoomSound(14);
      RoomSound(15);
    }
    const EnemyBase* player = Player();
    if (FlagArrayTest(kGlobalAboard) && !FlagArrayTest(kGlobalGatesStart) && player && PlIsIdleState(player) &&
        player->position.y > kMinPlayerY) {
      RoomGlobalOn(kGlobalGatesStart);
      RoomStart(Gates);
      RoomAreasEnable({6, 12, 16, 17, 18}, 0);
    }
    if (FlagArrayTest(kGlobalGatesOpen)) RoomGlobalOn(kGlobalLeave);
  }
  Schedule(stage, frame);
}
