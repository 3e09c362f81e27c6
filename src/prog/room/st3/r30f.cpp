// Room 0x30f: the ride. The player and the partner board the vehicle (room object kind 62), which runs
// its journey of segments; the per-frame function binds enemies on a schedule keyed to the segment and
// its frame, steers the roaming ones to the riders and switches scenery, collision meshes and areas. A
// creature attacks three times: two targets that follow it take the player's shots within the attack's
// motion, its hit points at 0 end the attack, else the player dies 29 frames after the window. At
// segment 5 the station (a restart point): the lever lowers the bridge, the player may climb off and on,
// and stepping off with the bridge down drops the player to room 0x334; the gate of segment 6 opens once
// the player stands on board. From segment 6 the room carries the riders itself until the gate opens.
#include <cstdint>
#include <cstring>
#include <utility>

#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/r30f_ride.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/areas/area_shape.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags: the lever pulled (the bridge down), the station reached.
enum : uint32_t { kFlagLever = 0, kFlagStation = 1 };
// Game flags.
enum : uint32_t {
  // The event, attack, gate-start and drop flags here work as latches: the code that starts a task
  // tests the flag first and raises it in the same pass. The conditions stay true for many frames,
  // so without the latch RoomStart would run again on each of them.
  kGlobalEvent1 = 0, kGlobalEvent2 = 1, kGlobalEvent3 = 2, kGlobalEvent4 = 3, kGlobalDropped = 4,
  kGlobalOnBoard = 6, kGlobalWave = 7, kGlobalFailed = 8, kGlobalLeaveGate = 9, kGlobalGateOpen = 10,
  kGlobalGateStarted = 11, kGlobalGateSounds = 12, kGlobalAttack1 = 13, kGlobalAttack2 = 14, kGlobalDrop = 19,
  kGlobalAttacking = 20, kGlobalFirstAttack = 21, kZoneOff = 64,
};
enum : uint32_t { kProgressBoarded = 24 };
enum : int { kObjBridge = 13, kObjLever = 18, kObjGateA = 23, kObjGateB = 24, kObjDrop1 = 27, kObjDrop2 = 28,
             kObjPlatform = 30 };
enum : int { kAreaEnd = 0, kAreaBoard = 2, kAreaLever = 10, kAreaClimb = 12, kAreaBridge = 13, kAreaWave = 15,
             kAreaPlatform = 23 };
enum : int { kBlockModel = 4, kBlockTexture = 5, kBlockClimb = 12, kBlockBoardPartner = 13,
             kBlockBoardPartnerCostume2 = 68, kBlockCreatureModel = 21, kBlockCreatureTexture = 22, kBlockMeshes = 42 };
// Position i in this list becomes motion i of the vehicle: R30fInit fetches the blocks in this
// order and hands them over as one array. The order is part of the data, so a block cannot be
// moved or left out without shifting the ones behind it.
constexpr int kMotionBlocks[VEHICLE_MOTIONS] = {6, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 27};
// The creature's motions by attack: entry (or 0), attack, defeated, failure.
constexpr int kAttackBlocks[3][4] = {{0, 32, 33, 34}, {38, 35, 36, 37}, {0, 19, 20, 28}};
enum : int { kEntryFirst = 120, kEnemies = 90, kLiveLimit = 6, kSelector = 6 };
enum : int { kEm58Instance = 0, kModuleType31 = 31 };
// Effect ids and groups: the lever's (bank 1, number 1 raised or 0 lowered; id 0x801 also the vehicle's
// and the retreat's), the station cut's, the creature's.
enum : uint32_t { kEffectId801 = 0x801, kLeverGroup = 3, kCutEffectId = 1, kCutGroup = 5, kDownEffectId = 1,
                  kDownGroup = 4, kEntryGroup = 6, kBlastGroup = 2 };
// The first two values are compared with stationCount, which starts at 1 and rises once per frame
// after the wave flag is on. 990 is therefore met after 989 counted frames, and 1690 comes 700
// frames later.
enum : int { kCostumeVariant = 2, kStationFirst = 990, kStationSecond = 1690, kDropFrames = 30 };
// Shots of the creature and at the player: blasts (kind 19) and the killing blast (kind 18), not counted.
enum : int { kBlastKind = 19, kKillKind = 18 };
constexpr float kBlastReach = 5500.0f, kFinalReach = 15500.0f, kKillReach = 6000.0f, kThrowReach = 7000.0f;
constexpr float kBridgeDown = -36243.0f, kBridgeStep = 150.0f, kLeverUp = 1.38f, kClimbYaw = 1.572f;
constexpr float kRoamFar = 4000.0f, kRoamSpread = 3000.0f, kDriftY = 2.01f, kNearHit = 64000000.0f;
constexpr Vec4 kRoamAttack{-20327.0f, -40500.0f, 32426.0f, 1.0f};
constexpr Vec4 kBoardOffset{0.0f, 0.0f, -4600.4f, 1.0f};
constexpr char kCreatureDrawing[] = "XFile\\Em\\em3b\\em3b00a.pmd";
constexpr char kFile[] = "st3/r30f.dat";
// The cut-scenes' message window (open flags, font kind); the fade and the room of the drop; the
// common family's ids the counts take; the status bit that keeps a station guard on its order.
constexpr uint32_t kMessageFlags = 0x2000052u;
enum : int { kMessageFont = 4, kFadeSlot = 2, kDropFade = 2, kFamilyFirst = 0x10, kFamilyLast = 0x20 };
enum : uint16_t { kDropRoom = 0x334 };
enum : uint32_t { kStatusHeldOrder = 0x40 };
// The creature's volume flags byte.
constexpr uint8_t kCreatureVolume = 4;
// The play flag of the room's scripted motions (the event form of a play).
constexpr uint32_t kPlayEvent = 0x200;

// Null until R30fInit has taken the block. Vehicle, Creature and R30fFrame test for that; the
// other helpers use the pointer directly, so they may run only after a successful R30fInit.
R30fWork* g_work = nullptr;

// ---- The vehicle, read through kind 62's status word -----------------------------------------------

ModelObject* Vehicle() { return g_work ? RoomUnit<ModelObject>(g_work->vehicle) : nullptr; }
ModelObject* Creature() { return g_work ? RoomUnit<ModelObject>(g_work->creature) : nullptr; }
EnemyBase* Target(int i) { return RoomUnit<EnemyBase>(g_work->hitProps[i]); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }

// Segment 0 doubles as the answer for a missing vehicle. None of the schedule's comparisons names
// 0, so nothing is bound or switched in that case.
int Segment() {
  ModelObject* v = Vehicle();
  return v ? v->routine[0] : 0;
}
int SegmentFrame() {
  ModelObject* v = Vehicle();
  return v ? ObjVehicleFramesInState(v) : 0;
}
bool VehicleIs(uint32_t bit) {
  ModelObject* v = Vehicle();
  return v && ObjVehicleTest(v, bit);
}
Vec4 VehicleRoot() { return RoomPartPoint(Vehicle(), 0); }

// ---- Binding and releasing -----------------------------------------------------------------------

ActorHandle* Handle(int entry) { return &g_work->enemies[entry - kEntryFirst]; }

void BindAlways(int entry) { ActorBindEnemy(Handle(entry), entry, kSelector, 0, 1, 1); }
// The entry is dropped, not delayed, when the limit is reached: with 5 enemies counted it is
// bound, with 6 nothing happens. The schedule calls this on one exact frame, so a refused entry
// gets no second try. Entries that must appear go through BindAlways.
void Bind(int entry) {
  if (SceCountEnemies(kFamilyFirst, kFamilyLast) < kLiveLimit) BindAlways(entry);
}
void Status(int entry) { ActorSetStatus(Handle(entry), 1); }

// Gives back only handles whose actor is live and spent, so enemies still fighting keep their
// place. R30fReleaseInArea is the harsher form, which also takes away those that are not spent.
void ReleaseDone() {
  for (ActorHandle& h : g_work->enemies)
    if (ActorIsLive(&h) && ActorIsSpent(&h)) ActorRelease(&h);
}

// ---- Effects and sounds --------------------------------------------------------------------------

void EffectsEnd(uint32_t id, uint32_t group, const void* tag = nullptr) {
  SceEffectPort& fx = SceEffectPortGet();
  fx.EffKillParticles(id, group, tag);
  fx.EffKill(id, group, tag);
  fx.EffKillObjects(id, group, tag);
}
void LeverEffect(int number) { RoomEffect(nullptr, 1, number, kEffectId801, kLeverGroup); }
void PartnerSound(int n) {
  if (ModelObject* p = g_PartnerUnit) RoomSound(n, &p->position);
}
void ObjSoundAt(int n, int object) {
  if (ModelObject* o = SetObjGet(object)) RoomSound(n, &o->position);
}
void Pause(ModelObject* unit, int on) { RoomPauseRun(unit, on); }
void MessageOpen(int message) {
  RoomTrace("MesOpen %d", message);
  SceMessagePortGet().MesWindowOpen(message, 100, RoomMessageY(), kMessageFlags, 0, 0, kMessageFont);
}
// The call starts the timer anew with the given length. Code that needs cover for an unknown time,
// such as the fade in DropToR334, repeats it every frame so that it cannot run out in between.
void PlayerNoHit(int frames) {
  if (EnemyBase* p = Player()) EmHitSetTimer(&p->hitRecord, 0, frames);
}
void Shoot(const Vec4& at, int kind, float reach) {
  RoomTrace("WepShoot %d", kind);
  EmShotPortGet().WepShoot(nullptr, &at, &at, kind, WEP_SHOT_NOT_COUNTED, reach);
}

// A motion is bound on its first play and reused from its slot afterwards. The slot must lie in
// the work block, because the model goes on using that data after this function has returned.
// False means no unit, a block that R30fMotionSlot does not list, or a block that could not be
// bound; the unit's current motion is then left as it was.
bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags) {
  if (!unit) return false;
  MotionData* data = R30fMotionSlot(g_work, block);
  if (!data || (!data->base && !RoomMotionBind(data, block))) return false;
  ModelMotSet(unit, data, blend, 0, flags, nullptr);
  return true;
}
// Gives the length of the motion the unit is playing now, so it has to be read after Play.
// Fractions are cut off, 89.5 becoming 89, and a missing unit or an empty motion gives 0.
int MotionFrames(const ModelObject* unit) {
  if (!unit) return 0;
  const float n = MotGetFrameCount(&unit->motion);
  return n > 0.0f ? static_cast<int>(n) : 0;
}

}  // namespace

// ---- Collision meshes and scenery -------------------------------------------------------------------

namespace {

// The slot is the place in the work block, the mesh is the number inside block 42; stage 1 of the
// scenery, for example, puts mesh 3 into slot 1. The slot should be empty beforehand, since its
// pointer is simply replaced. Each failure is reported once: the missing block has its own bit in
// reported, and each mesh has the bit shifted by its number.
void MeshMake(int slot, int mesh) {
  R30fWork& w = *g_work;
  uint32_t length = 0;
  const uint8_t* block = RoomDataBlock(kBlockMeshes, &length);
  if (!block) {
    if (!(w.reported & R30F_REPORT_MESHES)) RoomFault("%s: no block %d (collision meshes)", kFile, kBlockMeshes);
    w.reported |= R30F_REPORT_MESHES;
    return;
  }
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, none{};
  w.meshes[slot] = ROOM_CALL(HitObjCreate, &HitSysSat, block, length, &zero, &none, static_cast<uint32_t>(mesh));
  if (!w.meshes[slot] && !(w.reported & (R30F_REPORT_MESH << mesh))) {
    RoomFault("%s: block %d has no mesh %d", kFile, kBlockMeshes, mesh);
    w.reported |= R30F_REPORT_MESH << mesh;
  }
}
// The pointer is cleared after the deletion, so a second call for the same slot does nothing, and
// R30fShiftAll or a later MeshMake cannot meet a stale mesh here.
void MeshDelete(int slot) {
  HitObject*& m = g_work->meshes[slot];
  if (m) ROOM_CALL(HitObjDelete, &HitSysSat, m);
  m = nullptr;
}

void Scenery4(bool a, bool b, bool c, bool d) {
  RoomSetObjShow(31, a);
  RoomSetObjShow(32, b);
  RoomSetObjShow(33, c);
  RoomSetObjShow(34, d);
}

}  // namespace

// R30fInit uses stage 1 only. The later stages match steps the schedule carries out by itself:
// stage 2 is segment 4 at frame 248, 3 is its frame 1800, 4 the drop in Station5, 5 to 7 are
// segment 7 at frames 1 and 150 and segment 9 at frame 200. A change to one side has to be made on
// the other as well.
void R30fScenery(int stage) {
  switch (stage) {
    case 1: Scenery4(true, true, false, false); MeshMake(1, 3); break;
    case 2: Scenery4(false, true, true, false); break;
    case 3: MeshDelete(0); break;
    case 4: Scenery4(false, false, true, true); MeshMake(2, 7); break;
    case 5: MeshDelete(1); MeshMake(3, 6); break;
    case 6: Scenery4(false, false, false, true); RoomAreasEnable({14, 20, 19}, 0); break;
    case 7: Scenery4(false, false, false, false); break;
    default: break;
  }
}

// The position alone decides here: an enemy inside the area is released whether it is spent or
// not. A live handle that yields no enemy is passed over.
void R30fReleaseInArea(int area) {
  for (ActorHandle& h : g_work->enemies) {
    if (!ActorIsLive(&h)) continue;
    EnemyBase* e = ActorGetEnemy(&h);
    if (e && AreaContainsPoint(&e->position, area)) ActorRelease(&h);
  }
}

// ---- Carrying the riders -------------------------------------------------------------------------------

namespace {

void MoveBy(ModelObject* unit, const Vec4& d) {
  if (!unit) return;
  const Vec4 at{unit->position.x + d.x, unit->position.y + d.y, unit->position.z + d.z, unit->position.w};
  ModelSetPos(unit, &at);
}
// Elements 12 to 14 of the world matrix hold the translation, so the mesh's present place is read
// from there and moved on. The rotation handed over is zero, which suits only meshes that stand
// unrotated.
void MeshBy(HitObject* o, const Vec4& d) {
  if (!o) return;
  const Vec4 at{o->world.m[12] + d.x, o->world.m[13] + d.y, o->world.m[14] + d.z, 1.0f}, none{};
  HitObjSetMatrix(o, &at, &none);
}
// Moves an area by editing its record in place. The decoded shape is a copy, so the changed height
// and the four corner pairs have to be written back, the height at byte 4 of the shape and the
// corners at byte 16. With d of (10, -5, 0), a base of 100 becomes 95 and each corner's x grows by
// 10.
void ShapeBy(int id, const Vec4& d) {
  AreaRecord* a = AreaFind(id);
  if (!a) return;
  uint8_t* shape = AreaBytes(a) + AREA_SHAPE;
  AreaShape s = AreaShapeDecode(shape);
  s.base += d.y;
  for (int k = 0; k < 4; ++k) s.p[2 * k] += d.x, s.p[2 * k + 1] += d.z;
  std::memcpy(shape + 4, &s.base, sizeof s.base);
  std::memcpy(shape + 16, s.p, sizeof s.p);
  a->passStamp = 0;
}

}  // namespace

// Moves everything that has to stay in step with the vehicle by one and the same delta: riders,
// camera, platform, bound enemies, walls and area shapes. The delta is a difference between two
// frames, not a position, so a second call in a frame would move them twice.
void R30fShiftAll(const Vec4& d) {
  R30fWork& w = *g_work;
  MoveBy(g_PlayerUnit, d);
  g_CamWorldShift = Vec4{d.x, d.y, d.z, 1.0f};
  MoveBy(g_PartnerUnit, d);
  MoveBy(SetObjGet(kObjPlatform), d);
  for (ActorHandle& h : w.enemies) {
    EnemyBase* e = ActorIsLive(&h) ? ActorGetEnemy(&h) : nullptr;
    if (e && (e->flags & UNIT_DATA_BOUND)) MoveBy(e, d);
  }
  // Area 7 has two walls that share one place. Both are set from the first wall's position plus
  // the delta, so the second cannot drift away from it by adding up its own steps.
  if (AreaRecord* a = AreaFind(7); a && a->walls[0]) {
    HitObject* first = a->walls[0];
    const Vec4 at{first->world.m[12] + d.x, first->world.m[13] + d.y, first->world.m[14] + d.z, 1.0f}, none{};
    HitObjSetMatrix(first, &at, &none);
    if (a->walls[1]) HitObjSetMatrix(a->walls[1], &at, &none);
  }
  for (int id : {14, 16, 19, 20, 17, 18, 6})
    if (AreaRecord* a = AreaFind(id)) MeshBy(a->walls[0], d);
  // Area 6 stands in both lists because its wall and its shape are separate data. Moving only one
  // would leave the area being tested apart from the wall that bounds it.
  for (int id : {6, 12, 11}) ShapeBy(id, d);
}

namespace {

void DriftSet(const Vec4& d) { g_work->drift = d; }

// Runs as the vehicle's ride hook while it is at the stop. It compares the vehicle's root with the
// place stored last time and shifts the riders by the difference. The drift is cleared first, so
// the early return at the open gate leaves none behind.
void Carry(ModelObject*) {
  R30fWork& w = *g_work;
  DriftSet(Vec4{});
  if (FlagArrayTest(kGlobalLeaveGate)) return;
  RoomSetObjMoved(kObjPlatform);
  const Vec4 now = VehicleRoot();
  w.vehicleDelta = Vec4{now.x - w.lastVehiclePos.x, now.y - w.lastVehiclePos.y, now.z - w.lastVehiclePos.z, 1.0f};
  R30fShiftAll(w.vehicleDelta);
  // The height is scaled only after R30fShiftAll has used the plain delta. With a step of -10 in y
  // the riders move by -10, while the stored drift holds -20.1. Swapping the two lines would pull
  // the riders away from the vehicle.
  w.vehicleDelta.y *= kDriftY;
  DriftSet(w.vehicleDelta);
  w.lastVehiclePos = now;
}

// ---- The vehicle's event tasks ------------------------------------------------------------------------

void Drop(int object, int effect, const Vec4& start, int area, bool alongZ) {
  ModelObject* o = SetObjGet(object);
  EvtWait(50);
  RoomEffect(nullptr, 1, effect, 0, 0);
  if (o) {
    RoomSetObjMoved(object);
    ModelSetPos(o, &start);
    RoomSound(32, &o->position);
  }
  AreaEnable(area, 0);
  // Fall speed and turn rate grow after every step, so the first pass changes neither height nor
  // angle. Over 12 passes the object travels 2400 sideways and falls 2640 along z, or 2838
  // otherwise. The turns add up to 0.03 * 66 = 1.98, more than either limit, so from an unturned
  // start the angle ends exactly on its limit.
  float v = 0.0f, a = 0.0f;
  for (int i = 0; i < 12; ++i) {
    // The object is looked up again on each pass because the task sleeps between them. If it is
    // gone, the loop still runs its full 12 frames without moving anything.
    if ((o = SetObjGet(object))) {
      const Vec4 at{o->position.x + (alongZ ? 0.0f : 200.0f), o->position.y + v,
                    o->position.z + (alongZ ? -200.0f : 0.0f), o->position.w};
      ModelSetPos(o, &at);
      Vec4 r = o->rotation;
      if (alongZ) r.x = r.x - a < -1.5707964f ? -1.5707964f : r.x - a;
      else r.z = r.z - a < -1.657f ? -1.657f : r.z - a;
      ModelSetRot(o, &r);
    }
    v -= alongZ ? 40.0f : 43.0f;
    a += 0.03f;
    EvtWait(1);
  }
}
void Event1Drop(uint32_t) {
  Drop(kObjDrop1, 2, Vec4{-38892.9f, -31964.8f, 108930.0f, 1.0f}, 26, false);
  EvtTaskEnd();
}
void Event2Drop(uint32_t) {
  Drop(kObjDrop2, 4, Vec4{-10455.8f, -38089.5f, 76813.7f, 1.0f}, 27, true);
  EvtTaskEnd();
}
void Event3Blast(uint32_t) {
  EvtWait(50);
  PartnerSound(32);
  RoomEffect(nullptr, 1, 15, 0, 0);
  AreaEnable(28, 0);
  Shoot(Vec4{40378.0f, -3424.0f, -56312.0f, 0.0f}, kKillKind, kThrowReach);
  EvtTaskEnd();
}
// Ends at once, but keeps the fourth row of the event table in R30fBoardStep valid. All that this
// event leaves behind is its game flag.
void Event4(uint32_t) { EvtTaskEnd(); }

}  // namespace

// ---- The creature -------------------------------------------------------------------------------------

namespace {

Vec4 CreaturePart() { return RoomPartPoint(Creature(), 1); }
void CreatureSound(int n) {
  const Vec4 at = CreaturePart();
  RoomSound(n, &at);
}
void CreatureEffect(int number, uint32_t id, uint32_t group, bool tagged = false) {
  ModelObject* c = Creature();
  RoomEffect(c, 1, number, id, group, tagged ? c : nullptr);
}
void TargetsHp(int hp) {
  for (int i = 0; i < 2; ++i)
    if (EnemyBase* t = Target(i)) t->hp = static_cast<int16_t>(hp);
}
// The targets sit on the very part the blasts start from. Their hit points are 0 while the two
// shots are made and 1 again afterwards, so each call leaves the targets ready for the player's
// shots. The shots start 1000 and 3000 above the part.
void Blasts(float reach) {
  TargetsHp(0);
  const Vec4 part = CreaturePart();
  for (float up : {1000.0f, 3000.0f}) Shoot(Vec4{part.x, part.y + up, part.z, part.w}, kBlastKind, reach);
  TargetsHp(1);
}

// Both targets on the creature's part, turned to its z axis.
void TargetsPlace() {
  ModelObject* c = Creature();
  ModelPart* part = c ? RoomModelPart(c, 1) : nullptr;
  if (!part) return;
  // The heading is measured rather than read: the part's origin and a point one unit along its z
  // axis are carried into the world, and the yaw from one to the other is taken. Only that yaw is
  // used, so a pitch or roll of the creature does not tilt the targets.
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, ahead{0.0f, 0.0f, 1.0f, 1.0f};
  Vec4 o{}, a{};
  MtxApplyPoint(&part->world, &origin, &o);
  MtxApplyPoint(&part->world, &ahead, &a);
  const Vec4 at = CreaturePart(), turn{0.0f, MathYawTo(&o, &a), 0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    EnemyBase* t = Target(i);
    if (!t) continue;
    t->position = at;
    t->rotation = turn;
    // The world matrix is rebuilt by hand in a fixed order: rotation, then translation, then
    // scale. The part matrices follow last, since they must be worked out from the finished world
    // matrix of this frame and not from the previous one.
    MtxMakeRotXYZ(&t->world, &turn);
    t->world.m[12] = at.x, t->world.m[13] = at.y, t->world.m[14] = at.z, t->world.m[15] = 1.0f;
    MtxMulScale(&t->world, &t->scale);
    ModelCalcPartMatrices(t);
    ModelLinkPartMatrices(t);
  }
}

// Each attack gets a fresh pair. The old props are disabled before their references are cleared,
// since nothing here could reach them afterwards. The creature must exist: its position and
// rotation are read straight away, and R30fCreatureAttack looks it up again after its last wait
// for that reason.
void TargetsMake() {
  R30fWork& w = *g_work;
  for (int i = 0; i < 2; ++i)
    if (EnemyBase* old = Target(i)) ROOM_CALL(EmAnimPropSetDisabled, old, 1);
  ModelObject* c = Creature();
  struct Shape { float z, radius, length, second; };
  constexpr Shape kShapes[2] = {{-1600.0f, 1600.0f, 1800.0f, 3500.0f}, {-5100.0f, 1600.0f, 4000.0f, 5500.0f}};
  for (int i = 0; i < 2; ++i) {
    w.hitProps[i] = RoomUnitRef{};
    EnemyBase* t = St3CommonProp(c->position, c->rotation, ST3_PROP_REPORTS_HITS);
    if (!t) continue;
    HitShapeInitEx(t, 0.0f, 0.0f, kShapes[i].z, kShapes[i].radius, kShapes[i].length, kShapes[i].second, 0, 1);
    RoomUnitSet(&w.hitProps[i], t);
  }
}

void FinalKnockback(uint32_t) {
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  g_SystemWork->room.gameFlags |= GAME_FLAG_GAME_OVER_BIT8;
  EvtWait(80);
  ROOM_CALL(PlTakeHit, 9, 0, 0);
  EvtTaskEnd();
}

void RetreatScene(uint32_t) {
  SceEventLock(1);
  RoomCamera(18);
  EffectsEnd(kDownEffectId, kDownGroup);
  Pause(g_PartnerUnit, 1);
  Pause(Creature(), 1);
  Pause(Vehicle(), 1);
  CreatureEffect(12, kEffectId801, 0);
  // Waits for the motion WindowEnd has just put on the creature, block 36. WindowEnd therefore has
  // to call Play before it starts this task; otherwise the length read here would be that of the
  // attack motion.
  EvtWait(MotionFrames(Creature()));
  Pause(g_PartnerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  Pause(Vehicle(), 0);
  EvtTaskEnd();
}

// The no-hit timers of both riders are set before the blasts are fired, because the reach of 15500
// is far larger than that of the blasts during an attack.
void FinalBlast() {
  PlayerNoHit(128);
  if (EnemyBase* p = Partner()) EmHitSetTimer(&p->hitRecord, 0, 128);
  Blasts(kFinalReach);
}

void PlayerKilled() {
  const Vec4 at = g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  Shoot(at, kKillKind, kKillReach);
  g_SystemWork->game.playerHp = 0;
  ROOM_CALL(PlTakeHit, 7, 0, 0);
  SceEffectPortGet().EffSpawn(nullptr, -1, &at, nullptr, 0, 39, 0, 10, nullptr, nullptr);
  ROOM_CALL(SceGamePortGet().GameOverStart, 0, GAME_OVER_KIND_AUTO);
}

// The window's end: the creature defeated or the attack failed.
void WindowEnd(int p) {
  // Judges the attack by the hit points left: anything above 0 is a failure, 0 or less a defeat.
  // The caller passes in the attack's number p, which stays fixed although attackPhase moves on at
  // the end.
  R30fWork& w = *g_work;
  ModelObject* c = Creature();
  RoomEffectsEnd(kBlastGroup);
  const int* blocks = kAttackBlocks[p];
  if (w.creatureHp > 0) {
    RoomTrace("Attack %d failed", p);
    PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
    g_SystemWork->room.gameFlags |= GAME_FLAG_GAME_OVER_BIT8;
    RoomCamera(8 + p);
    RoomGlobalOn(kGlobalFailed);
    Play(c, blocks[3], 0, MOT_PLAY_ROOT_MOTION);
    const int outside[3] = {8, 10, 16};
    RoomEffect(nullptr, 1, outside[p], 0, 0);
    if (p < 2) CreatureEffect(p == 0 ? 9 : 11, 0, 0, true);
    CreatureSound(21);
  } else {
    RoomTrace("Attack %d defeated", p);
    if (p == 0) {
      Play(c, blocks[2], 0, MOT_PLAY_ROOT_MOTION);
      RoomEffect(nullptr, 1, 24, 0, 0);
    } else if (p == 1) {
      Play(c, blocks[2], 0, MOT_PLAY_ROOT_MOTION);
      RoomStart(RetreatScene);
    } else {
      Play(c, blocks[2], 0, kPlayEvent);
      CreatureEffect(20, 0, 0, true);
      FinalBlast();
      RoomStart(FinalKnockback);
    }
    CreatureSound(p == 0 ? 20 : 21);
  }
  // Counts on after a defeat and after a failure alike, so the next attack task picks the next row
  // of the motion table. R30fCreatureAttack holds the value within 0 to 2.
  ++w.attackPhase;
}

}  // namespace

// Both targets draw on the one creatureHp, so it does not matter which of them is struck. The hit
// effects appear as long as the total has not gone below 0: 30 points less 30 damage still shows
// them, 30 less 50 gives -20 and does not.
void R30fHitProp(int i) {
  R30fWork& w = *g_work;
  EnemyBase* t = Target(i);
  if (!t) return;
  const int near = static_cast<float>(t->hitRecord.value) < kNearHit ? 1 : 0;
  const int damage = EmGetDamage(t, static_cast<uint32_t>(EmAnimPropGetHitKind(t)), near);
  w.creatureHp -= damage;
  RoomTrace("Creature hit %d: %d", i, w.creatureHp);
  if (w.creatureHp >= 0) {
    EmSpawnHitEffect(t, 1, 6, 0, 0, 0);
    EmSpawnHitEffect(t, 1, 13, 0, 0, 0);
  }
}

// The rank decides first: below 9 every attack has 500 points. From 9 on the first two have 1000
// and the last one 900.
int R30fCreatureHp(int phase, int rank) {
  if (rank >= 9) return phase == 2 ? 900 : 1000;
  return 500;
}

void R30fCreatureAttack(uint32_t) {
  R30fWork& w = *g_work;
  EvtWait(1);
  ModelObject* c = Creature();
  if (!c) return EvtTaskEnd();
  RoomUnitShow(c, true);
  // The number is taken once and kept for the life of the task. WindowEnd raises attackPhase while
  // this task goes on running, so reading the field again later would give the number of the
  // following attack.
  const int p = w.attackPhase < 0 ? 0 : w.attackPhase > 2 ? 2 : w.attackPhase;
  RoomTrace("Attack %d", p);
  // Only the second attack has an entry motion in the table, so only it plays a scene before the
  // window opens. The task waits out that motion, and the creature is then looked up afresh.
  if (p == 1) {
    SceEventLock(1);
    CamClearCurrent();
    Play(c, kAttackBlocks[1][0], 0, kPlayEvent);
    Pause(c, 1);
    CreatureEffect(21, kDownEffectId, kEntryGroup);
    CreatureSound(18);
    EvtWait(MotionFrames(Creature()));
    EffectsEnd(kDownEffectId, kEntryGroup);
    SceEventUnlock(0);
  }
  if (!(c = Creature())) return EvtTaskEnd();
  Pause(c, 0);
  c->motion.speed = 1.0f;
  Play(c, kAttackBlocks[p][1], 0, kPlayEvent);
  CreatureEffect(5, 0, kBlastGroup);
  CreatureSound(22);
  if (p != 1) CreatureSound(18);
  // The window is as long as the attack motion, which is why the length is taken right after Play.
  // An attack whose motion did not load would have its window measured on whatever motion the
  // creature was still playing.
  const int n = MotionFrames(c);
  TargetsMake();
  // The points are given before finalArmed is set. R30fBoardStep takes armed with no points left
  // as a victory, so the two must not change places.
  w.creatureHp = R30fCreatureHp(p, g_SystemWork->game.rank);
  if (p == 2) w.finalArmed = 1;
  if (!FlagArrayTest(kGlobalFirstAttack)) {
    RoomGlobalOn(kGlobalFirstAttack);
    RoomGlobalOn(kGlobalAttacking);
  }
  // The window, then the task keeps placing the (newest) targets on the creature.
  bool done = false;
  // The loop has no exit: after the window the task stays alive to keep the targets in place and
  // to count down to the player's death. j counts frames since the window opened and decides when
  // it closes; k is the same count until a failure restarts it.
  for (int j = 0, k = 0;; EvtWait(1)) {
    if (w.creatureHp < 1) RoomGlobalOff(kGlobalAttacking);
    if (p != 2 && j < n) Blasts(kBlastReach);
    if (j == 90 || j == 180) CreatureSound(22);
    TargetsPlace();
    // The value before this frame's hits is kept so that the crossing to 0 is noticed once. Going
    // from 20 to -10 plays the effect and sound; on the next frame the old value is already -10
    // and the test fails.
    const int h = w.creatureHp;
    if (j < n) {
      EnemyBase* t0 = Target(0);
      EnemyBase* t1 = Target(1);
      // Target 1 is asked only when target 0 reports no hit, so at most one hit is taken per frame
      // in this loop. A shot that passes through both volumes therefore does not count double.
      if (t0 && EmAnimPropGetHit(t0) == 1) R30fHitProp(0);
      else if (t1 && EmAnimPropGetHit(t1) == 1) R30fHitProp(1);
    }
    if (h > 0 && w.creatureHp <= 0) {
      CreatureEffect(p == 2 ? 25 : 7, kDownEffectId, kDownGroup);
      CreatureSound(19);
    }
    if (j >= n && !done) {
      done = true;
      // A failure restarts the count on the closing pass, where the increment below makes it 1. It
      // reaches 30 after 29 more passes, and that is when PlayerKilled runs. After a defeat k is
      // left alone, and the failure flag stays off.
      if (w.creatureHp > 0) k = 0;
      WindowEnd(p);
    }
    ++j, ++k;
    if (FlagArrayTest(kGlobalFailed) && k == 30) PlayerKilled();  // 29 frames after the failing pass
  }
}

// ---- Boarding and the ride ----------------------------------------------------------------------------

namespace {

void PartnerBoardMotion() {
  const int block = g_SystemWork->game.costume == kCostumeVariant ? kBlockBoardPartnerCostume2 : kBlockBoardPartner;
  Play(g_PartnerUnit, block, 0, kPlayEvent | MOT_PLAY_ROOT_MOTION);
}

void FirstBoarding() {
  ModelObject* v = Vehicle();
  SceEventLock(0);
  ROOM_CALL(BgmPlay, 1, 230, BGM_RESUME, 0, 0);
  Pause(v, 1);
  ScePlayerPortGet().PlSetLeftHand(1);
  ROOM_CALL(PlShowWeapon, 1, 0);
  St3PartnerCommand(5);
  const Vec4 at = VehicleRoot();
  Vec4 turn{};
  if (ModelPart* second = RoomModelPart(v, 1)) MtxToEulerXYZ(&second->world, &turn);
  Mtx44 m{};
  // The offset is turned by the vehicle's yaw before it is added to the root. At yaw 0 the player
  // is placed 4600.4 back along z, and at other angles the same distance behind in the vehicle's
  // own direction. The climb motion carries root motion, so its start has to be right for its end
  // to be on board.
  MtxMakeRotAxis(&m, 'y', turn.y);
  Vec4 offset{};
  MtxApplyPoint(&m, &kBoardOffset, &offset);
  if (ModelObject* pl = g_PlayerUnit) {
    const Vec4 to{at.x + offset.x, at.y + offset.y, at.z + offset.z, 1.0f};
    ModelSetPos(pl, &to);
    ModelSetRot(pl, &turn);
  }
  if (ModelObject* pa = g_PartnerUnit) {
    const Vec4 to{at.x, at.y, at.z, 1.0f};
    ModelSetPos(pa, &to);
    ModelSetRot(pa, &turn);
  }
  Pause(g_PlayerUnit, 1);
  Pause(g_PartnerUnit, 1);
  Play(g_PlayerUnit, kBlockClimb, 0, kPlayEvent | MOT_PLAY_ROOT_MOTION);
  PartnerBoardMotion();
  // The wait is the length of the player's climb, so both motions have to be started before it.
  // The partner's motion is not waited for separately.
  EvtWait(MotionFrames(g_PlayerUnit));
  Pause(g_PlayerUnit, 0);
  Pause(g_PartnerUnit, 0);
  Pause(Vehicle(), 0);
  SceEventUnlock(0);
  ROOM_CALL(PlShowWeapon, 0, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
}

void SpawnEffect(int number, uint32_t& count) {
  // Shows the effect on the first two passes only: counts 0 and 1 play it, and from 2 on the call
  // merely counts. The counter lives in the work block and so outlasts the segment.
  if (count == 0 || count == 1) {
    RoomEffect(nullptr, 1, number, 0, 0);
    PartnerSound(33);
  }
  ++count;
}

}  // namespace

// One frame of the ride, called from the endless loop in Area2Board. It fires sounds and effects
// on exact segment frames, starts the four event tasks once each, hands the riders over to Carry
// at the stop and begins the last attack.
void R30fBoardStep() {
  R30fWork& w = *g_work;
  ModelObject* v = Vehicle();
  if (!v) return;
  const int s = Segment(), f = SegmentFrame();
  if ((s == 1 || s == 3 || s == 8 || s == 10) && f == 1) PartnerSound(31);
  if (s == 3 && f == 53) SpawnEffect(3, w.spawnCount3);
  if (s == 10 && f == 53) SpawnEffect(18, w.spawnCount10);
  if (w.creatureHp <= 0 && s == 11 && f == 220) PartnerSound(31);
  if (w.creatureHp <= 0 && s == 11 && f == 245) ROOM_CALL(BgmPlay, 1, 238, BGM_RESUME, 0, 0);
  if (s == 11 && f == 320) AreaTrigger(kAreaEnd);
  struct EventTask {
    uint32_t bit, flag;
    TaskEntry task;
  };
  for (const EventTask& e : {EventTask{VEHICLE_LOOPS_M0, kGlobalEvent1, Event1Drop},
                             EventTask{VEHICLE_LOOPS_M2, kGlobalEvent2, Event2Drop},
                             EventTask{VEHICLE_LOOPS_M6, kGlobalEvent3, Event3Blast},
                             EventTask{VEHICLE_LOOPS_M8, kGlobalEvent4, Event4}}) {
    if (VehicleIs(e.bit) && !FlagArrayTest(e.flag)) {
      RoomGlobalOn(e.flag);
      RoomStart(e.task);
    }
  }
  if (VehicleIs(VEHICLE_AT_STOP)) {
    ObjVehicleSetRideHook(v, 0, Carry);
    if (!w.carrying) {
      w.carrying = 1;
      // The starting point has to be stored before Carry first runs. Carry moves everybody by the
      // difference from it, and from a zero position that difference would be the vehicle's entire
      // world position.
      w.lastVehiclePos = VehicleRoot();
      RoomAreasEnable({20, 19}, 1);
    }
  } else {
    ObjVehicleSetRideHook(v, 1, nullptr);
    DriftSet(Vec4{});
  }
  if (VehicleIs(VEHICLE_LAST_LEG)) {
    if (!w.lastLeg) {
      w.lastLeg = 1;
      RoomStart(R30fCreatureAttack, 0, ROOM_TASK_GAME_PAUSE);
    }
    // The closing motion once the final attack's hit points are gone (not before they are given: the
    // zero-filled block or a beaten second attack would count as the creature beaten).
    if (w.finalArmed && w.creatureHp <= 0) ObjVehicleTakeAlternativeEnd(v);
  }
}

namespace {

void Area2Board(uint32_t) {
  if (!Vehicle()) return EvtTaskEnd();  // said once at set-up
  RoomProgressOn(kProgressBoarded);
  // On a restart at the station the player is taken as already on board, so the climb is skipped
  // and only the camera is set. The flag also feeds the argument of ObjVehicleBoard below, which
  // is 1 only when the station was reached and the lever pulled.
  if (RoomFlagIs(kFlagStation)) {
    SceEventLock(0);
    EvtWait(1);
    CamReturnToArea(64);
    SceEventUnlock(0);
  } else {
    FirstBoarding();
  }
  RoomGlobalOn(kGlobalOnBoard);
  if (ModelObject* v = Vehicle()) {
    ROOM_CALL(ObjVehicleBoard, v, RoomFlagIs(kFlagStation) && RoomFlagIs(kFlagLever) ? 1 : 0);
    ObjVehiclePartnerRideA(v);
  }
  RoomAreasEnable({24, 25, 26}, 0);
  // This task never ends, because it is what drives R30fBoardStep each frame. Anything placed
  // after the loop would not run.
  for (;; EvtWait(1)) R30fBoardStep();
}

// ---- The station ------------------------------------------------------------------------------------------

void TurnLever(int object, float from, float to) {
  ModelPart* part = RoomSetObjPart(object);
  if (ModelObject* o = SetObjGet(object)) RoomSound(30, &o->position);
  float v = 0.0f;
  for (;;) {
    if (!(part = RoomSetObjPart(object))) return;
    // The turn starts slowly and gains 0.0148 per frame; the arguments from and to settle its
    // direction, while the angle continues from the part's present rotation. Starting at 0 towards
    // 1.38, the sum after 14 passes is about 1.347, and the 15th would reach 1.554, so it is set
    // to 1.38 and the task goes on.
    part->rotation.z += to > from ? v : -v;
    if ((to > from && part->rotation.z >= to) || (to <= from && part->rotation.z <= to)) {
      part->rotation.z = to;
      return;
    }
    v += 0.008f * 1.85f;
    EvtWait(1);
  }
}

void StationScene() {
  SceEventLock(1);
  RoomCamera(16);
  RoomEffect(Vehicle(), 1, 22, kCutEffectId, kCutGroup);
  if (ModelObject* p = g_PartnerUnit) {
    RoomSound(1, &p->position);
    Pause(p, 1);
  }
  Pause(Vehicle(), 1);
  if (ModelObject* v = Vehicle()) ObjVehiclePartnerRideD(v);
  MessageOpen(3);
  RoomCameraWait();
  RoomCamera(19);
  RoomCameraWait();
  Pause(g_PartnerUnit, 0);
  Pause(Vehicle(), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
}

void BridgeDownEffects() {
  EffectsEnd(kDownEffectId, kDownGroup);
  if (ModelObject* c = Creature()) RoomUnitShow(c, false);
}

void Area12Climb(uint32_t) {
  const Vec4 at = VehicleRoot();
  Mtx44 m{};
  MtxMakeRotAxis(&m, 'y', kClimbYaw);
  Vec4 offset{};
  MtxApplyPoint(&m, &kBoardOffset, &offset);
  if (EnemyBase* pl = Player()) {
    // The player keeps his own z and takes only x and y from the vehicle. With a yaw of 1.572 the
    // offset lies almost wholly along x, so he is set beside the vehicle where he stands and does
    // not slide along it.
    const Vec4 to{at.x + offset.x, at.y + offset.y, pl->position.z + offset.z, 1.0f}, turn{0.0f, kClimbYaw, 0.0f, 0.0f};
    ModelSetPos(pl, &to);
    ModelSetRot(pl, &turn);
    pl->hitRecord.timer = 2;
    ROOM_CALL(PlSetExtRoutine, nullptr, R30fClimbRoutine);
  }
  EvtTaskEnd();
}

void Station(uint32_t) {
  RoomSetObjMoved(kObjBridge);
  // The station flag must be read here, before it is raised below: already set, it means that the
  // room was entered again from the restart point. In that case leftover enemies are removed and
  // the bridge is put where the lever says it belongs.
  if (RoomFlagIs(kFlagStation)) {
    ROOM_CALL(SceRemoveEnemies, kFamilyFirst, kFamilyLast);
    if (RoomFlagIs(kFlagLever)) {
      RoomSetObjSetY(kObjBridge, kBridgeDown);
      AreaEnable(kAreaBridge, 1);
    } else if (ModelObject* pl = g_PlayerUnit) {
      const Vec4 turn{pl->rotation.x, pl->rotation.y - 1.57f, pl->rotation.z, 0.0f};
      ModelSetRot(pl, &turn);
    }
    CamReturnToArea(0);
  }
  RoomFlagOn(kFlagStation);
  // The snapshot comes after the flag is raised so that it holds the station as reached. Taken
  // earlier, a restart would go through the first boarding again.
  RoomSnapshotSave();
  if (ModelPart* lever = RoomSetObjPart(kObjLever); lever && !RoomFlagIs(kFlagLever)) lever->rotation.z = kLeverUp;
  ObjSoundAt(28, kObjBridge);
  RoomAreasEnable({14, 16, 17, 18}, 1);
  RoomAreaSet(kAreaClimb, Area12Climb);
  bool lowered = false;
  // The loop ends as soon as the gate is started. GateStop raises that flag and then disables
  // areas 6 and 12; were this loop still running, its last branch would switch one of them back on
  // the next frame.
  for (int pass = 0; !FlagArrayTest(kGlobalGateStarted); EvtWait(1)) {
    if (++pass == 60) {
      if (RoomFlagIs(kFlagStation) && RoomFlagIs(kFlagLever)) BridgeDownEffects();
      else StationScene();
    }
    if (RoomFlagIs(kFlagLever)) {
      const float y = RoomSetObjY(kObjBridge);
      if (y > kBridgeDown) {
        // Lowers the bridge by 150 a frame and stops it exactly at the bottom: from -36100 the
        // next step would be -36250, so it is set to -36243. The following pass finds it down and
        // takes the other branch.
        RoomSetObjSetY(kObjBridge, y - kBridgeStep < kBridgeDown ? kBridgeDown : y - kBridgeStep);
      } else {
        // Sound and effects belong to the first pass that finds the bridge down. On a restart with
        // the lever pulled the bridge is down from the beginning, so they come on the first pass.
        if (!lowered) {
          lowered = true;
          RoomEffect(nullptr, 1, 14, 0, 0);
          ObjSoundAt(29, kObjBridge);
          BridgeDownEffects();
        }
        RoomSetObjSetY(kObjBridge, kBridgeDown);
        AreaEnable(kAreaBridge, 1);
      }
    }
    if (Segment() == 6 && SegmentFrame() > 550) {
      AreaEnable(6, 0), AreaEnable(kAreaClimb, 1);
    } else if (FlagArrayTest(kZoneOff)) {
      RoomGlobalOff(kGlobalOnBoard);
      AreaEnable(6, 0), AreaEnable(kAreaClimb, 1);
    } else {
      AreaEnable(6, 1), AreaEnable(kAreaClimb, 0);
    }
  }
  EvtTaskEnd();
}

void GateOpen(uint32_t) {
  EvtWait(15);
  ObjSoundAt(16, kObjGateA);
  RoomSetObjMoved(kObjGateA);
  RoomSetObjMoved(kObjGateB);
  // The two halves move apart along z by 100 a frame, 6000 each in 60 frames. The open flag is
  // raised only afterwards; GateStop turns it into the leave flag, and that one makes Carry stop
  // shifting the riders.
  for (int i = 0; i < 60; ++i) {
    for (auto [n, dz] : {std::pair{kObjGateA, 100.0f}, std::pair{kObjGateB, -100.0f}}) {
      if (ModelObject* o = SetObjGet(n)) {
        const Vec4 at{o->position.x, o->position.y, o->position.z + dz, o->position.w};
        ModelSetPos(o, &at);
      }
    }
    EvtWait(1);
  }
  RoomGlobalOn(kGlobalGateOpen);
  EffectsEnd(kCutEffectId, kCutGroup);
  EvtTaskEnd();
}

void Area10Lever(uint32_t) {
  SceEventLock(1);
  RoomCamera(17);
  EvtWait(1);
  SceMessage(0, 0, 1, 100, RoomMessageY());
  // With any other answer the area stays enabled, so the lever can be tried again. After a yes the
  // room flag is raised last, once the lever has turned and the message has been shown, and the
  // running Station task then starts to lower the bridge.
  if (SceWaitAnswer() == 1) {
    TurnLever(kObjLever, kLeverUp, 0.0f);
    EffectsEnd(kEffectId801, kLeverGroup);
    LeverEffect(0);
    ObjSoundAt(34, kObjLever);
    EvtWait(15);
    SceMessage(1, 0, 1, 100, RoomMessageY());
    RoomFlagOn(kFlagLever);
    AreaEnable(kAreaLever, 0);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The two cut-scenes and the drop ---------------------------------------------------------------

void LiftScene(uint32_t) {
  EvtWait(1);
  SceEventLock(1);
  for (ModelObject* u : {g_PlayerUnit, g_PartnerUnit, Vehicle()}) Pause(u, 0);
  RoomSetObjMoved(kObjPlatform);
  RoomCamera(6);
  RoomSound(12), RoomSound(13);
  const Vec4 top{31033.0f, -33039.0f, -24540.0f, 1.0f}, bottom{28406.0f, -40949.0f, -24540.0f, 1.0f};
  float t = 0.0f;
  bool stopped = false;
  while (!CamMoveDone()) {
    // The platform takes 80 steps of 0.0125 from top to bottom, while the loop itself lasts as
    // long as the camera move. Halfway, at 0.5, it stands at height -36994. The position is set to
    // the bottom once more after the loop, in case the camera finishes first.
    if (t < 1.0f) {
      t += 0.0125f;
      if (ModelObject* o = SetObjGet(kObjPlatform)) {
        const Vec4 at{t * bottom.x + (1 - t) * top.x, t * bottom.y + (1 - t) * top.y, t * bottom.z + (1 - t) * top.z,
                      1.0f};
        ModelSetPos(o, &at);
      }
    } else {
      t = 1.0f;
      if (!stopped) RoomSound(14), RoomSound(15);
      stopped = true;
    }
    EvtWait(1);
  }
  if (ModelObject* o = SetObjGet(kObjPlatform)) {
    const Vec4 at{bottom.x, bottom.y, bottom.z, 0.0f};
    ModelSetPos(o, &at);
  }
  RoomCamera(7);
  TurnLever(kObjLever, 0.0f, kLeverUp);
  EvtWait(3);
  ObjSoundAt(34, kObjLever);
  EffectsEnd(kEffectId801, kLeverGroup);
  LeverEffect(1);
  RoomCameraWait();
  for (ModelObject* u : {g_PlayerUnit, g_PartnerUnit, Vehicle()}) Pause(u, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AmbushScene(uint32_t) {
  for (int e : {200, 201, 205, 139, 138}) {
    // The limit in Bind may refuse some of these entries, so each enemy is checked before it is
    // told to run during the scene.
    Bind(e);
    if (EnemyBase* u = ActorGetEnemy(Handle(e))) Pause(u, 1);
  }
  EvtWait(10);
  SceEventLock(0);
  Pause(Vehicle(), 1);
  Pause(g_PartnerUnit, 1);
  RoomCamera(20);
  PartnerSound(3);
  if (ModelObject* v = Vehicle()) ObjVehiclePartnerRideC(v);
  MessageOpen(5);
  RoomCameraWait();
  RoomCamera(5);
  EvtWait(100);
  for (int e : {200, 201, 204, 205, 138, 139}) ActorSetPauseRun(Handle(e), 0);
  Pause(Vehicle(), 0);
  Pause(g_PartnerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (EnemyBase* p = Partner()) p->body.flags &= static_cast<uint16_t>(~(HIT_BODY_ON));
  EvtTaskEnd();
}

void DropToR334(uint32_t) {
  uint32_t& flags = g_SystemWork->room.gameFlags;
  flags |= GAME_FLAG_PARTNER_ONLY;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  flags |= GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_PARTNER_HELD;
  ROOM_CALL(SceEffectPortGet().FadeSet, kFadeSlot, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 60, 0u);
  PlayerNoHit(30);
  // The player's no-hit timer is renewed on every frame of the fade, which keeps it from running
  // out however long the fade takes. The room change follows only when the slot has stopped
  // running.
  while (SceEffectPortGet().FadeSlotFlags(kFadeSlot) & FADE_RUNNING) {
    EvtWait(1);
    PlayerNoHit(30);
  }
  flags &= ~(GAME_FLAG_PARTNER_ONLY | GAME_FLAG_INPUT_LOCKED | GAME_FLAG_FREEZE_PLAYER | GAME_FLAG_PARTNER_HELD);
  SceEventLock(1);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  const Vec4 at{22780.0f, -40523.0f, -25364.0f, 0.0f}, turn{0.0f, 1.56f, 0.0f, 0.0f};
  ROOM_CALL(SceJumpRoom, kDropRoom, &at, &turn, 0, kDropFade);
  EvtTaskEnd();
}

void Area15Wave(uint32_t) {
  // Once the lever is pulled the wave is not bound and its flag stays off, so stationCount does
  // not advance through this path. At rank 5 or 6 entry 147 comes but 146 does not; from 7 on both
  // are asked for.
  if (!RoomFlagIs(kFlagLever)) {
    const int rank = g_SystemWork->game.rank;
    if (rank > 6) Bind(146);
    if (rank > 4) Bind(147);
    EvtWait(1);
    Bind(148), Bind(150);
    EvtWait(1);
    Bind(151), Bind(157);
    EvtWait(1);
    Bind(170);
    if (g_PlayerUnit) ActorCallOp16(Handle(170), &g_PlayerUnit->position, 6);
    RoomGlobalOn(kGlobalWave);
  }
  EvtTaskEnd();
}

}  // namespace

// Called frame by frame once Area12Climb has installed it, with the third routine byte as its
// step. The first call sets up and already counts as frame 1. The climb ends with its motion or on
// the 60th call, so the player gets control back even if the motion could not be played.
void R30fClimbRoutine(EnemyBase* pl) {
  uint8_t& step = pl->routine[2];
  if (step == 0) {
    EmHitSetTimer(&pl->hitRecord, 0, 128);
    pl->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    HitBodySetMode(&pl->body, 2);
    Play(pl, kBlockClimb, 0, kPlayEvent | MOT_PLAY_ROOT_MOTION);
    step = 1;
    g_work->climbFrames = 0;
  }
  ++g_work->climbFrames;
  ModelMotUpdate(pl);
  if (RoomMotionEnded(pl) || g_work->climbFrames >= 60) {
    // The long timer is cleared first and a short one of 30 frames set after the routine is
    // removed. In the opposite order the clearing would wipe out the short cover as well.
    EmHitClear(&pl->hitRecord);
    pl->body.flags |= HIT_BODY_BACKGROUND;
    HitBodySetMode(&pl->body, 0);
    ROOM_CALL(PlClearExtRoutine);
    EmHitSetTimer(&pl->hitRecord, 0, 30);
    RoomGlobalOn(kGlobalOnBoard);
  }
}

// ---- The schedule ---------------------------------------------------------------------------------------

namespace {

void Roam() {
  for (ActorHandle& h : g_work->enemies) {
    if (ActorIsActive(&h) && ActorGetPlayerDistSq(&h) > kRoamFar) {
      // The goal is the partner if there is one, otherwise the player, and while the first attack
      // lasts a fixed point. The random spread is drawn separately for each enemy so that they do
      // not all head for the same spot.
      Vec4 to = g_PartnerUnit ? g_PartnerUnit->position : g_PlayerUnit ? g_PlayerUnit->position : Vec4{};
      if (FlagArrayTest(kGlobalAttacking)) to = kRoamAttack;
      to.x += MathRandSF() * kRoamSpread;
      to.z += MathRandSF() * kRoamSpread;
      ActorCallOp16(&h, &to, 12);
    }
    if (ActorIsLive(&h) && ActorIsSpent(&h)) ActorRelease(&h);
  }
}

void Segment2(int f) {
  // The cases match exact frame numbers and have no latch, so each relies on the counter showing
  // its value for a single frame. A frame that was passed over is not made up later.
  switch (f) {
    case 480: ROOM_CALL(BgmPlay, 1, 233, BGM_RESUME, 0, 0); break;
    case 510: RoomStart(AmbushScene); break;
    case 620: Bind(202), Bind(203); break;
    case 720: Bind(140); break;
    case 880: ReleaseDone(); break;
    case 900: Bind(126), Bind(142); break;
    default: break;
  }
}

void Segment4(int f) {
  switch (f) {
    case 1: Bind(179), Bind(180); break;
    case 99: Bind(131), Bind(132); break;
    case 110: Bind(134), Bind(183); break;
    case 239: BindAlways(141), Status(141); break;
    case 248:
      // One enemy more than usual is allowed here: entry 135 is bound with 6 counted and refused
      // with 7. BindAlways is needed because Bind would apply the lower limit again.
      if (SceCountEnemies(kFamilyFirst, kFamilyLast) < kLiveLimit + 1) BindAlways(135), Status(135);
      Scenery4(false, true, true, false);
      break;
    case 510: Bind(176), Bind(177); break;
    case 560: Bind(197), Bind(184); break;
    case 830: R30fReleaseInArea(3), ReleaseDone(); break;
    case 1080: for (int e : {193, 194, 195, 196}) Bind(e); break;
    case 1150: Bind(127), Status(127); break;
    case 1200:
      Bind(128), Status(128), Bind(182), Bind(178);
      Scenery4(false, true, true, false);
      break;
    case 1800: MeshDelete(0); break;
    case 1830: RoomStart(LiftScene); break;
    default: break;
  }
}

void Station5() {
  R30fWork& w = *g_work;
  // The count of 0 marks the first frame at the station, when old enemies are cleared and the
  // Station task is started. Setting it to 1 prevents a second start and is also the base from
  // which the wave's frames are counted.
  if (w.stationCount == 0) {
    R30fReleaseInArea(4), ReleaseDone();
    RoomStart(Station);
    w.stationCount = 1;
  }
  if (FlagArrayTest(kGlobalWave)) ++w.stationCount;
  // Stepping off counts as a drop only with the lever pulled. The timer keeps this from starting
  // again while it runs, and the drop flag does so after it has run out.
  if (RoomFlagIs(kFlagLever) && FlagArrayTest(kZoneOff) && !FlagArrayTest(kGlobalDrop) && w.dropTimer == 0) {
    w.dropTimer = kDropFrames;
    PlayerNoHit(30);
    R30fReleaseInArea(21);
    RoomAreasEnable({8, 9}, 0);
  }
  for (int e : {w.stationCount == kStationFirst ? 149 : 0, w.stationCount == kStationSecond ? 156 : 0}) {
    if (!e) continue;
    Bind(e), Status(e);
    ActorEngage(Handle(e));
    if (ActorIsActive(Handle(e))) ActorSetStatus(Handle(e), kStatusHeldOrder);
  }
  if (w.dropTimer != 0) {
    PlayerNoHit(30);
    // The timer is lowered in the same pass that set it, from 30 to 29, so it reaches 0 on the
    // frame 29 after the step off. Then the vehicle is switched off and the fade task started,
    // once.
    if (--w.dropTimer == 0) {
      if (ModelObject* v = Vehicle()) {
        Pause(v, 1);
        v->flags &= ~UNIT_ACTIVE;
      }
      if (!FlagArrayTest(kGlobalDrop)) {
        RoomGlobalOn(kGlobalDrop);
        RoomStart(DropToR334);
      }
      RoomGlobalOn(kGlobalDropped);
      Scenery4(false, false, true, true);
      MeshMake(2, 7);
      R30fReleaseInArea(21);
    }
  }
}

void GateStop() {
  if (!FlagArrayTest(kGlobalGateSounds)) {
    RoomGlobalOn(kGlobalGateSounds);
    RoomSound(14), RoomSound(15);
  }
  EnemyBase* pl = Player();
  // The gate waits until the player is on board, idle and above the height limit, so it cannot
  // start in the middle of a climb. The flag is raised before the areas are disabled, which lets
  // the Station loop end instead of enabling them again.
  if (FlagArrayTest(kGlobalOnBoard) && !FlagArrayTest(kGlobalGateStarted) && pl && PlIsIdleState(pl) &&
      pl->position.y > -8800.0f) {
    RoomGlobalOn(kGlobalGateStarted);
    RoomStart(GateOpen);
    RoomAreasEnable({6, 12, 16, 17, 18}, 0);
  }
  if (FlagArrayTest(kGlobalGateOpen)) RoomGlobalOn(kGlobalLeaveGate);
}

void Segments7To9(int s, int f) {
  const int rank = g_SystemWork->game.rank;
  if (s == 7) {
    switch (f) {
      case 1:
        MeshDelete(1), MeshMake(3, 6);
        for (int e : {129, 130, 160, 162}) Bind(e);
        R30fReleaseInArea(5), ReleaseDone();
        break;
      case 150: Scenery4(false, false, false, true), RoomAreasEnable({14, 20, 19}, 0); break;
      case 320: Status(130); break;
      case 450: Status(129); break;
      case 600: Bind(136); break;
      case 620: Bind(137), Bind(143); break;
      case 660:
        Bind(159);
        if (rank > 5) Bind(152);
        break;
      default: break;
    }
  } else if (s == 8 && f == 1) {
    Status(160), Status(162);
  } else if (s == 9) {
    switch (f) {
      // The rank limits here have to match those of the Status calls further down, which address
      // the same entries. At rank 7 entries 164, 172 and 171 are asked for but not 163, and frame
      // 80 accordingly leaves 163 alone.
      case 1:
        if (rank > 8) Bind(163);
        Bind(164);
        if (rank > 6) Bind(172);
        if (rank > 4) Bind(171);
        break;
      case 80: if (rank > 8) Status(163); break;
      case 110: if (rank > 6) Status(172); break;
      case 170: Status(164); break;
      case 200: Scenery4(false, false, false, false); break;
      case 210: if (rank > 4) Status(171); break;
      case 500: if (rank > 2) Bind(174); break;
      default: break;
    }
  }
}

}  // namespace

void R30fInit() {
  EnemyBase* em58 = nullptr;
  if (EtcGetEm58(kEm58Instance, &em58) && em58) g_EnemyPool.Release(em58);
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R30fWork& w = *g_work;
  ROOM_CALL(ReadModuleGet, kModuleType31, nullptr, 0);
  if (ModelObject* platform = SetObjGet(kObjPlatform)) AreaAttach(kAreaPlatform, platform, 0);
  R30fScenery(1);
  RoomAreasEnable({6, 12, 13, 14, 16, 20, 19, 17, 18}, 0);
  RoomAreaSet(kAreaWave, Area15Wave);
  int section = 0;
  if (RoomFlagIs(kFlagStation)) {
    Scenery4(false, true, true, false);
    // A restart at the station comes after the first two attacks, so the count is set to the third
    // row. The boarding task is started directly, as the player does not walk into the area this
    // time.
    w.attackPhase = 2;
    RoomStart(Area2Board, 0, ROOM_TASK_PLAIN);
    LeverEffect(RoomFlagIs(kFlagLever) ? 0 : 1);
    RoomAreasEnable({24, 25}, 0);
    section = 2;
  } else {
    LeverEffect(0);
  }
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockTexture, &tl);
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f}, none{};
  ObjVehicle* v = model && texture ? ROOM_CALL(ObjCreateVehicle, PlacementData{model, ml, texture, tl}, &origin,
                                               &none, section, kBlockMeshes)
                                   : nullptr;
  // Without a vehicle the room still finishes its set-up, and Segment then answers 0 everywhere.
  // The vehicle's reference is stored before its motions are set, and a camera record is supplied
  // from the work block only if it has none of its own.
  if (v) {
    RoomUnitSet(&w.vehicle, v);
    ObjBlock motions[VEHICLE_MOTIONS];
    for (int i = 0; i < VEHICLE_MOTIONS; ++i) {
      uint32_t length = 0;
      const uint8_t* data = RoomDataBlock(kMotionBlocks[i], &length);
      motions[i] = ObjBlock{data, data ? length : 0};
    }
    ObjVehicleSetMotions(v, motions);
    Pause(v, 0);
    if (!v->motion.camera) v->motion.camera = &w.vehicleCamera;
  } else {
    RoomFault("%s: no vehicle (segment 0, nothing scheduled, boarding idle)", kFile);
  }
  RoomEffect(v, 1, 17, kEffectId801, 0);
  RoomAreaSet(kAreaBoard, Area2Board);
  RoomAreaSet(kAreaLever, Area10Lever);
  // Without its blocks, one line names the file; a set object refused is the helper's one line.
  uint32_t unused = 0;
  const bool blocks = RoomDataBlock(kBlockCreatureModel, &unused) && RoomDataBlock(kBlockCreatureTexture, &unused);
  ModelObject* c = blocks ? RoomSetObjFromBlocks(kBlockCreatureModel, kBlockCreatureTexture, origin, none,
                                                 kCreatureDrawing)
                          : nullptr;
  if (c) {
    RoomUnitSet(&w.creature, c);
    c->volume.flags = kCreatureVolume;
    if (!c->motion.camera) c->motion.camera = &w.creatureCamera;
  } else if (!blocks) {
    RoomFault("%s: no creature (no attack)", kFile);
  }
  // Slot 0 gets its mesh here and slot 1 through scenery stage 1 above. Slot 0 is emptied at frame
  // 1800 of segment 4 and slot 1 at the start of segment 7.
  MeshMake(0, 4);
}

void R30fFrame() {
  R30fWork* w = g_work;
  if (!w) return;
  if (!Vehicle()) return;  // segment 0: nothing scheduled
  const int s = Segment(), f = SegmentFrame();
  if (VehicleIs(VEHICLE_ALT_END_DONE)) AreaTrigger(kAreaEnd);
  // Steering the enemies anew every 30 frames is enough, and segment 5 is left out because its
  // enemies get their orders from Station5 and Area15Wave.
  if (s != 5 && f % 30 == 0) Roam();
  if (f == 1) ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  if (s == 2) Segment2(f);
  if (s == 4) Segment4(f);
  if (s == 5) Station5();
  if (VehicleIs(VEHICLE_STOP_DONE)) GateStop();
  if (s >= 7 && s <= 9) Segments7To9(s, f);
  // These two starts use a lower bound with a latch instead of one exact frame, so an attack
  // cannot be missed. The third attack is not started here but in R30fBoardStep, on the last leg.
  if (s == 4 && f > 768 && !FlagArrayTest(kGlobalAttack1)) {
    RoomGlobalOn(kGlobalAttack1);
    RoomStart(R30fCreatureAttack);
  }
  if (s == 4 && f > 1458 && !FlagArrayTest(kGlobalAttack2)) {
    RoomGlobalOn(kGlobalAttack2);
    RoomStart(R30fCreatureAttack);
  }
}

R30fWork* R30fWorkGet() { return g_work; }

MotionData* R30fMotionSlot(R30fWork* work, int block) {
  // Each block that Play is given must be listed here, or it gets no slot and is not played. The
  // position in the list is only the slot number and has no other use.
  constexpr int kBlocks[R30F_MOTIONS] = {kBlockClimb, kBlockBoardPartner, kBlockBoardPartnerCostume2, 19, 20, 28,
                                         32, 33, 34, 35, 36, 37, 38};
  for (int i = 0; i < R30F_MOTIONS; ++i)
    if (kBlocks[i] == block) return &work->motions[i];
  return nullptr;
}
