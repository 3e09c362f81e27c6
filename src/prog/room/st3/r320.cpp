// Room 0x320: a defence. Enemies arrive in waves from the director's blocks A to E and man the guns;
// the ally, given orders at intervals that grow with the phase and the rank, blows up the fortified
// points one after another (blasts 1 to 7), each removing its walls and opening the way on. Gates
// swing and slide open on their areas; the final assault mans the last three guns.
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/props/obj_mounted_gun.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

// Runs a long defence as event tasks started by areas, with R320Frame polling alongside them.
// R320Init rebuilds walls, guns, gates and area callbacks from the room flags, so progress has to
// be in those flags to hold on a new entry. Area tasks raise a flag and spawn into numbered slots
// of g_work; the frame blocks A to E then refill those slots while the flags allow. AllyBlock
// times the orders, an order task starts its blast task, and the blast waits for a global signal
// before it changes flag, walls and scenery. The blast's flag then closes its own order check.
void R320SquadAArea(uint32_t);

namespace {

// Room flags (bit numbers, most significant first).
enum : uint32_t {
  // R320Init reads these bits to decide which areas still get a task and which walls, guns and
  // views are already gone. A step that changes the room for good needs its bit raised and a
  // matching branch in the set-up code.
  kFlagOpening = 0, kFlagBlast1 = 1, kFlagBlast2 = 2, kFlagBlast3 = 3, kFlagBlast4 = 4, kFlagBlast5 = 5,
  kFlagBlast6 = 6, kFlagBlast7 = 7, kFlagGunA = 8, kFlagSquadA = 9, kFlagSquadB = 10, kFlagGunB = 11,
  kFlagSquadC = 12, kFlagReinforce = 13, kFlagFinal = 14, kFlagGate46 = 15, kFlagGate47 = 16, kFlagGate48 = 17,
  kFlagCheckpoint = 18, kFlagPhase1 = 19, kFlagPhase2 = 20, kFlagPhase4 = 21, kFlagSlide54 = 22,
  kFlagMusic = 23, kFlagCall = 24,
};
// kGlobalBlast5 to kGlobalBlast7 go up as soon as a late blast's task starts, before its signal,
// while kFlagBlast5 to kFlagBlast7 go up after it. Between the two, the blast is ordered but has
// not happened yet.
enum : uint32_t { kGlobalBlastSignal = 0, kGlobalOrder2 = 1, kGlobalSceneSkipped = 2, kGlobalBlast5 = 3,
                  kGlobalBlast6 = 4, kGlobalBlast7 = 5, kGlobalGate43Down = 35, kGlobalGate43Up = 36 };
enum : uint32_t { kStatusCamera = 70, kProgressAllyGone = 64, kProgressMusic = 67, kSysFlagCheckpoint = 12 };
// Flag 42 of the two room-load system flag words (the second word, cleared at every room load).
enum : uint32_t { kSysFlag3Room = 42, kSysFlag3Words = 2 };
enum : uint32_t { kLock43 = 108, kLock42 = 109, kLock54 = 110 };
// kSlots bounds every loop over the slots and must stay above the highest slot number used, which
// is 56 in AreaReinforce.
enum : int { kSlots = 57, kAllyEntry = 100, kEnemyFirst = 16, kEnemyLast = 32, kMostActive = 8, kPhaseTop = 7,
             kOrderCooldown = 150, kFrameWrap = 3600, kPickFrames = 300, kPickPeriod = 140, kAimRank = 7,
             kStartRank = 8, kMoveArg = 12, kMoveArgNear = 6 };
enum : int { kBlockMeshes = 1, kBlockGunWall = 14, kBlockBarA = 28, kBlockBarB = 29, kBlockGunModel = 30,
             kBlockGunTexture = 31, kBlockPlayerMotion = 36, kBlockPropModel = 37, kBlockPropTexture = 38,
             kBlockPropMotion = 39 };
enum : int { kGunA, kGunB, kGunC, kGunD, kGunE, kGunX, kGuns };
// The player's motion of the action: root motion, held at its end.
constexpr uint32_t kPlayerMotionFlags = 0x201;
constexpr float kDegree = 0.0174533f, kSwingGrowth = 0.008f * 1.85f, kCullDistSq = 3000.0f;

constexpr Vec4 P(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }
constexpr Vec4 kP0 = P(59454, 10647, 27863), kP1 = P(71899, 9544, 27199), kP2 = P(71899, 13144, 27199),
               kP3 = P(59496, 14097, 15085), kP4 = P(60655, 10967, 19014), kP5 = P(76652, 16337, 6189),
               kP6 = P(82147, 16337, 3039), kP7 = P(62429, 11831, 15698), kP8 = P(61720, 11831, 14882),
               kP9 = P(60862, 11831, 13790), kP10 = P(62122, 8854, 16711), kP12 = P(68045, 12555, 25822),
               kP14 = P(76237, 15449, 7774), kP15 = P(67666, 4075, 13656), kP16 = P(62028, 11742, 45553),
               kP17 = P(70823, 7211, 20806), kP18 = P(72320, 9341, 7829), kP19 = P(69697, 16455, -16264),
               kP20 = P(59595, 7605, 4854), kP21 = P(43066, 18369, 7002), kP22 = P(24723, 14524, -3580),
               kP23 = P(50687, 6750, -7091), kP24 = P(53767, 8594, 33514), kP25 = P(61582, 8857, 26520),
               kP26 = P(55600, 6852, -3181), kPA = P(53523, 12868, 7344), kPB = P(66957, 4036, 12561);

// The order interval by phase, and its scale by rank (a rank above 10 unscaled).
constexpr int kInterval[8] = {360, 1050, 1350, 1800, 2400, 2700, 3150, 3150};
// In tenths, so that the truncated product is exact (1050 x 0.7 is 735, not a float's 734).
constexpr int kRankTenths[11] = {4, 4, 4, 5, 6, 7, 10, 17, 28, 45, 55};
// Gunners' slots: never the ally's target, never culled.
constexpr int kGunnerSlots[] = {0, 18, 26, 27, 32, 37};

// The pair of enemy and index names the pointer in R320Work that holds the wall, and enemy also
// picks the hit system it is made in. The entry is the mesh inside the block, so it is not a key.
struct Wall {
  bool enemy;
  int index, entry;
  Vec4 at;
  float yaw;
};
// Main walls 1, 2 and 3 share mesh entry 3, and enemy walls 1, 2 and 3 share entry 4, told apart
// by place and yaw. The indices must fill 0 to 3 and 0 to 6 without repeats, since a repeat would
// overwrite the pointer to an earlier wall.
constexpr Wall kWalls[] = {
    {false, 0, 1, P(0, 0, 0), 0.0f},          {false, 1, 3, P(70135, 12213, 27432), 4.32283f},
    {false, 2, 3, P(43415, 9404, -14004), -0.217468f}, {false, 3, 3, P(33202, 10325, 1747), 2.21744f},
    {true, 0, 2, P(0, 0, 0), 0.0f},           {true, 4, 5, P(0, 0, 0), 0.0f},
    {true, 5, 6, P(0, 0, 0), 0.0f},           {true, 6, 7, P(0, 0, 0), 0.0f},
    {true, 1, 4, P(43072, 8728, -12694), -3.31822f}, {true, 2, 4, P(27594, 12609, -13892), 4.1668f},
    {true, 3, 4, P(34259, 9660, 820), -0.884009f},
};

// State shared by the tasks and the frame code. A task that waits can find a slot or gun changed
// when it resumes, so units are looked up again through the handles instead of being kept across
// waits.
struct R320Work {
  ActorHandle ally;
  ActorHandle slot[kSlots];
  RoomUnitRef gun[kGuns];
  // Each revive counter limits one frame block. gunBurst counts down through zero: zero and above
  // means firing, below zero means resting, as BlockE shows.
  int32_t reviveA, reviveB, reviveC, reviveD, reviveBPause, gunBurst, orderCooldown;
  // One timer serves all five order checks. It goes back to zero only when an order starts, so a
  // condition that lapses keeps the count it has gained.
  uint32_t orderTimer;
  HitObject* wallHits[4];
  HitObject* wallHitsEnemy[7];
  RoomUnitRef prop;
  MotionData propMotion, playerMotion;
  int32_t activeCount;
  uint32_t frameCounter;
  // -1 means no target yet; zero cannot serve for that because slot 0 is a real slot.
  int32_t targetSlot;
};
R320Work* g_work = nullptr;

ActorHandle* S(int n) { return &g_work->slot[n]; }
// Gives null when the gun was not made or its reference no longer resolves, which is why each
// caller tests the result.
ModelObject* Gun(int g) { return RoomUnit<ModelObject>(g_work->gun[g]); }
// Weaker than ActorIsActive: a fallen gunner can still be live while no longer active, and BlockE
// looks for exactly that pair of answers.
bool Live(const ActorHandle* h) { return ActorGetEnemy(h) != nullptr; }
bool Global(uint32_t n) { return FlagArrayTest(n) != 0; }
bool IsGunnerSlot(int n) {
  for (int g : kGunnerSlots)
    if (g == n) return true;
  return false;
}
// Counts by the enemy range 16 to 32 and not by the slots, so the total can differ from the number
// of active slots.
int CountActive() { return SceCountEnemies(kEnemyFirst, kEnemyLast); }

// ---- Phase and interval ---------------------------------------------------------------------------------

int PhaseGet() {
  // The phase is a three-bit number kept in room flags. Phase 5, for example, is kFlagPhase1 and
  // kFlagPhase4 on with kFlagPhase2 off.
  return (RoomFlagIs(kFlagPhase1) ? 1 : 0) | (RoomFlagIs(kFlagPhase2) ? 2 : 0) | (RoomFlagIs(kFlagPhase4) ? 4 : 0);
}
// Writes each bit both on and off, so a move from 3 to 4 clears the two lower flags as well as
// setting the upper one.
void PhaseSet(int n) {
  const uint32_t bits[3] = {kFlagPhase1, kFlagPhase2, kFlagPhase4};
  for (int b = 0; b < 3; ++b) (n >> b & 1) ? RoomFlagOn(bits[b]) : RoomFlagOff(bits[b]);
}
// Stops at 7, the largest value three bits hold; one step more would set all three flags to zero
// and bring back the shortest interval.
void PhaseAdvance() {
  if (const int p = PhaseGet(); p < kPhaseTop) PhaseSet(p + 1);
}

// ---- Collision, guns, barricades ----------------------------------------------------------------------

HitObject*& WallSlot(bool enemy, int index) { return enemy ? g_work->wallHitsEnemy[index] : g_work->wallHits[index]; }
// Can be called again for the same wall, because the pointer is nulled after the delete and a null
// is passed over. The hit system must be the one WallsMake used, so both choose it by the same
// enemy value.
void WallRemove(bool enemy, int index) {
  HitObject*& w = WallSlot(enemy, index);
  if (w) ROOM_CALL(HitObjDelete, enemy ? &HitSysEat : &HitSysSat, w);
  w = nullptr;
}
void WallsMake() {
  uint32_t length = 0;
  const uint8_t* meshes = RoomDataBlock(kBlockMeshes, &length);
  if (!meshes) return RoomFault("st3/r320.dat: no block %d", kBlockMeshes);
  for (const Wall& w : kWalls) {
    const Vec4 turn{0.0f, w.yaw, 0.0f, 0.0f};
    HitObject* made =
        HitObjCreate(w.enemy ? &HitSysEat : &HitSysSat, meshes, length, &w.at, &turn, static_cast<uint32_t>(w.entry));
    if (!made) RoomFault("st3/r320.dat: block %d entry %d refused", kBlockMeshes, w.entry);
    // A refused wall is stored as null, which WallRemove accepts later.
    WallSlot(w.enemy, w.index) = made;
  }
}

ModelObject* GunMake(int g, const Vec4& at, float yaw, float arc) {
  uint32_t ml = 0, tl = 0, wl = 0;
  uint8_t* model = RoomDataBlock(kBlockGunModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockGunTexture, &tl);
  const uint8_t* wall = RoomDataBlock(kBlockGunWall, &wl);
  // Model and texture are required, but the gun's wall is optional and simply left out when its
  // block is absent.
  if (!model || !texture) {
    RoomFault("st3/r320.dat: no blocks %d and %d", kBlockGunModel, kBlockGunTexture);
    return nullptr;
  }
  const PlacementData data{model, ml, texture, tl};
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  RoomTrace("ObjCreateCollider %d", g);
  ModelObject* gun = ObjCreateMountedGun(data, &at, &turn);
  if (!gun) return nullptr;
  // A gun starts unbreakable and stays so until Mount puts a gunner on it.
  ObjGunSetUnbreakable(gun, 1);
  // An arc of zero keeps the gun's own default. Gun C passes 1.5708, a quarter turn in radians,
  // while gun E passes zero.
  if (arc > 0.0f) ObjGunSetArc(gun, arc);
  if (wall) ObjGunAddWall(gun, wall, wl, 1);
  gun->SetPauseRun(1);
  RoomUnitSet(&g_work->gun[g], gun);
  return gun;
}
void GunShutDown(int g) {
  if (ModelObject* gun = Gun(g)) {
    RoomTrace("ObjColliderShutDown %d", g);
    ObjGunDestroy(gun);
  }
}
void GunFire(int g, bool on) {
  if (ModelObject* gun = Gun(g)) on ? ObjGunRequestFire(gun) : ObjGunClearSpare(gun);
}
void GunsUpdateBit(bool on) {
  for (int g : {kGunC, kGunD, kGunE})
    if (ModelObject* gun = Gun(g)) on ? (gun->flags |= UNIT_ACTIVE) : (gun->flags &= ~UNIT_ACTIVE);
}
// The gunner of slot s on gun g: the gun follows its gunner and may be blasted.
void Mount(int s, int g) {
  // Needs both sides to exist, so a caller spawns the gunner and makes the gun first; if either is
  // absent nothing happens and the gun stays unbreakable.
  EnemyBase* unit = ActorGetEnemy(S(s));
  ModelObject* gun = Gun(g);
  if (!unit || !gun) return;
  RoomTrace("MountObject %d %d", s, g);
  ObjGunSetGunner(gun, unit);
  ObjGunSetUnbreakable(gun, 0);
}
void MakeGuns() {
  // Gun C stands for the whole set: AreaReinforce makes the guns and AreaFinal calls again without
  // doubling them. This holds because blast 5, which would leave C out, is ordered only after
  // kFlagFinal is raised.
  if (Gun(kGunC)) return;
  if (!RoomFlagIs(kFlagBlast5)) GunMake(kGunC, P(42195, 9557, -10542), 0.21f, 1.5708f);
  if (!RoomFlagIs(kFlagBlast6)) GunMake(kGunD, P(36452, 10493, 70), 1.72f, 1.5708f);
  if (!RoomFlagIs(kFlagBlast7)) GunMake(kGunE, P(30977, 6697, -10530), 1.15f, 0.0f);
}
void ShowBarricades() {
  // Barricades 22, 23 and 24 belong to blasts 5, 6 and 7 and must not come back once blown, so
  // this can be called at any stage. Objects 18, 50 and 51 have no such condition.
  if (!RoomFlagIs(kFlagBlast5)) RoomSetObjShow(22, true);
  if (!RoomFlagIs(kFlagBlast6)) RoomSetObjShow(23, true);
  if (!RoomFlagIs(kFlagBlast7)) RoomSetObjShow(24, true);
  RoomSetObjsShow({18, 50, 51}, true);
}
void HideBarricades() { RoomSetObjsShow({22, 23, 24, 18, 50, 51}, false); }

// ---- Spawns ------------------------------------------------------------------------------------------

bool EntryCreated(int n) {
  // A number outside the table counts as not created, so Respawn refuses it as a predecessor.
  const uint8_t* e = n >= 0 && n < static_cast<int>(EM_SET_ENTRIES) ? g_SystemWork->game.enemySet[n] : nullptr;
  return e && (e[EM_SET_ENTRY_STATE] & EM_SET_STATE_CREATED);
}
void EntryFresh(int n) {
  if (n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return;
  // Both marks have to go before an entry is used again: the created bit in the set table and the
  // kill bit kept for the entry. EmSetKillBitClear takes care of the second.
  g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_CREATED);
  EmSetKillBitClear(n, -1);
}
// Does not look at how many enemies are active; callers that care test CountActive first. The
// slot's previous content is not examined either, so the slot numbers must be chosen with the
// other spawns in mind.
void Spawn(int entry, int s) {
  EntryFresh(entry);
  RoomTrace("Spawn %d %d", entry, s);
  ActorBindEnemy(S(s), entry, -1, 1, 1, 1);
  if (ActorIsActive(S(s))) ActorCallOp12(S(s));
}
// Works in two ways. With equal slots it revives the enemy where it is, if ActorCallOp18 gives a
// nonzero value. With different slots it brings in entryB as the successor, once slotA is no
// longer active and while entryB has not been created. Both need entryA to have been created, so a
// chain cannot start before its first member.
bool Respawn(int entryA, int slotA, int entryB, int slotB) {
  // The test is greater than 8, so with 8 active one more may still come and the total reaches 9;
  // with 9 active everything is refused.
  if (CountActive() > kMostActive || !EntryCreated(entryA)) return false;
  if (slotA == slotB) {
    const int v = Live(S(slotA)) ? ActorCallOp18(S(slotA)) : 0;
    if (!v) return false;
    ActorChainCall(v, S(slotA));
    ActorCallOp12(S(slotA));
    RoomTrace("Revive %d %d", entryA, slotA);
    return true;
  }
  // The created bit makes a succession a single event: once entryB carries it, later calls with
  // the same pair fall out here.
  if (EntryCreated(entryB) || ActorIsActive(S(slotA))) return false;
  EntryFresh(entryB);
  ActorBindEnemy(S(slotB), entryB, 7, 0, 1, 1);
  ActorCallOp12(S(slotB));
  RoomTrace("Respawn %d %d", entryB, slotB);
  return true;
}
void Send(int s, const Vec4& at, int arg) { ActorCallOp16(S(s), &at, static_cast<uint32_t>(arg)); }
void SendToPlayer(int s, int arg) {
  if (g_PlayerUnit) Send(s, g_PlayerUnit->position, arg);
}
// The order goes to slot t, the one that was filled, and only after a success, so a refused
// respawn leaves earlier orders alone.
bool RespawnSend(int a, int s, int b, int t, const Vec4& at, int arg) {
  if (!Respawn(a, s, b, t)) return false;
  Send(t, at, arg);
  return true;
}
// Returns true even when there is no player to send the enemy to, because the respawn itself has
// happened and the caller must count it.
bool RespawnToPlayer(int a, int s, int b, int t, int arg) {
  if (!Respawn(a, s, b, t)) return false;
  SendToPlayer(t, arg);
  return true;
}
// The live test runs before the predicate, so a predicate may use the slot's unit without checking
// it.
void ReleaseLive(bool (*which)(int)) {
  for (int n = 0; n < kSlots; ++n)
    if (Live(S(n)) && which(n)) ActorRelease(S(n));
}

// The active slot farthest from the player (squared distance above `floor`), gunners left out; -1 none.
int Farthest(float floor) {
  int best = -1;
  for (int n = 0; n < kSlots; ++n) {
    if (IsGunnerSlot(n) || !ActorIsActive(S(n))) continue;
    const float d = ActorGetPlayerDistSq(S(n));
    // The parameter doubles as the running maximum. With distances 4000, 9000 and 9000 above a
    // floor of 3000, the first 9000 wins, as an equal value does not replace it.
    if (d > floor) floor = d, best = n;
  }
  return best;
}
void CullFar(int keep) {
  g_work->activeCount = CountActive();
  // Counts down from one reading instead of counting again after each release. With 7 active and
  // keep 3 it makes at most 4 releases, and it stops early when no slot but the gunners' lies
  // beyond the cull distance, so more than keep may remain.
  for (int active = g_work->activeCount; active > keep; --active) {
    const int n = Farthest(kCullDistSq);
    if (n < 0) break;
    RoomTrace("Cull %d", n);
    ActorRelease(S(n));
  }
}

// ---- The ally's operations -------------------------------------------------------------------------

bool AllyReady() { return ActorTestOp(&g_work->ally) != 0; }
bool AllyOrderDone() { return ActorCallOp14(&g_work->ally) != 0; }
void AllyOrder(int order, float value) {
  RoomTrace("AllyOrder %d %.0f", order, value);
  ActorSetParam(&g_work->ally, value);
  ActorSetMode(&g_work->ally, static_cast<uint8_t>(order));
}
void AllyPoint(const Vec4& at) { ActorCallOp16(&g_work->ally, &at, ACTOR_CMD_NONE); }
void AllyStart() {
  if (Live(&g_work->ally) && g_SystemWork->game.rank <= kStartRank) ROOM_CALL(ActorCallOp12, &g_work->ally);
}
void AllyBind() {
  // Once the ally is gone the handle stays unbound, and AllyBlock and Order5 then do nothing.
  if (GameProgressFlagTest(kProgressAllyGone)) return;
  ActorBindEnemy(&g_work->ally, kAllyEntry, -1, 1, 1, 1);
}

void PickTarget() {
  R320Work& w = *g_work;
  // Aims at the target chosen on an earlier call, since the choice comes below. From rank 7 up a
  // target is still chosen but the ally is not pointed at it.
  if (w.targetSlot >= 0 && ActorIsActive(S(w.targetSlot)) && g_SystemWork->game.rank < kAimRank)
    if (ModelObject* u = S(w.targetSlot)->unit) AllyPoint(u->position);
  // Chooses again on a fixed beat, or at once when the target is lost. The counter gives a
  // remainder of 1 at 421 (3 x 140 + 1) and 561. When no slot qualifies the old number is kept,
  // and the active test above guards its use.
  if (w.frameCounter % kPickPeriod == 1 || w.targetSlot < 0 || !ActorIsActive(S(w.targetSlot)))
    if (const int n = Farthest(0.0f); n >= 0) w.targetSlot = n;
}

// ---- Recurring steps ------------------------------------------------------------------------------

void Effect(int number, uint32_t id, uint32_t group, const Vec4* at = nullptr, float yawDegrees = 0.0f) {
  RoomTrace("EffSpawn 1 %d", number);
  const Vec4 turn{0.0f, yawDegrees * kDegree, 0.0f, 0.0f};
  SceEffectPortGet().EffSpawn(nullptr, -1, at, at ? &turn : nullptr, 1, number, id, group, nullptr, nullptr);
}
void KillGroup(uint32_t g) { RoomEffectsEnd(g); }
void Blast(const Vec4& at) {
  RoomTrace("Blast %.0f %.0f %.0f", at.x, at.y, at.z);
  ObjShoot(nullptr, &at, &at, 18, 3, 7000.0f);
}
void BlastSignal() {
  while (!Global(kGlobalBlastSignal)) EvtWait(1);
  // The signal is used up here, so that the next blast waits for one of its own.
  RoomGlobalOff(kGlobalBlastSignal);
}
// Brackets a camera with the event lock and, if asked, the status flag, and undoes both in the
// end. The lead is the wait between starting the camera and asking whether it is finished.
void CameraMoment(int camera, bool status, int lead = 1) {
  if (status) StatFlagSet(kStatusCamera);
  SceEventLock(1);
  RoomCamera(camera);
  EvtWait(lead);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (status) StatFlagClear(kStatusCamera);
}
void PauseSlots(std::initializer_list<int> slots, uint8_t on) {
  for (int s : slots) ActorSetPauseRun(S(s), on);
}
void Start(TaskEntry task) { RoomStart(task); }
// The player moved out of a blast's area (and the camera returned) when it stands in it.
void PlayerOutOf(int area, const Vec4& to) {
  // Does nothing when the player stands elsewhere, so the camera jumps only if the player really
  // was moved.
  if (!g_PlayerUnit || !AreaContainsPoint(&g_PlayerUnit->position, area)) return;
  ModelSetPos(g_PlayerUnit, &to);
  CamReturnToArea(0);
}
// The item areas whose item lies inside an area switched off.
void ItemAreasOffIn(int area) {
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (AreaKindOf(a) != AREA_KIND_ITEM) continue;
    const Vec4 item = AreaVec(a, AREA_ITEM_POSITION);
    if (AreaContainsPoint(&item, area)) AreaEnable(AreaIdOf(a), 0);
  }
}

// ---- Blasts ------------------------------------------------------------------------------------------

void BlastEnd() {
  // Starts the pause that AllyBlock counts down before it considers the next order.
  g_work->orderCooldown = kOrderCooldown;
  EvtTaskEnd();
}
void BlastLead(uint32_t flag) {
  // The flag must follow the signal: it closes the order check and tells R320Init that the walls
  // are gone, which is not yet true while the ally is still working.
  BlastSignal();
  RoomFlagOn(flag);
}
void AllyPause(uint8_t on) { ActorSetPauseRun(&g_work->ally, on); }

void Blast1(uint32_t) {
  while (!AllyOrderDone()) EvtWait(1);
  AllyPause(1);
  StatFlagSet(kStatusCamera);
  SceEventLock(1);
  RoomCamera(8);
  BlastLead(kFlagBlast1);
  WallRemove(true, 6);
  Blast(kP0);
  const Vec4 at = P(59934, 11941, 27319);
  Effect(3, 1, 0, &at, -26.0f);
  RoomSetObjShow(31, false);
  EvtWait(30);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCamera);
  AllyPause(0);
  GunShutDown(kGunA);
  // Slot 0 is the gunner of gun A, which has just been shut down. The area tasks of squads A and B
  // release the same slot, since they may be reached without this blast.
  ActorRelease(S(0));
  AllyStart();
  BlastEnd();
}
void Blast2(uint32_t) {
  BlastLead(kFlagBlast2);
  WallRemove(true, 4);
  WallRemove(false, 1);
  Blast(kP1);
  Blast(kP2);
  EvtWait(15);
  AllyPause(1);
  const Vec4 a = P(70721, 12357, 27023), b = P(70717, 12400, 27019);
  Effect(0, 1, 0, &a, 250.0f);
  Effect(2, 1, 0, &b, -110.0f);
  RoomSetObjShow(21, false);
  CameraMoment(10, true, 30);
  AllyPause(0);
  // Gives area 48 the same task as area 9. The flag test at its start keeps squad A from arriving
  // twice.
  RoomAreaSet(48, R320SquadAArea);
  BlastEnd();
}
void Blast3(uint32_t) {
  BlastLead(kFlagBlast3);
  WallRemove(true, 5);
  Blast(kP3);
  Blast(kP4);
  EvtWait(15);
  AllyPause(1);
  const Vec4 a = P(59514, 11200, 16319);
  Effect(4, 1, 0, &a, 0.0f);
  RoomSetObjShow(33, false);
  CameraMoment(9, true, 30);
  AllyPause(0);
  // The main wall goes after the camera, while the enemies' wall went before it. Areas 18 and 38
  // change over here, and BlastsDone sets the same pair from the flag.
  WallRemove(false, 0);
  AreaEnable(18, 0);
  AreaEnable(38, 1);
  // A player on a ladder stays where he is; the items on the broken floor go either way.
  if (!(ScePlayerPortGet().PlGetStatus() & PL_STATUS_LADDER)) PlayerOutOf(47, P(58557, 11819, 13270));
  ItemAreasOffIn(47);
  BlastEnd();
}
void Blast4(uint32_t) {
  BlastLead(kFlagBlast4);
  WallRemove(true, 0);
  KillGroup(2);
  Blast(kP5);
  Blast(kP6);
  EvtWait(15);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(2, &door) && door && g_PlayerUnit) ROOM_CALL(EmDoorBreak, door, &g_PlayerUnit->position);
  AllyPause(1);
  const Vec4 a = P(79324, 15600, 4458);
  Effect(5, 1, 0, &a, 20.0f);
  RoomSetObjsShow({9, 16}, false);
  CameraMoment(11, true, 30);
  AllyPause(0);
  BlastEnd();
}
// Blasts 5 to 7: a global flag first, the signal, the enemy wall, the camera with its effect and blast,
// the barricade hidden; then the main wall and the area.
struct LateBlast {
  // The value -1 in mainWall, area or moveArea means that the blast has none; blast 7 uses it for
  // all three.
  uint32_t flag, global;
  int enemyWall, mainWall, camera, barricade, area, moveArea;
  Vec4 at;
  float yaw;
  Vec4 moveTo;
};
constexpr LateBlast kLate[3] = {
    {kFlagBlast5, kGlobalBlast5, 1, 2, 26, 22, 40, 52, P(42666, 9445, -14165), -24.0f, P(45469, 9538, -12354)},
    {kFlagBlast6, kGlobalBlast6, 3, 3, 24, 23, 41, 53, P(31723, 10563, 2719), -241.7f, P(34660, 10469, 5587)},
    {kFlagBlast7, kGlobalBlast7, 2, -1, 25, 24, -1, -1, P(25412, 13235, -14502), 0.0f, P(0, 0, 0)},
};
void LateBlastRun(uint32_t k) {
  const LateBlast& b = kLate[k];
  // Raised before the signal, so that BlockE stops switching on this blast's area while the ally
  // is already on the way.
  RoomGlobalOn(b.global);
  BlastLead(b.flag);
  WallRemove(true, b.enemyWall);
  EvtWait(15);
  // Only blast 5 pauses the ally and sets the camera status flag; the others run their camera
  // without either.
  if (k == 0) AllyPause(1);
  Effect(0, 1, 0, &b.at, b.yaw);
  Blast(b.at);
  RoomSetObjShow(b.barricade, false);
  CameraMoment(b.camera, k == 0, 30);
  if (k == 0) AllyPause(0);
  if (b.mainWall >= 0) WallRemove(false, b.mainWall);
  if (b.area >= 0) AreaEnable(b.area, 1);
  if (b.moveArea >= 0) PlayerOutOf(b.moveArea, b.moveTo);
  if (k == 0 && Global(72)) Spawn(91, 11);
  BlastEnd();
}

// ---- Orders ------------------------------------------------------------------------------------------

void OrderGive(int order, float value, TaskEntry blast, uint32_t argument = 0) {
  // The blast task is started straight after the order, so it is already waiting when the signal
  // comes. The phase advances when the order is given, not when the blast succeeds.
  AllyOrder(order, value);
  RoomStart(blast, argument);
  PhaseAdvance();
}
void Order1(uint32_t) {
  OrderGive(0, 12000.0f, Blast1);
  EvtTaskEnd();
}
void Order2(uint32_t) {
  // Falls back to the first order while blast 1 is still to be done, so the fortified points
  // cannot be taken out of turn. The fallback also ends the task.
  if (!RoomFlagIs(kFlagBlast1)) return Order1(0);
  // R320Frame stops BlockB on this flag, so its reinforcements end when the order is given and not
  // only at the blast.
  RoomGlobalOn(kGlobalOrder2);
  OrderGive(1, 24000.0f, Blast2);
  EvtTaskEnd();
}
void Order3(uint32_t) {
  if (!RoomFlagIs(kFlagBlast1)) return Order1(0);
  OrderGive(2, 24000.0f, Blast3);
  EvtTaskEnd();
}
void Order4(uint32_t) {
  OrderGive(3, 24000.0f, Blast4);
  EvtTaskEnd();
}
void Order5(uint32_t) {
  if (!Live(&g_work->ally)) return EvtTaskEnd();
  // Order 4 leads to blast 5 and order 5 to blast 6. Those two come in random sequence, about
  // even, and blast 7 waits for both. The same check starts this task again for each remaining
  // blast.
  const bool b5 = RoomFlagIs(kFlagBlast5), b6 = RoomFlagIs(kFlagBlast6), b7 = RoomFlagIs(kFlagBlast7);
  if (!b5 && !b6) {
    if (MathRandF() > 0.5f) OrderGive(4, 3000.0f, LateBlastRun, 0);
    else OrderGive(5, 3000.0f, LateBlastRun, 1);
  } else if (!b5) {
    OrderGive(4, 3000.0f, LateBlastRun, 0);
  } else if (!b6) {
    OrderGive(5, 12000.0f, LateBlastRun, 1);
  } else if (!b7) {
    OrderGive(6, 5000.0f, LateBlastRun, 2);
  }
  EvtTaskEnd();
}

// ---- Gunners and squads -----------------------------------------------------------------------------

// Gun g turned to a yaw; its third part (the barrel) pitched to partX as well when given.
void GunYaw(int g, float yaw, const float* partX = nullptr) {
  ModelObject* gun = Gun(g);
  if (!gun) return;
  Vec4 turn = gun->rotation;
  turn.y = yaw;
  ModelSetRot(gun, &turn);
  // A null partX leaves the barrel alone; AreaFinal turns its guns by yaw only.
  if (ModelPart* p = partX ? RoomModelPart(gun, 2) : nullptr) p->rotation.x = *partX;
}
constexpr float kGunAPitch = 0.35561f, kGunBPitch = 1.08596f;
void AreaGunA(uint32_t) {
  RoomFlagOn(kFlagGunA);
  Spawn(90, 1);
  // The gunner must be in slot 0 before Mount, which does nothing for an empty slot.
  Spawn(83, 0);
  Mount(0, kGunA);
  PauseSlots({0, 1}, 1);
  CameraMoment(12, true);
  PauseSlots({0, 1}, 0);
  GunYaw(kGunA, -0.91607f, &kGunAPitch);
  EvtTaskEnd();
}
void AreaGunB(uint32_t) {
  // Ends before the area is switched off, so the area can fire again once the player is free.
  if (!ScePlayerIsFree()) return EvtTaskEnd();
  AreaEnable(11, 0);
  RoomFlagOn(kFlagGunB);
  // Clears the field for the new group. Slot 1 is spared in the first pass and goes in the second
  // only if ActorCallOp18 gives nonzero for it.
  ReleaseLive([](int n) { return n != 1; });
  ReleaseLive([](int n) { return ActorCallOp18(S(n)) != 0; });
  Spawn(77, 17);
  Spawn(74, 18);
  Mount(18, kGunB);
  for (auto [e, s] : {std::pair{81, 19}, {93, 22}, {92, 24}, {94, 25}}) Spawn(e, s);
  Send(22, kP14, 12);
  Send(17, kP15, 6);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(24, &door) && door && g_PlayerUnit) ROOM_CALL(EmDoorBreak, door, &g_PlayerUnit->position);
  PauseSlots({18, 22}, 1);
  GunYaw(kGunB, -1.68495f, &kGunBPitch);
  RoomPauseRun(g_PlayerUnit, 1);
  CameraMoment(15, true);
  RoomPauseRun(g_PlayerUnit, 0);
  // The same aim is written before and after the camera, so the gun leaves the scene at a known
  // angle whatever it did meanwhile.
  GunYaw(kGunB, -1.68495f, &kGunBPitch);
  if (auto* player = dynamic_cast<EnemyBase*>(g_PlayerUnit)) EmHitClear(&player->hitRecord);  // the door's hit
  PauseSlots({18, 22}, 0);
  EvtTaskEnd();
}
// Serves both as the skip handler and as the normal ending, so the camera, lock and slots are put
// back alike in either case. Its slot list must match the one set before the camera.
void SkipSquadA(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  PauseSlots({2, 3, 5, 4}, 0);
  EvtTaskEnd();
}
}  // namespace

void R320SquadAArea(uint32_t) {
  if (RoomFlagIs(kFlagGunB) || RoomFlagIs(kFlagSquadA)) return EvtTaskEnd();
  RoomFlagOn(kFlagSquadA);
  // Releasing slot 0 also lets AllyBlock count blast 1 as done if kFlagGunA is up, since that test
  // looks for an inactive gunner.
  ActorRelease(S(0));
  CullFar(3);
  for (auto [e, s] : {std::pair{78, 2}, {80, 3}, {88, 4}, {89, 5}, {75, 9}}) Spawn(e, s);
  Send(2, kP7, 12);
  Send(3, kP8, 12);
  Send(5, kP9, 12);
  Send(4, kP10, 12);
  // Enemy 73 is sent to the far side that blast 2 opens, and BlockA revives it under the same
  // condition.
  if (!RoomFlagIs(kFlagBlast2)) {
    Spawn(73, 8);
    Send(8, kP12, 12);
  }
  PauseSlots({2, 3, 5, 4}, 1);
  SceEventLock(1);
  RoomCamera(13);
  RoomSkipArm(SkipSquadA, -1, 0);
  EvtWait(1);
  RoomCameraWait();
  // Disarmed before the shared ending is called, or a late skip could run that ending a second
  // time.
  RoomSkipDisarm();
  SkipSquadA(0);
}

namespace {
void SkipSquadB(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCamera);
  PauseSlots({9, 10, 12, 13}, 0);
  EvtTaskEnd();
}
void AreaSquadB(uint32_t) {
  if (RoomFlagIs(kFlagGunB)) return EvtTaskEnd();
  RoomFlagOn(kFlagSquadB);
  // Takes away gun A's gunner, as squad A does, because either area can be reached first.
  ActorRelease(S(0));
  CullFar(5);
  for (auto [e, s] : {std::pair{79, 10}, {76, 12}, {82, 13}, {77, 17}}) Spawn(e, s);
  // Slot 9 is filled by squad A and not here, but it takes part in this scene.
  PauseSlots({9, 10, 12, 13}, 1);
  StatFlagSet(kStatusCamera);
  SceEventLock(1);
  RoomCamera(14);
  RoomSkipArm(SkipSquadB, -1, 0);
  EvtWait(1);
  RoomCameraWait();
  RoomSkipDisarm();
  SkipSquadB(0);
}
void AreaSquadC(uint32_t) {
  RoomFlagOn(kFlagSquadC);
  CullFar(8);
  ShowBarricades();
  EnemyBase* door = nullptr;
  const Vec4 from = P(72593, 9390, 7073);
  if (EtcGetDoor(2, &door) && door) ROOM_CALL(EmDoorBreak, door, &from);
  if (CountActive() < 8) Spawn(40, 23);
  EvtTaskEnd();
}
void SkipReinforce(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCamera);
  PauseSlots({26}, 0);
  EvtTaskEnd();
}
void AreaReinforce(uint32_t) {
  RoomFlagOn(kFlagReinforce);
  AllyPoint(kP20);
  // Drops enemies near the new scene by area and others by slot or state; those still active
  // afterwards are sent to kP26. The order matters, as sending first would be wasted on units
  // about to be released.
  ReleaseLive([](int n) { return AreaContainsPoint(&S(n)->unit->position, 19) != 0; });
  ActorRelease(S(17));
  ActorRelease(S(1));
  ReleaseLive([](int n) { return ActorCallOp18(S(n)) != 0; });
  for (int n = 0; n < kSlots; ++n)
    if (ActorIsActive(S(n))) Send(n, kP26, 12);
  ShowBarricades();
  MakeGuns();
  for (auto [e, s] : {std::pair{41, 26}, {97, 56}, {65, 44}, {66, 45}}) Spawn(e, s);
  Send(43, kP26, 12);
  StatFlagSet(kStatusCamera);
  PauseSlots({26}, 1);
  SceEventLock(1);
  RoomCamera(29);
  RoomSkipArm(SkipReinforce, -1, 0);
  EvtWait(1);
  RoomCameraWait();
  RoomSkipDisarm();
  SkipReinforce(0);
}

// ---- Gates ------------------------------------------------------------------------------------------

// The first part of set object n swung about z from `from` to `to`, its speed growing by 0.0148 a frame.
void SwingPart(int n, float from, float to) {
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return;
  RoomSound(15, &o->position);
  // Only the direction is taken from `from`; the motion starts at the part's present angle. From
  // -1.24 to -0.59 the steps add up as 0.0148 x (1 + 2 + ...), so the ninth makes 0.666, passes
  // the 0.65 needed and is cut to the exact end.
  float speed = 0.0f;
  for (;;) {
    // Looked up again on every pass, since the object may be gone after a wait.
    ModelPart* part = RoomSetObjPart(n);
    if (!part) return;
    speed += kSwingGrowth;
    float z = part->rotation.z + (to > from ? speed : -speed);
    const bool done = to > from ? z >= to : z <= to;
    if (done) z = to;
    part->rotation.z = z;
    if (done) return;
    EvtWait(1);
  }
}
void RaiseGate47(uint32_t) {
  SwingPart(47, -1.24f, -0.59f);
  EvtTaskEnd();
}
void RaiseGate48(uint32_t) {
  SwingPart(48, -1.24f, -0.59f);
  EvtTaskEnd();
}
// Set object n's height stepped by `step` a frame while short of `to` (with sounds 16 and 17).
void Lift(int n, float step, float to) {
  ModelObject* o = RoomSetObjMoved(n);
  if (!o) return;
  RoomSound(16, &o->position);
  // The last step may pass the target by less than one step: from 10961 down to 8184 by 100, 28
  // steps end at 8161. A caller that needs the exact height writes it afterwards, as
  // AreaGate43Down does.
  while (step > 0 ? RoomSetObjY(n) < to : RoomSetObjY(n) > to) {
    RoomSetObjSetY(n, RoomSetObjY(n) + step);
    EvtWait(1);
  }
  if ((o = SetObjGet(n))) RoomSound(17, &o->position);
}
void Gate42Open(bool atOnce) {
  RoomDoorUnlockOn(kLock42);
  ShowBarricades();
  RoomSetObjMoved(42);
  // With atOnce the waits and the camera are left out, so GatesAtSetUp can call this during set-up
  // and get the finished state directly.
  if (!atOnce) {
    SceEventLock(1);
    RoomCamera(21);
    Lift(42, 100.0f, 10961.0f);
    EvtWait(15);
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
  RoomSetObjSetY(42, 10961.0f);
  RoomAreasEnable({31, 39}, 0);
}
void Gate42Close() {
  RoomDoorUnlockOff(kLock42);
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomCamera(23);
  if (ModelObject* o = RoomSetObjMoved(42)) RoomSound(18, &o->position);
  // Asks for the object on every frame, so the loop ends if it disappears and does not wait for a
  // height that will not come.
  while (SetObjGet(42) && RoomSetObjY(42) > 8124.0f) {
    RoomSetObjSetY(42, RoomSetObjY(42) - 100.0f);
    EvtWait(1);
  }
  if (ModelObject* o = SetObjGet(42)) RoomSound(19, &o->position);
  EvtWait(15);
  AreaEnable(31, 1);
  RoomPauseRun(g_PlayerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
}
void Gate43Open() {
  RoomGlobalOn(kGlobalGate43Up);
  RoomDoorUnlockOn(kLock43);
  SceEventLock(1);
  RoomCamera(22);
  Lift(43, 100.0f, 10961.0f);
  EvtWait(15);
  RoomAreasEnable({32, 49}, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
}
void AreaReinforce43(uint32_t) {
  Spawn(45, 53);
  Spawn(54, 51);
  EvtTaskEnd();
}
struct Gate {
  uint32_t flag;
  int object, camera;
  uint32_t group;
  int effect;
};
constexpr Gate kGates[3] = {{kFlagGate46, 46, 18, 3, 8}, {kFlagGate47, 47, 19, 4, 10}, {kFlagGate48, 48, 20, 5, 12}};
void AreaGate(uint32_t k) {
  const Gate& g = kGates[k];
  // Raised first so that gates 47 and 48 can see each other below. If 47 goes first it finds 48
  // still off and does nothing more; 48 then finds both and opens gate 43.
  RoomFlagOn(g.flag);
  SceEventLock(1);
  RoomCamera(g.camera);
  SwingPart(g.object, -0.59f, -1.24f);
  KillGroup(g.group);
  Effect(g.effect, 1, g.group);
  RoomSound(20);
  EvtWait(15);
  if (k == 0) Gate42Open(false);
  if ((k == 1 && RoomFlagIs(kFlagGate48)) || (k == 2 && RoomFlagIs(kFlagGate47))) Gate43Open();
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (k == 0) {
    // The checkpoint flag goes up before the snapshot is saved. R320Init tests it together with a
    // system flag to clear the enemies and bind the ally anew.
    RoomFlagOn(kFlagCheckpoint);
    RoomSnapshotSave();
    if (CountActive() < 9) Spawn(64, 43);
    RoomAreaSet(43, AreaReinforce43);
  }
  EvtTaskEnd();
}
void AreaGate43Down(uint32_t) {
  RoomGlobalOn(kGlobalGate43Down);
  RoomDoorUnlockOff(kLock43);
  GunsUpdateBit(false);
  SceEventLock(1);
  RoomCamera(31);
  // Each swing waits frame by frame, so the two run as tasks of their own and move together while
  // this one goes on to lower gate 43.
  Start(RaiseGate47);
  Start(RaiseGate48);
  EvtWait(15);
  KillGroup(4);
  KillGroup(5);
  Effect(9, 1, 4);
  Effect(11, 1, 5);
  RoomSound(20);
  Lift(43, -100.0f, 8184.0f);
  RoomSetObjSetY(43, 8184.0f);
  EvtWait(15);
  AreaEnable(32, 1);
  CamReturnToArea(0);
  SceEventUnlock(0);
  GunsUpdateBit(true);
  EvtTaskEnd();
}
void SlidePart(int n, float by) {
  if (ModelPart* part = RoomSetObjPart(n)) part->position.x += by;
}
void AreaSlide54(uint32_t) {
  RoomFlagOn(kFlagSlide54);
  RoomDoorUnlockOn(kLock54);
  KillGroup(6);
  Effect(20, 1, 6);
  RoomSound(20);
  AreaEnable(44, 0);
  SceEventLock(1);
  RoomCamera(37);
  EvtWait(15);
  if (ModelObject* o = RoomSetObjMoved(54)) {
    RoomSound(26, &o->position);
    RoomSound(27, &o->position);
  }
  // Thirty steps of -38 make -1140, the offset that Slide54Done applies in one go on a later
  // entry. Change one and the other must follow.
  for (int i = 0; i < 30; ++i) {
    SlidePart(54, -38.0f);
    EvtWait(1);
  }
  EvtWait(15);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomFlagOn(kFlagCheckpoint);
  RoomSnapshotSave();
  EvtTaskEnd();
}
void Slide54Done(uint32_t) {
  EvtWait(1);
  AreaEnable(44, 0);
  RoomSetObjMoved(54);
  SlidePart(54, -1140.0f);
  Effect(20, 1, 6);
  EvtTaskEnd();
}

// ---- The final assault -------------------------------------------------------------------------------

void AreaFinal(uint32_t) {
  if (!ScePlayerIsFree()) return EvtTaskEnd();
  AreaEnable(20, 0);
  RoomFlagOn(kFlagFinal);
  // Keeps slots 51 and 53, which AreaReinforce43 filled and whose chains in kChainsE continue
  // during the assault.
  ReleaseLive([](int n) { return n != 51 && n != 53; });
  ShowBarricades();
  MakeGuns();
  Gate42Close();
  // Gunner and gun are paired here: slot 37 on C, 27 on D and 32 on E. BlockE and the gunner slot
  // list rely on the same numbers.
  Spawn(48, 37);
  Mount(37, kGunC);
  Spawn(47, 27);
  Mount(27, kGunD);
  Spawn(46, 32);
  Mount(32, kGunE);
  for (auto [e, s] : {std::pair{56, 28}, {57, 29}, {42, 33}, {60, 31}}) Spawn(e, s);
  PauseSlots({32, 27, 37, 28, 29, 33}, 1);
  SceEventLock(1);
  StatFlagSet(kStatusCamera);
  RoomCamera(27);
  EvtWait(15);
  for (int g : {kGunC, kGunD, kGunE}) GunFire(g, true);
  // kFlagFinal is already up, so BlockE is counting too. From -75 its next pass reaches -76 and
  // starts a burst, which keeps the guns firing through the camera.
  g_work->gunBurst = -75;
  EvtWait(75);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCamera);
  GunYaw(kGunC, 0.0157f);
  GunYaw(kGunD, 1.2666f);
  GunYaw(kGunE, 0.7414f);
  PauseSlots({32, 27, 37, 28, 29, 33}, 0);
  EvtWait(15);
  for (int g : {kGunC, kGunD, kGunE}) GunFire(g, false);
  // Starts the normal cycle in its rest: the next pass of BlockE goes below zero.
  g_work->gunBurst = 0;
  EvtTaskEnd();
}
void AreaSpawn(uint32_t k) {
  constexpr int kEntryOf[3] = {79, 87, 86}, kSlotOf[3] = {10, 21, 20}, kBelow[3] = {9, 4, 4};
  // Uses the same slots as other spawns, slot 10 being shared with squad B. The limits differ: the
  // first comes with fewer than 9 active, the other two with fewer than 4.
  if (k < 3 && CountActive() < kBelow[k]) Spawn(kEntryOf[k], kSlotOf[k]);
  EvtTaskEnd();
}

// The scenery's motion (block 39, blend 10, looped) at a blend rate.
void PropMotion(ModelObject* prop, float rate) {
  // The motion lives in g_work and not on the stack, so it outlasts the task that binds it. Set-up
  // uses rate 0 to hold the prop still, and the action starts it again at rate 1.
  if (!RoomMotionBind(&g_work->propMotion, kBlockPropMotion)) return;
  ModelMotSet(prop, &g_work->propMotion, 10, 0, 1, nullptr);
  prop->motion.speed = rate;
}

// ---- The player's action --------------------------------------------------------------------------

// The player held in an event for the action: out of the background and unit-push collisions, no hit
// taken, the per-model light off, the left hand posed and the weapons hidden; and let go again.
void PlayerActionHold(EnemyBase* player, bool on) {
  // Each change made here has its counterpart below; a new one needs both. An early exit between
  // the two calls would leave the player without collision.
  if (on) {
    if (PlayerBase* pl = PlPlayer()) PlEventBegin(pl);
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    HitBodySetMode(&player->body, 1);
    EmHitSetTimer(&player->hitRecord, 0, 128);
    player->flags &= ~UNIT_ROOM_LIT;
    ScePlayerPortGet().PlSetLeftHand(1);
    ROOM_CALL(PlShowWeapon, 1, 0);
    return;
  }
  ROOM_CALL(PlShowWeapon, 0, 0);
  ScePlayerPortGet().PlSetLeftHand(1);
  if (PlayerBase* pl = PlPlayer()) PlEventEnd(pl, 5);
  EmHitClear(&player->hitRecord);
  player->body.flags |= HIT_BODY_ON;
  HitBodySetMode(&player->body, 0);
  player->flags |= UNIT_ROOM_LIT;
}

void AreaPlayerAction(uint32_t) {
  AllyPoint(kP19);
  auto* player = dynamic_cast<EnemyBase*>(g_PlayerUnit);
  if (!player) return EvtTaskEnd();
  PlayerActionHold(player, true);
  const Vec4 at = P(58200, 16588.34f, -11855.78f), zero{};
  ModelSetPos(player, &at);
  ModelSetRot(player, &zero);
  // Stays zero when the motion block is not available, so the loop is passed over and the player
  // is let go at once.
  int count = 0;
  if (RoomMotionBind(&g_work->playerMotion, kBlockPlayerMotion)) {
    ModelMotSet(player, &g_work->playerMotion, 0, 0, kPlayerMotionFlags, nullptr);
    count = static_cast<int>(MotGetFrameCount(&player->motion));
  }
  if (ModelObject* prop = RoomUnit<ModelObject>(g_work->prop)) {
    RoomPauseRun(prop, 0);
    PropMotion(prop, 1.0f);
  }
  RoomSound(24);
  for (int i = 0; i < count; ++i) {
    // Shoots on each frame of the middle part. With a count of 200 that is frames 61 to 169, and
    // with 91 or fewer there is none.
    if (i > 60 && i < count - 30 && g_PlayerUnit)
      ObjShoot(nullptr, &g_PlayerUnit->position, &g_PlayerUnit->position, 19, 2, 1500.0f);
    EvtWait(1);
    if (i == 80) RoomSound(25);
  }
  // Cast again because the player unit may have changed during the waits.
  if ((player = dynamic_cast<EnemyBase*>(g_PlayerUnit))) PlayerActionHold(player, false);
  if (ModelObject* prop = RoomUnit<ModelObject>(g_work->prop)) RoomPauseRun(prop, 1);
  EvtTaskEnd();
}

// ---- Opening, music, scene callbacks -------------------------------------------------------------

void MusicIntro(uint32_t) {
  EvtWait(3);
  ROOM_CALL(BgmPlay, 1, 238, 0x80000003u, 0, 0);
  EvtTaskEnd();
}
[[noreturn]] void MusicWatch(uint32_t) {
  bool playing = false;
  for (;; EvtWait(1)) {
    float d = 0.0f;
    // Silence needs both no actor near and the final assault begun, so an empty room earlier on
    // does not stop the music. Remembering `playing` means the music calls are made only on a
    // change.
    const bool stop = !ActorNearestToPlayer(&d) && RoomFlagIs(kFlagFinal);
    if (stop && playing) {
      ROOM_CALL(BgmRoomStop, 3);
      playing = false;
    } else if (!stop && !playing) {
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      playing = true;
    }
  }
}
void ClearEnemies(uint32_t) {
  // Lets a frame pass, so the removal comes after R320Init has finished its set-up.
  EvtWait(1);
  SceRemoveEnemies(kEnemyFirst, kEnemyLast);
  EvtTaskEnd();
}
void AreaCall(uint32_t) {
  RoomFlagOn(kFlagCall);
  ROOM_CALL(SsCommCall, 21, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  EvtTaskEnd();
}
void AreaMessage(uint32_t) {
  // Holds guns C, D and E still while the message is up; gun A and gun B are not affected.
  GunsUpdateBit(false);
  ROOM_CALL(SceMessageEx, 1, 31, -1, 0);
  GunsUpdateBit(true);
  EvtTaskEnd();
}
void Intro(uint32_t) {
  RoomFlagOn(kFlagOpening);
  EvtWait(1);
  RoomPlayScene("event/evd/r320s00.evd", 0);
  // Skipping the first scene drops the second as well, and the music that it would lead into is
  // started directly. The player is put in the same place below in both cases.
  if (Global(kGlobalSceneSkipped)) {
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  } else {
    RoomPlayScene("event/evd/r320s01.evd", 0);
    EvtPlacePlayer(27116.7f, 7699.14f, 45134.1f, 2.46f);
  }
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at = P(27120, 7699, 45134), turn{0.0f, 2.46f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  CamReturnToArea(0);
  Effect(15, 1, 0);
  ReadModuleGet(29, 0, 0);
  RoomSetObjsShow({37, 39}, false);
  PhaseSet(0);
  GunShutDown(kGunX);
  AllyBind();
  HideBarricades();
  SceEffectPortGet().FadeSet(2, 0xff000000u, 0x00000000u, 10, 0x80000000u);
  // Started here on the first entry because R320Init starts it only once the opening is done; two
  // watchers would both drive the music.
  Start(MusicWatch);
  EvtTaskEnd();
}
void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) KillGroup(6);
  // The fade fills what is left of the cut: in a cut of 180 frames it would last 60.
  if (e->phase == EVT_PHASE_FRAME && e->cut == 7 && e->frame == 120) FadeToBlack(2, e->cutFrames - 120);
  if (e->phase == EVT_PHASE_END) Effect(14, 0x2001, 6);
  if (e->phase == EVT_PHASE_SKIPPED) RoomGlobalOn(kGlobalSceneSkipped);
}
void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_START) KillGroup(6);
  if (e->phase == EVT_PHASE_FRAME && e->cut == 0 && e->frame == 0) FadeFromBlack(2, 30);
  if (e->phase == EVT_PHASE_END) {
    FadeToBlack(2, 0);
    Effect(14, 0x2001, 6);
  }
}

// ---- Set-up steps ----------------------------------------------------------------------------------

void GunsAtSetUp() {
  // GunMake is reached only while blast 1 is not done, and the gunner is bound only if the gun was
  // made and its area had fired.
  if (!RoomFlagIs(kFlagBlast1) && GunMake(kGunA, P(60203, 13064, 27307), -0.76f, 0.0f) && RoomFlagIs(kFlagGunA)) {
    // Bound without Spawn, so the entry's created and kill bits are kept as they were; Spawn would
    // wipe the record of a gunner already killed.
    ActorBindEnemy(S(0), 83, -1, 1, 1, 1);
    Mount(0, kGunA);
  }
  if (!RoomFlagIs(kFlagBlast4) && GunMake(kGunB, P(75037, 15296, 6038), -1.28f, 1.9635f) && RoomFlagIs(kFlagGunB)) {
    ActorBindEnemy(S(18), 74, -1, 1, 1, 1);
    Mount(18, kGunB);
  }
}
// The walls and views of the blasts already done.
void BlastsDone() {
  // Brings about at once what each blast task did over time, so any wall or object added to a
  // blast belongs here too. It must run after WallsMake, which has just made all the walls again.
  if (RoomFlagIs(kFlagBlast1)) {
    WallRemove(true, 6);
    RoomSetObjShow(31, false);
  }
  if (RoomFlagIs(kFlagBlast2)) {
    WallRemove(true, 4);
    WallRemove(false, 1);
    RoomSetObjShow(21, false);
  }
  const bool b3 = RoomFlagIs(kFlagBlast3);
  if (b3) {
    WallRemove(true, 5);
    WallRemove(false, 0);
    RoomSetObjShow(33, false);
  }
  // Written in both directions, so the areas match the flag whichever way they were set before.
  AreaEnable(18, !b3);
  AreaEnable(38, b3);
  if (RoomFlagIs(kFlagBlast4)) {
    WallRemove(true, 0);
    RoomSetObjsShow({9, 16}, false);
  } else {
    Effect(6, 1, 2);
  }
  const bool b5 = RoomFlagIs(kFlagBlast5), b6 = RoomFlagIs(kFlagBlast6);
  if (b5) {
    WallRemove(true, 1);
    WallRemove(false, 2);
    RoomSetObjShow(22, false);
  }
  AreaEnable(40, b5);
  if (b6) {
    WallRemove(true, 3);
    WallRemove(false, 3);
    RoomSetObjShow(23, false);
  }
  AreaEnable(41, b6);
  if (RoomFlagIs(kFlagBlast7)) WallRemove(true, 2);  // the blast destroyed it: no wall stays
}
void GatesAtSetUp() {
  for (int n : {46, 47, 48}) RoomSetObjMoved(n);
  if (!RoomFlagIs(kFlagGate46)) {
    AreaSetCallback(27, ROOM_TASK_LEVEL, 0, AreaGate, 0, 1);
    Effect(7, 1, 3);
  } else {
    if (ModelPart* p = RoomSetObjPart(46)) p->rotation.z = -1.24f;
    Effect(8, 1, 3);
    Gate42Open(true);
  }
  if (!RoomFlagIs(kFlagGate47)) AreaSetCallback(28, ROOM_TASK_LEVEL, 0, AreaGate, 1, 1);
  Effect(10, 1, 4);
  if (!RoomFlagIs(kFlagGate48)) AreaSetCallback(29, ROOM_TASK_LEVEL, 0, AreaGate, 2, 1);
  Effect(12, 1, 5);
  // Gate 43 begins raised on each entry, with area 32 off. AreaGate43Down lowers it later, and its
  // area is set only while gates 47 and 48 are not both done.
  RoomSetObjSetY(43, 10961.0f);
  AreaEnable(32, 0);
  if (!(RoomFlagIs(kFlagGate47) && RoomFlagIs(kFlagGate48))) RoomAreaSet(46, AreaGate43Down);
  RoomAreaSet(30, AreaPlayerAction);
}
void PropAtSetUp() {
  ModelObject* prop = RoomSetObjFromBlocks(kBlockPropModel, kBlockPropTexture, Vec4{}, Vec4{}, "XFile\\Obj\\obm\\obm9500.pmd");
  if (!prop) return;
  RoomUnitSet(&g_work->prop, prop);
  PropMotion(prop, 0.0f);
  prop->flags |= UNIT_FIXED_BOUND;
  Effect(14, 0x2001, 6);
}

}  // namespace

// The order interval of a phase, scaled by the rank and truncated.
int R320OrderInterval(int phase) {
  // Phases outside 0 to 7 are clamped. Phase 2 at rank 5 gives 1350 x 7 / 10 = 945, and phase 1 at
  // rank 10 gives 1050 x 55 / 10 = 5775.
  const int base = kInterval[phase < 0 ? 0 : phase > kPhaseTop ? kPhaseTop : phase];
  const uint8_t rank = g_SystemWork->game.rank;
  // Multiplies before dividing, so that the truncation comes only once. The test also keeps a rank
  // above 10 from reading past the table.
  return rank <= 10 ? base * kRankTenths[rank] / 10 : base;
}

void R320Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R320Work& w = *g_work;
  w.targetSlot = -1;
  RoomAreasEnable({148, 149, 150}, 0);
  FlagWordsSet(&g_SystemWork->roomFlags, kSysFlag3Words, kSysFlag3Room);
  if (!GameProgressFlagTest(kProgressMusic) && !RoomFlagIs(kFlagMusic)) {
    GameProgressFlagSet(kProgressMusic);
    RoomFlagOn(kFlagMusic);
    Start(MusicIntro);
  }
  EnemyBase* panel = nullptr;
  if (EtcGetVaultPanel(30, &panel) && panel) {
    ROOM_CALL(EmVaultPanelDestroy, panel);
    panel->flags &= ~UNIT_DATA_BOUND;
  }
  EvtRegisterFunc("evt_r320s00_func", Scene00);
  EvtRegisterFunc("evt_r320s01_func", Scene01);
  // Keeps the ally's entry marked as killed once the story has removed the ally, in line with
  // AllyBind, which then refuses to bind.
  if (GameProgressFlagTest(kProgressAllyGone)) EmSetKillBitSet(kAllyEntry, -1);
  WallsMake();
  uint32_t al = 0, bl = 0;
  uint8_t* barA = RoomDataBlock(kBlockBarA, &al);
  uint8_t* barB = RoomDataBlock(kBlockBarB, &bl);
  for (int n : {2, 24}) {
    EnemyBase* door = nullptr;
    if (barA && barB && EtcGetDoor(n, &door) && door) EmDoorAddBar(door, PlacementData{barA, al, barB, bl}, 0, 2, 1);
  }
  GunsAtSetUp();
  if (!RoomFlagIs(kFlagCall)) RoomAreaSet(51, AreaCall);
  ReadModuleGet(29, 0, 0);
  if (!RoomFlagIs(kFlagOpening)) {
    RoomAreaSet(5, Intro);
    GunMake(kGunX, P(41700, 13500, 27200), 5.72468f, 0.0f);
  } else {
    Start(MusicWatch);
    AllyBind();
    AllyStart();
    for (uint32_t f : {kFlagBlast1, kFlagBlast2, kFlagBlast3, kFlagBlast4})
      if (RoomFlagIs(f)) PhaseAdvance();
    RoomSetObjsShow({37, 39, 22, 23, 24, 18, 50, 51}, false);
  }
  const struct {
    int area;
    uint32_t flag;
    TaskEntry task;
  } steps[] = {{8, kFlagGunA, AreaGunA},      {9, kFlagSquadA, R320SquadAArea}, {10, kFlagSquadB, AreaSquadB},
               {11, kFlagGunB, AreaGunB},     {14, kFlagSquadC, AreaSquadC},    {15, kFlagReinforce, AreaReinforce},
               {20, kFlagFinal, AreaFinal}};
  // Only steps not yet taken get their area task, which keeps a squad from coming again on a later
  // entry.
  for (const auto& s : steps)
    if (!RoomFlagIs(s.flag)) RoomAreaSet(s.area, s.task);
  BlastsDone();
  GatesAtSetUp();
  if (!RoomFlagIs(kFlagSlide54)) {
    RoomAreaSet(45, AreaSlide54);
    Effect(19, 1, 6);
  } else {
    Start(Slide54Done);
  }
  // Sets a known hidden state after Gate42Open may have shown the barricades; the flag tests below
  // then show them again where they belong.
  HideBarricades();
  if (RoomFlagIs(kFlagFinal)) MakeGuns();
  if (RoomFlagIs(kFlagCheckpoint) && SysFlagTest(kSysFlagCheckpoint)) {
    Start(ClearEnemies);
    AllyBind();
    AllyStart();
    RoomAreaSet(43, AreaReinforce43);
    ShowBarricades();
  }
  if (RoomFlagIs(kFlagCheckpoint)) ShowBarricades();
  PropAtSetUp();
  RoomSetObjShow(34, false);
  for (int n = 0; n < 64; ++n) {
    EnemyBase* em = nullptr;
    if (EtcGetEm58(n, &em) && em) em->body.flags &= ~HIT_BODY_PUSH;
  }
  RoomAreaSet(49, AreaMessage);
  if (RoomFlagIs(kFlagFinal)) {
    ShowBarricades();
    RoomAreasEnable({49, 54}, 0);
    // The guns were made by MakeGuns above, since GunShutDown needs a gun to act on. Afterwards
    // they stand destroyed, so an entry after the assault has no firing guns.
    for (int g : {kGunC, kGunD, kGunE}) GunShutDown(g);
  }
  for (uint32_t k = 0; k < 3; ++k) AreaSetCallback(55 + static_cast<int>(k), ROOM_TASK_LEVEL, 0, AreaSpawn, k, 1);
}

namespace {

void StartOrder(TaskEntry task) {
  RoomStart(task);
  g_work->orderTimer = 0;
}
// One order check: a held condition counts the shared timer and starts the order past the interval.
void OrderCheck(bool holds, TaskEntry task) {
  if (!holds) return;
  // Starts when the count passes the interval, so at 360 the order comes on count 361. Two
  // conditions held in the same frame both count, which shortens the wait to about half.
  if (++g_work->orderTimer > static_cast<uint32_t>(R320OrderInterval(PhaseGet()))) StartOrder(task);
}

void AllyBlock() {
  R320Work& w = *g_work;
  if (!Live(&w.ally)) return;
  // Counts down even while the ally is busy, because the readiness test comes after it.
  if (w.orderCooldown > 0) --w.orderCooldown;
  if (!AllyReady() || w.orderCooldown > 0) return;
  // If the gunner of gun A is gone by any other way, blast 1 counts as done without its task, so
  // the later orders are not held up behind it.
  if (RoomFlagIs(kFlagGunA) && !ActorIsActive(S(0))) RoomFlagOn(kFlagBlast1);
  // The counter rises even with no enemies, as it is stepped before the second test. Past 3600 it
  // returns to zero, which gives the ally roughly 300 calls of walking to the points below before
  // targets are chosen again.
  if (++w.frameCounter >= kPickFrames && w.activeCount != 0) {
    if (w.frameCounter > kFrameWrap) w.frameCounter = 0;
    PickTarget();
  } else {
    const Vec4* at = nullptr;
    // Later flags override earlier ones, so the ally heads for the most advanced point. Under flag
    // 69 the first late blast not done decides, and with all three done the earlier choice stands.
    if (Global(64)) at = &kP16;
    if (Global(65)) at = &kP16;
    if (Global(66)) at = &kP17;
    if (Global(68)) at = &kP18;
    if (Global(69)) at = !RoomFlagIs(kFlagBlast5) ? &kP21 : !RoomFlagIs(kFlagBlast6) ? &kP22 : !RoomFlagIs(kFlagBlast7) ? &kP23 : at;
    if (at) AllyPoint(*at);
  }
  OrderCheck(!RoomFlagIs(kFlagBlast1) && Global(64) && RoomFlagIs(kFlagGunA) && ActorIsActive(S(0)), Order1);
  OrderCheck(!RoomFlagIs(kFlagBlast2) && Global(65) && RoomFlagIs(kFlagSquadB), Order2);
  OrderCheck(!RoomFlagIs(kFlagBlast3) && Global(66) && RoomFlagIs(kFlagSquadA), Order3);
  OrderCheck(!RoomFlagIs(kFlagBlast4) && Global(68) && RoomFlagIs(kFlagGunB), Order4);
  OrderCheck(Global(69) && !RoomFlagIs(kFlagBlast7) && RoomFlagIs(kFlagFinal), Order5);
}

void BlockA() {
  R320Work& w = *g_work;
  // First brings in the successors of slots 4 and 5, then below revives those successors in place.
  // The limit is tested once per frame, so the count may end one or two above it.
  RespawnSend(88, 4, 84, 6, kP7, 12);
  RespawnSend(89, 5, 85, 7, kP8, 12);
  if (w.reviveA < 4) {
    if (RespawnSend(84, 6, 84, 6, kP7, 12)) ++w.reviveA;
    if (RespawnSend(85, 7, 85, 7, kP7, 12)) ++w.reviveA;
    if (!RoomFlagIs(kFlagBlast2) && w.reviveA == 0 && RespawnSend(73, 8, 73, 8, kP12, 12)) ++w.reviveA;
  }
}
void BlockB() {
  R320Work& w = *g_work;
  if (w.reviveBPause > 0) {
    --w.reviveBPause;
    return;
  }
  if (w.reviveB >= 8) return;
  const int before = w.reviveB;
  if (Respawn(75, 9, 75, 9)) ++w.reviveB;
  if (Respawn(79, 10, 79, 10)) ++w.reviveB;
  // The first revive counts as two and brings in one extra enemy. If both slots revive in the same
  // frame the count goes straight to 2 and the extra does not come.
  if (w.reviveB == 1) {
    w.reviveB = 2;
    if (CountActive() < 9) Spawn(91, 11);
  }
  // From the fifth revive on, each one is followed by a rest of 120 frames.
  if (w.reviveB != before && w.reviveB > 4) w.reviveBPause = 120;
}
void BlockC() {
  R320Work& w = *g_work;
  if (Global(67)) {
    if (CountActive() >= 8) return;
    // Runs once and leaves the count at 3, so little is left for the revives below. If the other
    // branch has already counted something, this group does not come at all.
    if (w.reviveC == 0) {
      w.reviveC = 1;
      Spawn(70, 14);
      Send(14, kP25, 12);
      Send(15, kP24, 12);
      Spawn(72, 16);
      Send(16, kP24, 12);
      w.reviveC += 2;
    } else if (w.reviveC < 4) {
      if (RespawnSend(71, 15, 71, 15, kP24, 12)) ++w.reviveC;
      if (RespawnSend(72, 16, 72, 16, kP24, 12)) ++w.reviveC;
    }
  } else if (w.reviveC < 4) {
    if (RespawnToPlayer(79, 10, 96, 55, 12)) ++w.reviveC;
    if (RespawnToPlayer(96, 55, 96, 55, 12)) ++w.reviveC;
  }
}
void BlockD() {
  R320Work& w = *g_work;
  if (w.reviveD >= 6) return;
  // The first Respawn brings in the successor; once that has been created it fails and the second
  // revives it in place. Testing them in this order lets a single counter cover both.
  if (Global(68) && ActorCallOp18(S(45)) != 0 && (Respawn(66, 45, 77, 17) || Respawn(77, 17, 77, 17))) {
    Send(17, kPB, 12);
    ++w.reviveD;
  }
  if (w.reviveD == 0 && ActorCallOp18(S(56)) != 0 && (Respawn(97, 56, 85, 7) || Respawn(85, 7, 85, 7))) {
    Send(7, kPA, 12);
    ++w.reviveD;
  }
  // The third group holds back while the player is inside area 14.
  const bool inside = g_PlayerUnit && AreaContainsPoint(&g_PlayerUnit->position, 14);
  if (!inside && ActorCallOp18(S(44)) != 0 && (Respawn(65, 44, 92, 24) || Respawn(92, 24, 92, 24))) {
    Send(24, kPB, 12);
    ++w.reviveD;
  }
}
struct Chain {
  int a, s, b, t, arg;
};
// Rows link through their slots: 47 in slot 27 leads to 69 in 41, then to 61 in 38. Each row is
// spent once its successor is created, and Respawn's limit on active enemies spreads them over
// time.
constexpr Chain kChainsE[] = {{57, 29, 68, 40, 6},  {68, 40, 62, 39, 12}, {43, 34, 51, 48, 6},  {51, 48, 55, 36, 6},
                              {55, 36, 52, 49, 6},  {47, 27, 69, 41, 12}, {69, 41, 61, 38, 6},  {46, 32, 49, 46, 6},
                              {49, 46, 53, 50, 12}, {45, 53, 43, 34, 12}, {54, 51, 50, 47, 12}};
void BlockE() {
  R320Work& w = *g_work;
  for (const Chain& c : kChainsE) RespawnToPlayer(c.a, c.s, c.b, c.t, c.arg);
  // Firing and resting take turns. Set to 120, the counter stays at zero or above for 120 passes,
  // rests from -1 to -75, and at -76 starts the next burst.
  if (--w.gunBurst < 0)
    for (int g : {kGunC, kGunD, kGunE}) GunFire(g, false);
  if (w.gunBurst < -75) {
    w.gunBurst = 120;
    for (int g : {kGunC, kGunD, kGunE}) GunFire(g, true);
  }
  // These come after the burst code, so a hold wins even on the frame a burst begins.
  if ((Global(70) || Global(71)) && ActorIsActive(S(27))) GunFire(kGunE, false);
  if (Global(71) && ActorIsActive(S(27))) GunFire(kGunC, false);
  if (Global(72) && ActorIsActive(S(27))) GunFire(kGunE, false);
  if (Global(73) && ActorIsActive(S(37))) GunFire(kGunD, false);
  if (Global(74)) GunFire(kGunC, false);
  // Switches the area on once the gunner has fallen but is still live, and only until the matching
  // blast is ordered.
  if (!Global(kGlobalBlast5) && Live(S(37)) && !ActorIsActive(S(37))) AreaEnable(149, 1);
  if (!Global(kGlobalBlast6) && Live(S(27)) && !ActorIsActive(S(27))) AreaEnable(148, 1);
  if (!Global(kGlobalBlast7) && Live(S(32)) && !ActorIsActive(S(32))) AreaEnable(150, 1);
}

}  // namespace

void R320Frame() {
  if (!g_work) return;
  // Runs before the blocks, so it works with the active count left by the previous frame or by a
  // cull.
  AllyBlock();
  // Each block has a window opened by one flag and closed by later ones: A ends with blast 3 or
  // gun B, C with gun B, D gives way to E at the final assault.
  if (RoomFlagIs(kFlagSquadA) && !RoomFlagIs(kFlagBlast3) && !RoomFlagIs(kFlagGunB)) BlockA();
  if ((RoomFlagIs(kFlagSquadA) || RoomFlagIs(kFlagSquadB)) && !RoomFlagIs(kFlagBlast2) && !Global(kGlobalOrder2) &&
      !RoomFlagIs(kFlagBlast4))
    BlockB();
  if (RoomFlagIs(kFlagSquadB) && !RoomFlagIs(kFlagGunB)) BlockC();
  if (RoomFlagIs(kFlagReinforce) && !RoomFlagIs(kFlagFinal)) BlockD();
  if (RoomFlagIs(kFlagFinal)) BlockE();
  g_work->activeCount = CountActive();
  // Waits until gun E exists; from the moment its data is no longer bound, area 54 is kept off.
  if (ModelObject* e = Gun(kGunE); e && !(e->flags & UNIT_DATA_BOUND)) AreaEnable(54, 0);
}
