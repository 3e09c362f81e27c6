/*
 * Drives a timid creature that sits, turns on the spot, and hops or flies off when the player or a
 * raised alert is near; a hit kills it unless its kind is one of four exceptions. Move settles
 * hits first, then runs the current routine, then pushes the body out of other units and the
 * background. That last part counts blocked frames, which the next frame's states read to steer
 * round obstacles. A scared unit raises an alert that can scare others, and the in-air flag, set
 * again on each airborne frame, decides how hits, deaths and collision are handled.
 */
#include "prog/em/em28.h"

#include <cmath>

#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

const char EM28_MODULE_FILE[] = "rel\\em28.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kModel = 3, kTexture = 4, kTexture1 = 5, kDropTextures = 6, kEffects = 10 };
enum : uint32_t { kDropMotion = 24, kDropFrames = 15 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay4 = MOT_PLAY_LOOP, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// Radians per frame: kSitTurn is pi/128 (about 1.4 degrees), kFastTurn and kTakeOffSide pi/16
// (11.25), kHopSide pi/5 (36), kFlightSide pi/32 (about 5.6).
constexpr float kSitTurn = 0.0245437f, kFastTurn = 0.19635f, kHopSide = 0.62831855f, kTakeOffSide = 0.19634955f,
                kFlightSide = 0.09817477f;
constexpr float kGravity = 15.0f, kLedge = 250.0f;

// Entries 5 to 7 swap with 8 to 10, and 12 to 14 with 15 to 17; the other listed entries map to
// themselves. The table must stay its own inverse, or mirroring twice would not restore a pose.
const EmMirrorTable<80> kMirror{0, 1, 2, 3, 4, 8, 9, 10, 5, 6, 7, 11, 15, 16, 17, 12, 13, 14};

bool InAir(const Em28* u) { return (u->typeFlags & EM28_IN_AIR) != 0; }
bool FlyingOff(const Em28* u) { return (u->placeFlags & EM28_PLACE_FLY_OFF) != 0; }

void TurnToTarget(Em28* u, float max) {
  u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->targetYaw, max));
}
// While its move is cut short, the target yaw moves toward its turning side.
void SideStep(Em28* u, float step) {
  // The count must pass 3, so brushing something for a frame or two does not change the course. In
  // a hop the target moves 36 degrees a frame while the body follows by at most 11.25, so the
  // target runs ahead until the way is free.
  if (u->blocked > 3) u->targetYaw = MathWrapAngle(u->targetYaw + (u->turnLeft ? step : -step));
}
// Away from the player, give or take a quarter turn; a turning side drawn.
void AimAway(Em28* u) {
  const EnemyBase* player = EmTypePlayer();
  const float away = player ? MathYawTo(&player->position, &u->position) : u->rotation.y;
  u->targetYaw = MathWrapAngle(away + MathRandSF() * kPi / 2.0f);
  u->turnLeft = static_cast<uint8_t>(EmTypeRand() & 1);
}
void PartEffect(Em28* u, int number) { EmEffectSpawn(u, 0, nullptr, nullptr, EM28_BANK, number, 0, 0, u); }
void RaiseAlert(const Em28* u) {
  // An alert already raised is kept, so its point stays where the first frightened unit put it.
  if (!EmTypeAlertRaised()) EmTypeAlertRaise(u->position);
}

void Sit(Em28* u) { EmSetMoveState(u, EM28_SIT); }
// After an idle or a drop: the sit again, or on a random bit the turn.
void SitOrTurn(Em28* u) { EmSetMoveState(u, (EmTypeRand() & 1) ? EM28_TURN : EM28_SIT); }

// Three draws in four hop and one flies. The cooldown of 15 to 29 frames keeps GroundChecks from
// restarting the escape each frame while the player stays close; once it runs out, a unit still in
// range is frightened afresh.
void Fright(Em28* u) {
  EmSetMoveState(u, (EmTypeRand() & 3) ? EM28_HOP : EM28_FLY);
  u->scareCooldown = static_cast<int32_t>(15 + EmTypeRand() % 15);
}

void DropObject(Em28* u) {
  const uint32_t eighth = EmTypeRand() % 8, third = EmTypeRand() % 3;
  const Em28Drop drop = Em28DropOf(eighth, third);
  // Set before the blocks are looked up, so a drop that fails is not tried again and one unit
  // drops at most one object.
  u->typeFlags |= EM28_DROPPED;
  const EmBlock model = EmPackSlot(u, drop.modelSlot), texture = EmPackSlot(u, kDropTextures);
  if (!model || !texture)
    return EmTypeReport(u, model ? kDropTextures : drop.modelSlot, "(a dropped object's block) is absent: nothing is dropped");
  EmObjemPort& objem = EmObjemPortGet();
  ModelObject* object = objem.EmHeldObjectCreate(model, texture, &u->position, &u->rotation, 1, drop.kind);
  if (!object) return;
  const int area = AreaDropItem(&u->position, drop.item, 0, 255, -1, nullptr, -1);
  // A negative result means no area item was made; the object then stays without one but still
  // gets its hit shape, effect and sound below.
  if (area >= 0) {
    AreaBindItemModel(area, object);
    objem.EmHeldObjectSetArea(object, area);
  }
  objem.EmHeldObjectSetHitShape(object, 100.0f, 10.0f, nullptr);
  objem.EmHeldObjectSetHitEffect(object, EM28_BANK, 1);
  objem.EmHeldObjectSetHitSound(object, 1, 6, u->id);
}

// The sit, its idles (step 2) and its drop (step 3).
void SitState(Em28* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 11, EM_NO_KEYS, 30, kPlay5);
  switch (u->routine[2]) {
    case 1:
      // Decided only at the end of a sit cycle, where half the draws keep sitting. Per cycle,
      // motion 12 comes up 3/8 of the time; the remaining 1/8 splits into 1/32 for the drop and
      // 3/32 for motion 23, or all 1/8 for motion 23 when dropping is ruled out.
      if (!EmCycled(EmTypeStep(u)) || !(EmTypeRand() & 1)) return;
      if (EmTypeRand() & 3) {
        EmTypePlay(u, 12, EM_NO_KEYS, 10, kPlay1);
      } else if ((u->placeFlags & EM28_PLACE_NO_DROP) || (EmTypeRand() & 3) || (u->typeFlags & EM28_DROPPED)) {
        EmTypePlay(u, 23, EM_NO_KEYS, 10, kPlay1);
      } else {
        EmTypePlay(u, kDropMotion, EM_NO_KEYS, 10, kPlay1);
        u->stateTimer = kDropFrames;
        u->routine[2] = 3;
        return;
      }
      u->routine[2] = 2;
      return;
    case 2:
      if (EmEnded(EmTypeStep(u))) SitOrTurn(u);
      return;
    default: {
      const uint16_t status = EmTypeStep(u);
      // The object appears when the timer runs out partway through the motion, not at its end; the
      // flag test keeps it to one.
      if (!(u->typeFlags & EM28_DROPPED) && EmTimerRun(u->stateTimer)) DropObject(u);
      if (EmEnded(status)) SitOrTurn(u);
      return;
    }
  }
}

void Turn(Em28* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, (EmTypeRand() & 1) ? 13 : 14, EM_NO_KEYS, 10, kPlay5);
    u->targetYaw = MathRandSF() * kPi;
    // Here the timer counts motion cycles, 3 to 7 of them, not frames.
    u->stateTimer = static_cast<int32_t>(3 + EmTypeRand() % 5);
  }
  TurnToTarget(u, kSitTurn);
  // The blocked count comes from the end of the previous Move, so this gives up after more than 30
  // blocked frames in a row.
  if (u->blocked > 30) return Sit(u);
  if (EmCycled(EmTypeStep(u)) && --u->stateTimer <= 0) Sit(u);
}

void Hop(Em28* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 15, 26, 3, kPlay5);
    AimAway(u);
    // Two different units: stateTimer counts 3 to 5 hop cycles, while stateTimer2 counts frames,
    // 30 to 59 before the first change of heading and 15 to 29 between later ones. Each change is
    // up to 45 degrees either way.
    u->stateTimer = static_cast<int32_t>(3 + EmTypeRand() % 3);
    u->stateTimer2 = static_cast<int32_t>(30 + EmTypeRand() % 30);
    PartEffect(u, 0);
    EmTypeSound(u, 2);
    RaiseAlert(u);
  }
  if (EmTimerRun(u->stateTimer2)) {
    u->stateTimer2 = static_cast<int32_t>(15 + EmTypeRand() % 15);
    u->targetYaw = MathWrapAngle(u->targetYaw + MathRandSF() * kPi / 4.0f);
  }
  TurnToTarget(u, kFastTurn);
  SideStep(u, kHopSide);
  if (EmCycled(EmTypeStep(u)) && --u->stateTimer <= 0) Sit(u);
}

// One step of a fall or flight: gravity, the velocity turned into the world, and the floor searched
// from 600 above the last height while it falls; true when it landed (without a floor under it, at
// the miss height).
bool FlightStep(Em28* u) {
  u->velocity.y -= kGravity;
  Vec4 v;
  // The velocity is kept in the unit's own frame, z forward; w is 0 so that the world matrix turns
  // it without adding its translation.
  const Vec4 local{u->velocity.x, u->velocity.y, u->velocity.z, 0.0f};
  MtxApplyVector(&u->world, &local, &v);
  const float before = u->position.y;
  u->position.x += v.x, u->position.y += v.y, u->position.z += v.z;
  // No floor is looked for while rising. From an upward speed of 100 the steps are 85, 70, 55, 40,
  // 25 and 10, a climb of 285, and the seventh step, -5, is the first to test the floor.
  if (u->velocity.y >= 0.0f) return false;
  // Searched from the height before this step, so a fast fall that passes through the floor within
  // one frame still finds it and is put back on top.
  const float floor = EmTypeFloorAt(Vec4{u->position.x, before, u->position.z, 1.0f});
  if (floor <= u->position.y) return false;
  u->position.y = floor;
  u->velocity.y = 0.0f;
  return true;
}

void Fly(Em28* u) {
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 17, 27, 3, kPlay1);
      AimAway(u);
      EmTypeSound(u, 2);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      if (!FlyingOff(u)) {
        TurnToTarget(u, kFastTurn);
        SideStep(u, kTakeOffSide);
      }
      if (!EmEnded(EmTypeStep(u))) return;
      if (FlyingOff(u)) {
        // A unit flying off leaves with its collision switched off; step 3 must switch it on again
        // after landing.
        EmTypeCollision(u, false);
        EmTypeSoundOf(u, 6, (u->placeFlags & EM28_PLACE_FLY_OFF_A) ? 11 : 0, &u->position);
      }
      EmTypePlay(u, 18, 28, 3, kPlay4);
      // Flying off uses a fixed launch; an ordinary flight draws 150 to 250 up and 150 to 200
      // forward. Control then falls through, so the first flight step happens in this same frame.
      u->velocity = FlyingOff(u) ? Vec4{0.0f, 100.0f, 150.0f, 0.0f}
                                 : Vec4{0.0f, 150.0f + MathRandF() * 100.0f, 150.0f + MathRandF() * 50.0f, 0.0f};
      PartEffect(u, 0);
      RaiseAlert(u);
      u->routine[2] = 2;
      [[fallthrough]];
    }
    case 2:
      u->typeFlags |= EM28_IN_AIR;
      if (!FlyingOff(u)) TurnToTarget(u, kFastTurn);
      if (u->blocked > 3) u->targetYaw = MathWrapAngle(u->targetYaw + kFlightSide);
      EmTypeStep(u);
      if (!FlightStep(u)) return;
      EmTypePlay(u, 19, 29, 3, kPlay1);
      u->routine[2] = 3;
      return;
    default:
      if (!EmEnded(EmTypeStep(u))) return;
      // Must come before the flag is cleared below, since FlyingOff reads that flag and the
      // collision would otherwise stay off.
      if (FlyingOff(u)) EmTypeCollision(u, true);
      u->placeFlags &= ~EM28_PLACE_FLY_OFF;
      EmSetMoveState(u, EM28_HOP);
      return;
  }
}

// After the ground states: every fourth frame a floor more than 250 below sends it flying, and the
// fright test.
void GroundChecks(Em28* u) {
  // The set number spreads the floor searches over four frames: unit 5 tests on frames 1, 5, 9 and
  // so on.
  if ((g_SystemWork->game.frameCounter & 3) == (u->setNumber & 3u)) {
    const float floor = EmTypeFloorAt(u->position);
    if (floor < u->position.y - kLedge) return EmSetMoveState(u, EM28_FLY);
  }
  if (InAir(u) || u->scareCooldown > 0 || FlyingOff(u)) return;
  bool scared = EmTypePlayer() && EmWithin(u->playerDist2, EM28_FRIGHT_RANGE);
  if (!scared && EmTypeAlertRaised()) scared = MathDistance(&u->position, &EmTypeAlertPoint()) < EM28_ALERT_RANGE;
  if (!scared && StatFlagTest(EM_STAT_NOTICE_FAR)) scared = EmTypePlayer() && EmWithin(u->playerDist2, EM28_FAR_RANGE);
  if (scared) Fright(u);
}

void RunMove(Em28* u) {
  static void (*const kMove[EM28_MOVE_STATES])(Em28*) = {SitState, Turn, Hop, Fly};
  // Read before the dispatch because the state may change itself. A frame that began in flight
  // skips the ground checks even if it ended by switching to the hop.
  const uint8_t sub = u->routine[1];
  EmDispatch(u, kMove);
  if (sub != EM28_FLY && u->routine[0] == EM_ROUTINE_NORMAL) GroundChecks(u);
}

void Flinch(Em28* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 16, EM_NO_KEYS, 0, kPlay1);
  if (EmEnded(EmTypeStep(u))) Sit(u);
}

// The last frames of both deaths: the burnt look, and at the motion's end state bit 8 and the drop
// item.
void DeathEnd(Em28* u, uint16_t status) {
  if (u->typeFlags & EM28_BURNT) EmTypeDarken(u);
  // routine[3] marks the end as handled, so the item is dropped once although this runs on every
  // later frame.
  if (!EmEnded(status) || u->routine[3]) return;
  u->routine[3] = 1;
  EmFlagSet(u, 8);
  EmDropItem(u);
}

void DieOnGround(Em28* u) {
  if (EmEnterStep(u)) {
    EmFlagClear(u, 5);
    const uint32_t pick = EmTypeRand() % 3;
    if (pick == 0) {
      // The step limit of pi lets the body face the hit position at once, whatever its yaw; the
      // other two motions keep the present yaw.
      u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->hitRecord.position, u->rotation.y, kPi));
      EmTypePlay(u, 22, EM_NO_KEYS, 3, kPlay1);
    } else {
      EmTypePlay(u, pick == 1 ? 25 : 16, EM_NO_KEYS, 3, kPlay1);
    }
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    u->stateTimer = 14;
  }
  // The test for a positive timer keeps the sound from being triggered again once the countdown is
  // over.
  if (u->stateTimer > 0 && EmTimerRun(u->stateTimer)) {
    const FrameObject* part = ModelGetPart(u, 0);
    EmTypeSound(u, 1, part ? &part->jointWorld : nullptr);
  }
  DeathEnd(u, EmTypeStep(u));
}

void DieInAir(Em28* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 20, EM_NO_KEYS, 3, kPlay1);
  // The body keeps falling with its last velocity, and motion 21 and the end of the death wait for
  // the landing. The in-air flag is renewed here each frame because Move clears the frame bits.
  if (u->routine[2] == 1) {
    u->typeFlags |= EM28_IN_AIR;
    EmTypeStep(u);
    if (u->typeFlags & EM28_BURNT) EmTypeDarken(u);
    if (!FlightStep(u)) return;
    EmTypePlay(u, 21, EM_NO_KEYS, 3, kPlay1);
    EmFlagClear(u, 5);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    EmTypeSound(u, 1);
    u->routine[2] = 2;
  }
  DeathEnd(u, EmTypeStep(u));
}

void RunDamage(Em28* u) {
  static void (*const kDamage[])(Em28*) = {Flinch};
  EmDispatchDamage(u, kDamage);
}
void RunDie(Em28* u) {
  static void (*const kDie[])(Em28*) = {DieOnGround, DieInAir};
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  EmDispatchDamage(u, kDie);
}

void Kill(Em28* u) {
  u->hp = 0;
  EmTypeRecordKill(u);
  // HitCheck runs before Move clears the frame bits, so InAir still tells how the last frame
  // ended.
  EmSetRoutine(u, EM_ROUTINE_DYING, InAir(u) ? EM28_DIE_AIR : EM28_DIE_GROUND);
}

// Kind 22, 23 and 42 only frighten; kind 14 leaves 1 hit point and frightens; any other kills.
void HitCheck(Em28* u) {
  // The alert is tested before the hit record, so a unit it kills is marked burnt and takes no hit
  // that frame; the mark makes both deaths darken the model.
  if (u->hp > 0 && EmTypeAlertKills(u)) {
    u->typeFlags |= EM28_BURNT;
    return Kill(u);
  }
  if (!EmTypeTakeHit(u) || u->hp <= 0) return;  // a dead body takes no more hits
  switch (const uint8_t kind = u->hitRecord.kind) {
    case 22: case 23: case 42: break;
    case 14:
      EmSpawnHitEffect(u, EM28_BANK, 0, 0, 0, 0);
      EmSpawnHitEffect(u, EM28_BANK, 2, 0, 0, 0);
      u->hp = 1;
      break;
    default:
      EmTypeSound(u, 0);
      EmSpawnHitEffect(u, EM28_BANK, 0, 0, 0, 0);
      if (kind != 25 && kind != 31 && kind != 32) EmSpawnHitEffect(u, EM28_BANK, 2, 0, 0, 0);
      return Kill(u);
  }
  // A unit already in the air keeps its flight, since a new state would restart the take-off in
  // mid-air.
  if (!InAir(u)) EmSetMoveState(u, (EmTypeRand() & 1) ? EM28_FLY : EM28_HOP);
}

void Em28Init(Em28* u) {
  const bool second = u->variant == 1;
  // On failure nothing below runs, so no move state is set and the body and hit shape stay
  // unprepared.
  if (!EmTypeSetBody(u, kModel, second ? kTexture1 : kTexture,
                     second ? "XFile\\Em\\em28\\em2800.pmd" : "XFile\\Em\\em28\\em2801.pmd"))
    return;
  u->typeFlags &= ~EM28_IN_AIR;
  EmFlagSet(u, 3);
  EmFlagSet(u, 1);
  EmTypeSetMirror(u, kMirror);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{500.0f, 500.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 3, 0, &centre, &size, 2);
  EmHitClear(&u->hitRecord);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 300.0f, 200.0f, 200, 500.0f, 3, 0x2000, 10);
  EmFlagSet(u, 11);
  HitShapeInit(u, 0, 0, -130, 200, 100, 3, 5);
  EmTypeRegisterEffects(u, kEffects);
  u->typeFlags = 0;
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  EmFlagSet(u, 5);
  EmSetMoveState(u, FlyingOff(u) ? EM28_FLY : EM28_SIT);
  EmTypePlay(u, 11, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

Em28Drop Em28DropOf(uint32_t eighth, uint32_t third) {
  // One draw in eight gives the first set. Of the rest a third give the second, 7/24 overall, and
  // 7/12 the last: eighth 3 with third 2 returns {299, 9, 8}.
  if (eighth % 8 == 0) return {300, 10, 9};
  return third % 3 == 2 ? Em28Drop{299, 9, 8} : Em28Drop{298, 8, 7};
}

void Em28::Move() {
  // Skipped before Init has run, because Init is what clears the hit record and sets up the body.
  if (routine[0] != EM_ROUTINE_INIT) HitCheck(this);
  EmTimerDown(scareCooldown);
  typeFlags &= ~EM28_FRAME_BITS;
  static void (*const kRoutines[])(Em28*) = {Em28Init, RunMove, RunDamage, RunDie};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  // Taken after the routine has moved the unit, so the blocked test compares only what the push
  // and the background check changed.
  const Vec4 before = position;
  UnitPushApart(this);
  HitBodyStep(&body);
  if (typeFlags & EM28_IN_AIR) HitBodyCheckBgMask(&HitSysSat, this, 0);
  else HitBodyCheckBg(&HitSysSat, this, 0);
  // Counts blocked frames in a row; one free frame puts it back to 0.
  blocked = EmTypeBlocked(this, before) ? blocked + 1 : 0;
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em28, EM28_MODULE_FILE);
