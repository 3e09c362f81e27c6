/*
 * Builds the player's unit and runs its frame. The constructor takes hit points and the data block
 * from SystemWork and makes the unit g_PlayerUnit; companions and body must be set up next,
 * because PlPlaceAtStart already runs a Move that uses both. Move clears the last frame's marks,
 * reads input, runs the PlMainStateTable routine picked by routine[0], then settles pose,
 * collision, weapon and opacity from what that routine left. SystemWork's game record owns the hit
 * points: the health functions read it directly, and the unit's hp is a copy that Move refreshes.
 */
#include "prog/player/base/player_base.h"

#include <array>
#include <cmath>
#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int kMemAreaCurrent = 13;
constexpr uint32_t kEnemyFlagSquashed = 3;  // state bit 3, cleared at the top of every frame
constexpr uint32_t kModelFlagsPlayer = 0x7000000;
constexpr uint8_t kDrawClassPlayer = 7;  // two passes: the nodes flagged MODEL_DATA_SECOND_SET apart
constexpr uint32_t kHitBodyFlags = 0x1000;
constexpr float kFloorRayAhead = 800.0f;
constexpr uint32_t kFloorRowBit = 0x4;
// A full near fade takes 16 frames either way: going down, 15 steps bring 255 to 15 and the
// sixteenth gives 0.
constexpr uint8_t kAlphaStep = 16;
// Least upward part of a floor normal that counts as flat; for a unit normal, 0.8 is a slope of
// about 37 degrees.
constexpr float kFlatFloor = 0.8f;
constexpr uint32_t kRoutineIdle = 0;

void SetRoutine(PlayerBase* p, uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  p->routine[0] = a, p->routine[1] = b, p->routine[2] = c, p->routine[3] = d;
}

int IntOf(float v) { return static_cast<int>(std::trunc(v)); }
bool SameIntegers(const Vec4& a, const Vec4& b) {
  return IntOf(a.x) == IntOf(b.x) && IntOf(a.y) == IntOf(b.y) && IntOf(a.z) == IntOf(b.z);
}

// Without a floor the normal is straight up, so a unit in the air passes PlNearFade's flatness
// test.
Vec4 FloorNormal(const ModelObject* unit) {
  return unit->floor ? HitNormalAt(unit->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
}

}  // namespace

// The identity, with the left and right limbs exchanged.
constexpr std::array<uint16_t, PL_JOINT_REMAP_ENTRIES> MakeRemap() {
  std::array<uint16_t, PL_JOINT_REMAP_ENTRIES> t{};
  for (uint16_t i = 0; i < PL_JOINT_REMAP_ENTRIES; ++i) t[i] = i;
  // Each pass writes both directions of a pair, 5 with 11 up to 10 with 16, so the table is its
  // own inverse: mapping a joint twice gives it back.
  for (uint16_t i = 5; i <= 10; ++i) t[i] = static_cast<uint16_t>(i + 6), t[i + 6] = i;
  for (uint16_t i = 18; i <= 21; ++i) t[i] = static_cast<uint16_t>(i + 4), t[i + 4] = i;
  t[26] = 27, t[27] = 26;
  return t;
}
const std::array<uint16_t, PL_JOINT_REMAP_ENTRIES> PlJointRemap = MakeRemap();

// Move indexes this by routine[0], so the order must follow the PL_MAIN_ values. Entry 4 starts
// null, and Move falls back to idle while it is.
EmRoutine PlMainStateTable[PL_MAIN_STATES] = {PlStateNormal, PlStateDamage, PlStateDie,    PlStateOwn,
                                              nullptr,       PlStateEvent,  PlStateSpecial};

PlayerBase* PlayerOf(EnemyBase* unit) { return dynamic_cast<PlayerBase*>(unit); }

PlayerBase* PlPlayer() {
  ModelObject* unit = g_PlayerUnit;
  // The live test comes before the cast, because dynamic_cast reads the object itself and a
  // dropped unit may no longer be one.
  if (!unit || !UnitIsLive(unit)) return nullptr;
  return dynamic_cast<PlayerBase*>(unit);
}

// ---- Construction ------------------------------------------------------------------------------------

PlayerBase::PlayerBase() {
  SystemWork& sw = *g_SystemWork;
  playerFlags = 0;
  g_PlayerUnit = this;
  hp = sw.game.playerHp;
  hpMax = sw.game.playerHpMax;
  dataBlock = ownDataBlock = static_cast<uint8_t*>(sw.playerData);
  PlDataReset();
  // The memory arrives zeroed and the table is constructed in place. When the area has no room the
  // pointer stays null, so users of motionTable and eventHooks must allow for that.
  if (void* m = MemAllocClear(sizeof(PlMotionTable), "player motion table", 0, 0, kMemAreaCurrent, 16))
    motionTable = new (m) PlMotionTable();
  if (void* h = MemAllocClear(sizeof(PlEventHooks), "player event hooks", 0, 0, kMemAreaCurrent, 16))
    eventHooks = new (h) PlEventHooks();
  playerFlags |= PL_FLAG_NO_WEAPON_YET;
}

// Resets the shared companions in place; headLook is left to PlInitBody. PlBodyPartsInit wipes the
// node records, so this must run before a body node is added.
void PlCreateCompanions(PlayerBase* player) {
  player->weaponHolder = PlWeaponHolder{};
  PlBodyPartsInit(&player->bodyParts, player);
  PlPushInit(&player->pushFinder, player);
  player->twistSource = PlTwistSource{};
  UnitSlideInit(&player->slide);
}

void PlInitBody(PlayerBase* player) {
  PlHeadLookInit(&player->headLook, player);
  player->flags |= kModelFlagsPlayer;
  player->drawClass = kDrawClassPlayer;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 0.0f};
  ModelVolumeSet(&player->volume, 0, 1, &centre, &size, 1);
  HitBodyInit(&player->body, 0.0f, -200.0f, 0.0f, kPlBodyRadius, kPlBodyPush, 400, 800.0f, 1, kHitBodyFlags,
              PL_BODY_SIZE_FRAMES);
  // PlUnitAimPoint reads these fields: with a zero offset, the player's aim point is joint 2
  // itself.
  player->aimPart = 2;
  player->aimOffset[0] = player->aimOffset[1] = player->aimOffset[2] = 0.0f;
  HitShapeInit(player, 0.0f, -30.0f, 0.0f, 200.0f, 100.0f, 2, HIT_SHAPE_ACTIVE);
  // The further shapes live in the unit's own extraShapes, so they need no allocation and last as
  // long as the unit.
  HitShapeAdd(player, &player->extraShapes[0], 0.0f, 0.0f, 0.0f, 210.0f, 130.0f, 3, HIT_SHAPE_ACTIVE);
  HitShapeAdd(player, &player->extraShapes[1], 0.0f, 0.0f, 0.0f, 120.0f, 80.0f, 5, HIT_SHAPE_ACTIVE);
  HitShapeAdd(player, &player->extraShapes[2], -20.0f, -300.0f, 0.0f, 170.0f, 300.0f, 19, HIT_SHAPE_ACTIVE);
  HitShapeAdd(player, &player->extraShapes[3], 20.0f, -300.0f, 0.0f, 170.0f, 300.0f, 23, HIT_SHAPE_ACTIVE);
  player->jointRemap = PlJointRemap.data();
  player->opacity = 1.0f;
  player->actionTimer = 0;
  // The table outlives the unit, so a routine put in entry 0 during an earlier player's life would
  // otherwise carry over to this one.
  PlMainStateTable[PL_MAIN_NORMAL] = PlStateNormal;
  player->kindCounter = 0;
  player->waterEffects = nullptr;
  player->voiceHandle = 0;
  player->hitBodyArg = 0;
  player->waterWord = 0;
  player->playerFlags |= PL_FLAG_NEAR_FADE;
  ModelLinkPartMatrices(player);
  player->ChainInit();
  if (g_SystemWork->game.playerKind == PL_KIND_MAIN)
    for (PlPoseChannel& c : player->bodyParts.poseChannels) c = PlPoseChannel{};
}

void PlPlaceAtStart(PlayerBase* player) {
  const SystemWorkGame& g = g_SystemWork->game;
  player->flags |= 0x200000;
  player->rotation.y = g.playerAngle;
  const Vec4 start{g.playerPos[0], g.playerPos[1], g.playerPos[2], 1.0f};
  ModelSetPos(player, &start);
  player->Update();
  player->idleStartFrame = player->idleBlendFrames = 0;
  SetRoutine(player, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, 1);
  // One whole Move starts the idle state and links the parts, so the unit does not enter its first
  // ordinary frame unposed.
  player->Move();
  ModelMotUpdate(player);
  ModelMotUpdate(player);
  // The background check may shift the unit, so the update is repeated after it and the positions
  // are saved last; saved earlier, they would hold the uncorrected start point.
  HitBodyCheckBg(&HitSysSat, player, 0);
  player->Update();
  player->savedPos = player->startPos = player->position;
}

// ---- Hit points --------------------------------------------------------------------------------------

int PlHealthBase() { return g_SystemWork->game.playerKind == PL_KIND_PARTNER ? 600 : 1200; }

int PlHp() { return g_SystemWork->game.playerHp; }

// Sets the maximum by player kind and fills the hit points to it; the partner gets 600 whatever
// the kind. A system flag changes two kinds: long life raises the main kind from 1200 to 1860, and
// playing without the partner lowers kind 2 from 1560 to 1200.
void PlHpInit() {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  int16_t max;
  switch (g.playerKind) {
    case PL_KIND_MAIN: max = (sw.sysFlags & PL_SYS_LONG_LIFE) ? 1860 : 1200; break;
    case PL_KIND_PARTNER: max = 600; break;
    case PL_KIND_2: max = (sw.sysFlags & PL_SYS_NO_PARTNER) ? 1200 : 1560; break;
    case PL_KIND_3: max = 1680; break;
    case PL_KIND_4: max = 2400; break;
    case PL_KIND_5: max = 1860; break;
    default: max = 1200; break;
  }
  g.playerHpMax = max;
  g.playerHp = max;
  g.partnerHp = g.partnerHpMax = 600;
}

void PlGameStartInit() {
  PlHpInit();
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax;
  ReadWeaponModuleFree();
  g.playerSet |= 1u;
}

// Changes the speed for the main kind alone, and gives the weapon the same speed so its motion
// keeps step with the body's.
void PlSetMotionSpeed(float speed) {
  if (g_SystemWork->game.playerKind != PL_KIND_MAIN) return;
  PlayerBase* p = PlPlayer();
  if (!p) return;
  p->motion.speed = speed;
  WeaponSetMotionSpeed(p->weaponHolder.mainWeapon, speed);
}

// Returns 0 from two thirds of the base upward, 1 from one third, 2 below. Multiplying by 3 avoids
// rounding: with base 1200, 800 gives 0, 400 gives 1 and 399 gives 2. The base is not the maximum,
// so a kind with 2400 hit points stays at 0 down to 800.
int PlHealthClass() {
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerKind > PL_KIND_5) return 2;
  const int base = PlHealthBase();
  if (g.playerHp * 3 >= 2 * base) return 0;
  return g.playerHp * 3 < base ? 2 : 1;
}

// Tests the main byte alone, so every normal sub-state passes, not just PL_NORMAL_IDLE; null reads
// false.
bool PlIsIdleState(const EnemyBase* unit) { return unit && unit->routine[0] == PL_MAIN_NORMAL; }

// Same limit as class 0 of PlHealthClass, except that the main kind with this weapon variant
// counts as healthy at any hit points. The figures come from SystemWork, not from the unit passed
// in.
bool PlIsHealthy(const PlayerBase*) {
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.playerKind == PL_KIND_MAIN && g.weaponId == WEAPON_PISTOL_KNIFE && g.weaponVariant == 2) return true;
  return g.playerHp * 3 >= 2 * PlHealthBase();
}

// ---- Sounds and parts --------------------------------------------------------------------------------

Vec4 PlPartPosition(const PlayerBase* player, int n) {
  if (n >= 0)
    if (const ModelPart* part = ModelGetJoint(const_cast<PlayerBase*>(player), n)) return part->jointWorld;
  return player->position;
}

uint32_t PlSound(PlayerBase* player, int category, int number, int part) {
  const Vec4 at = PlPartPosition(player, part);
  return SndSeRequest(category, number, &at.x, player->id, 0, &player->flags);
}

// ---- The per-frame steps -----------------------------------------------------------------------------

bool PlFloorFlagCheck(PlayerBase* player) {
  // Casts a ray 100 units above the unit's position toward a point 800 ahead, and sets the mark
  // when the surface it meets has kFloorRowBit in its parameter row. Attributes of 0 mean that
  // nothing was hit.
  if (!PlCanUseWeaponAction()) return false;
  const Vec4 from{player->position.x, player->position.y + 100.0f, player->position.z, 1.0f};
  const Vec4 to = PlFramePoint(player, 0.0f, 100.0f, kFloorRayAhead);
  Vec4 point, normal;
  const uint32_t attributes = HitCheckLine(&HitSysEat, &from, &to, &point, &normal, 0, 0);
  if (!attributes) return false;
  const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attributes));
  if (!row || !(row->lead & kFloorRowBit)) return false;
  StatFlagSet(PL_STAT_FLOOR_MARK);
  return true;
}

// One case runs per call, so the steps fall on separate frames: 1 plays the sound, 2 waits for a
// knife or reload press, 3 ends the view on the frame after that press. State 0 does nothing.
void PlLookBackStep(PlayerBase* player) {
  const uint64_t trg = g_PadWork.TRG;
  switch (player->lookState) {
    case 1:
      PlSound(player, 1, 2, 3);
      player->lookState = 2;
      break;
    case 2:
      if (trg & (PL_PAD_KNIFE | PL_PAD_RELOAD)) player->lookState = 3;
      break;
    case 3:
      PlScopeViewEnd(player);
      player->lookState = 0;
      break;
    default: break;
  }
}

bool PlPartnerDownCheck(PlayerBase* player) {
  EnemyBase* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  if (!partner || !UnitIsLive(partner) || partner->id != PARTNER_ID_ESCORTED) return false;
  if (g_SystemWork->game.partnerHp > 0) return false;
  // Damage, death, events and later normal sub-states are not interrupted. Once the special state
  // is set this test fails, so the switch happens once; Move calls this before picking the state
  // routine, so the special routine runs in the same frame.
  if (player->routine[0] != PL_MAIN_NORMAL || player->routine[1] > PL_NORMAL_WEAPON_READY) return false;
  SetRoutine(player, PL_MAIN_SPECIAL, 0, 0, 0);
  EmHitSetTimer(&player->hitRecord, player->hitRecord.state, 128);
  WeaponPutAway(player->weaponHolder.mainWeapon);
  return true;
}

void PlNearFade(PlayerBase* player) {
  const Vec4& eye = g_SystemWork->camera.eye;
  const bool fade =
      (player->playerFlags & PL_FLAG_NEAR_FADE) && eye.y >= player->position.y && FloorNormal(player).y >= kFlatFloor;
  // Both branches stop at the ends of the byte; a plain subtraction at 15 would wrap round to 255.
  if (fade)
    player->nearAlpha = player->nearAlpha > kAlphaStep ? static_cast<uint8_t>(player->nearAlpha - kAlphaStep) : 0;
  else
    player->nearAlpha =
        player->nearAlpha < 255 - kAlphaStep ? static_cast<uint8_t>(player->nearAlpha + kAlphaStep) : 255;
}

// fadeStep starts at 0, so the opacity holds still until a step is set. The weapon gets the same
// value and fades with the body.
void PlFadeStep(PlayerBase* player) {
  if (StatFlagTest(PL_STAT_FADE_OUT))
    player->opacity = std::fmax(0.0f, player->opacity - player->fadeStep);
  else
    player->opacity = std::fmin(1.0f, player->opacity + player->fadeStep);
  ModelSetOpacity(player, player->opacity);
  WeaponSetOpacity(player->weaponHolder.mainWeapon, player->opacity);
}

void PlKnifeToggle(PlayerBase* player) {
  const SystemWork& sw = *g_SystemWork;
  const uint8_t kind = sw.game.playerKind;
  if (!(kind == PL_KIND_MAIN || kind == PL_KIND_4 || (kind == PL_KIND_2 && (sw.sysFlags & PL_SYS_NO_PARTNER)))) return;
  // The order matters: letting go of the ready button drops the knife before the press is looked
  // at. A press without ready therefore selects it for this frame alone, while a press with ready
  // held switches it on or off.
  if (!(g_PadWork.ON & PL_PAD_READY)) player->playerFlags &= ~PL_FLAG_KNIFE;
  if (g_PadWork.TRG & PL_PAD_KNIFE) player->playerFlags ^= PL_FLAG_KNIFE;
}

void PlayerBase::SetPauseRun(int on) {
  EnemyBase::SetPauseRun(on);
  WeaponSetPauseRun(weaponHolder.mainWeapon, on);
  WeaponSetPauseRun(weaponHolder.subWeapon, on);
}

void PlayerBase::Move() {
  SystemWork& sw = *g_SystemWork;
  // Marks of the last frame go before any step runs, since the steps below set them anew.
  for (uint32_t flag : kPlFrameFlags) StatFlagClear(flag);
  EmFlagClear(this, kEnemyFlagSquashed);
  playerFlags &= ~PL_FLAGS_PER_FRAME;
  climbMark = 0;
  if (sw.game.currentRoom == PL_ROOM_FLOOR_MARKS) PlFloorFlagCheck(this);
  WeaponClearFrameWord(weaponHolder.mainWeapon);
  UnitSlideTrack(&slide);
  EmHitTick(&hitRecord);
  PlQuickTurnInput(this);
  PlAlertCheck(this);
  PlFaceChannelStep(&bodyParts);
  // Stays false while the player stands in step 1 of idle on the same whole-unit position; the
  // camera target below is then left alone.
  bool moved = !(SameIntegers(position, prevPosition) && routine[0] == PL_MAIN_NORMAL && routine[1] == PL_NORMAL_IDLE &&
                 routine[2] == 1 && !StatFlagTest(PL_STAT_STILL_BREATH));
  PlKnifeToggle(this);
  PlLookBackStep(this);
  PlPartnerDownCheck(this);

  // The main state. A state without a routine (an external routine never installed, an own routine
  // that is null, a byte past the table) runs nothing and returns to idle; an external routine whose
  // unit is gone gives control back.
  if (routine[0] == PL_MAIN_EXTERNAL && linkedUnit.Held() && !linkedUnit.Get()) PlClearExtRoutine();
  const EmRoutine state = routine[0] < PL_MAIN_STATES ? PlMainStateTable[routine[0]] : nullptr;
  if (state)
    state(this);
  else
    SetRoutine(this, PL_MAIN_NORMAL, PL_NORMAL_IDLE, 0, kRoutineIdle);

  // Eases the leftover turn out by half each frame, as 0.8, 0.4, 0.2, while the ready state is in
  // its first step.
  if (routine[0] == PL_MAIN_NORMAL && routine[1] == PL_NORMAL_WEAPON_READY && routine[2] == 0 && parts)
    parts->rotation.y *= 0.5f;
  rotation.y = MathWrapAngle(rotation.y);
  // Cleared after the state has run, so a value set since the last Move is seen by one run of it.
  actionTimer = 0;
  PlNearFade(this);

  UnitSlideStep(&slide);
  // Runs after the state, because it reads the routine bytes and the yaw that the state leaves.
  PlHeadLookStep(&headLook);
  PlTwistSet(&bodyParts, twistSource.twist);
  if (!(PlStatusOf(this) & PL_STATUS_EVENT)) PlTwistApply(this);
  FrameExtra();

  // The matrices are linked after the twist and FrameExtra, so joint rotations set up to here
  // reach the pose.
  ModelLinkPartMatrices(this);
  ModelAnchorApply(this);
  ModelFixRootOffset(this);
  // Kept to find out whether the push from other units or the background check moved the player,
  // which also counts as movement for the camera.
  const Vec4 before = position;
  UnitPushApart(this);
  HitBodyCheckBg(&HitSysSat, this, hitBodyArg);
  if (!SameIntegers(before, position)) moved = true;
  HitBodyStep(&body);
  ModelFixRootOffset(this);

  PlHolderStep(&weaponHolder);
  ChainMove();
  PlFootSound(this);
  // Stored after collision, so the next frame compares against the settled position.
  ModelStorePrevPos(this);
  PlFadeStep(this);
  if (moved) {
    const Vec4 floorNormal = FloorNormal(this);
    CamSetTargetMatrix(&world, &floorNormal);
  }
  float height = 0.0f;
  if (PlEffectPortGet().EffWaterHeight(&position, &height) && height > position.y) PlWaterStep(this);
  flags &= ~EM_FLAG_ON_PLATFORM;
  // Copied last, so damage written to SystemWork during this frame already shows; a value written
  // to the unit's hp alone is lost here.
  hp = static_cast<int16_t>(PlHp());
}
