/*
 * Runs a flying enemy as four routines: set-up, moves, the fall after a hit, and death. Each frame
 * Move first lets DamageCheck switch the routine, then runs the current one, then resolves
 * collisions. The flying and falling states set the shared speeds side, climb and forward, and
 * Em23FlightStep turns them into a new position and reports a landing. A hit leads to the fall
 * whatever damage it did; hp is read at the landing, and decides between death and a new take-off.
 * Set-up has to come first, because it gives the body, the first pose and the cruise height.
 */
#include "prog/em/em23.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

const char EM23_MODULE_FILE[] = "rel\\em23.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kEffects = 3, kModel = 4, kPose0 = 5, kPose1 = 6, kTexture = 7 };
enum : int { kBank = 27 };
enum : uint32_t { kBackgroundMask = 0x100000 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
const char* const kPoseModels[2] = {"XFile\\Em\\em23\\em2301.pmd", "XFile\\Em\\em23\\em2302.pmd"};

const EmMirrorTable<80> kMirror{0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 6, 7, 8, 9, 14, 15, 17, 16, 21, 22, 23, 18, 19, 20};

// Five key tables shared out by set number: set 7 gives 35 + 2 = 37.
uint32_t TakeOffKeys(const Em23* u) { return 35 + u->setNumber % 5; }

// The idle of the perches: motion 8, 9, 10 (key 27) or 11 (key 28) by a draw.
void PlayIdle(Em23* u) {
  switch (EmTypeRand() % 4) {
    case 0: EmTypePlay(u, 8, EM_NO_KEYS, 5, kPlay5); break;
    case 1: EmTypePlay(u, 9, EM_NO_KEYS, 5, kPlay5); break;
    case 2: EmTypePlay(u, 10, 27, 5, kPlay5); break;
    default: EmTypePlay(u, 11, 28, 5, kPlay5); break;
  }
}

// The range doubles to 10000 while the notice-far flag is set. Without a player the answer is
// false, so a perched unit stays put.
bool PlayerNear(const Em23* u) {
  return EmTypePlayer() && (EmWithin(u->playerDist2, 5000.0f) || (StatFlagTest(EM_STAT_NOTICE_FAR) && EmWithin(u->playerDist2, 10000.0f)));
}

// Zeroes the flight speeds because the take-off is carried by the motion's root motion; no flight
// step runs until it ends. The new heading is the current one plus a random part of a quarter
// turn.
void StartTakeOff(Em23* u) {
  EmTypePlay(u, 13, TakeOffKeys(u), 5, kPlay1);
  u->side = u->climb = u->forward = 0.0f;
  u->timerB = static_cast<int16_t>(150 + EmTypeRand() % 300);
  u->takeOffHeading = MathWrapAngle(u->rotation.y + MathRandSF() * kPi / 2.0f);
  u->timerA = 7;
}

// Event 0x1 of the take-off: the wings' pose and the flap sound through the room's sound slots.
void TakeOffEvents(Em23* u) {
  if (!(EmTypeEvents(u) & 0x1)) return;
  Em23SetPose(u, 0);
  if (u->soundSlots) EmSoundHelperPlay(u->soundSlots, u, 10, 10, 11);
}

// Forward speed gains 10 a frame up to 150: from the 30 given after a take-off that takes 12
// frames. Climb stays between 0 and 50, so a unit above its cruise height levels out but does not
// descend. Without a player the wanted height is measured from the unit itself, so it keeps
// climbing.
void CruiseControl(Em23* u) {
  u->forward = u->forward + 10.0f > 150.0f ? 150.0f : u->forward + 10.0f;
  const float want = (EmTypePlayer() ? EmTypePlayer()->position.y : u->position.y) + u->cruiseHeight;
  if (want > u->position.y) u->climb = u->climb + 10.0f > 50.0f ? 50.0f : u->climb + 10.0f;
  else u->climb = u->climb - 10.0f < 0.0f ? 0.0f : u->climb - 10.0f;
  Em23FlightStep(u, u->rotation.y);
}

// Shared by both perches, with routine[2] as the step: 1 idles, 2 takes off, 3 climbs away. Steps
// 2 and 3 are for the first perch alone; the other leaves step 1 for the take-off state.
void Perch(Em23* u, bool first) {
  if (EmEnterStep(u)) {
    PlayIdle(u);
    if (first) u->hp = 1;
    Em23SetPose(u, 1);
    ModelAnchorSet(u, 20);
  }
  if (u->routine[2] == 1) {
    if (EmCycled(EmTypeStep(u))) {
      PlayIdle(u);
      ModelAnchorSet(u, 20);
    }
    if (!PlayerNear(u)) return;
    if (!first) return EmSetMoveState(u, EM23_TAKE_OFF);
    StartTakeOff(u);
    u->routine[2] = 2;
    return;
  }
  if (u->routine[2] == 2) {  // the take-off of the first perch
    u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->takeOffHeading, kPi / 16.0f));
    const uint16_t s = EmTypeStep(u);
    TakeOffEvents(u);
    if (!EmEnded(s)) return;
    u->climb = 20.0f, u->forward = 30.0f;
    EmTypePlay(u, 12, 34, 5, kPlay5);
    EmTypeCollision(u, false);
    // Collision stays off while this counts motion cycles, not frames: 20 cycles bring it to 0 and
    // the 21st turns collision back on and starts the flight.
    u->timerA = 20;
    u->routine[2] = 3;
    return;
  }
  CruiseControl(u);
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->timerA > 0) {
    --u->timerA;
    return;
  }
  EmTypeCollision(u, true);
  EmSetMoveState(u, EM23_FLY);
}

void PerchTakeOff(Em23* u) { Perch(u, true); }
void Perched(Em23* u) { Perch(u, false); }

void TakeOff(Em23* u) {
  if (EmEnterStep(u)) StartTakeOff(u);
  // The turn limit is 11.25 degrees a frame, so a quarter turn takes eight frames.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->takeOffHeading, kPi / 16.0f));
  const uint16_t s = EmTypeStep(u);
  TakeOffEvents(u);
  if (!EmEnded(s)) return;
  EmSetMoveState(u, EM23_FLY);
  u->climb = 20.0f, u->forward = 30.0f;
}

// Every sixth motion cycle moves to the next key table, from 34 down to 29, where flapCount stops
// at 5. Nothing here resets flapCount, so a unit that was shot down and takes off again keeps the
// beat it had reached.
void Fly(Em23* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 12, 34u - u->flapCount, 5, kPlay5);
    u->timerA = 5;
    u->turnTimer = static_cast<int16_t>(120 + EmTypeRand() % 120);
  }
  if (EmTimerRun(u->turnTimer)) {
    // Despite its name this picks a turn rate and not a direction: 1 allows 1 degree a frame, 0
    // about 0.7, so the approach alternates between tighter and wider curves.
    u->turnSide ^= 1;
    u->turnTimer = static_cast<int16_t>(120 + EmTypeRand() % 120);
  }
  const ModelObject* player = EmTypePlayer();
  const bool high = g_SystemWork->game.currentRoom == EM23_HIGH_ROOM && player &&
                    u->position.y < player->position.y + u->cruiseHeight;
  if (high) {
    // In the high room the unit spirals up before it heads for the player. At 0.0245 radians a
    // frame a circle takes about 256 frames, with a radius near 6100 at speed 150; odd and even
    // set numbers circle opposite ways.
    u->rotation.y = MathWrapAngle(u->rotation.y + ((u->setNumber & 1) ? 0.0245f : -0.0245f));
  } else if (player) {
    // A recent push by collision allows 5.6 degrees a frame, so the unit can swing round quickly.
    const float max = u->collisionTimer > 0 ? kPi / 32.0f : u->turnSide ? kPi / 180.0f : kPi / 256.0f;
    EmTypeTurnTo(u, player->position, max);
  }
  CruiseControl(u);
  if (!EmCycled(EmTypeStep(u))) return;
  if (u->timerA > 0) {
    --u->timerA;
    return;
  }
  if (u->flapCount < 5) ++u->flapCount;
  EmTypePlay(u, 12, 34u - u->flapCount, 5, kPlay5);
  u->timerA = 5;
}

void RunMove(Em23* u) {
  // The empty entry keeps Fly at index 4, the value of EM23_FLY; no state set here is 3.
  static void (*const kMove[EM23_MOVE_STATES])(Em23*) = {PerchTakeOff, Perched, TakeOff, nullptr, Fly};
  EmDispatch(u, kMove);
}

// The fall of a shot-down unit, then the ground and its take-off again.
void ShotDown(Em23* u) {
  Em23SetPose(u, 0);
  switch (u->routine[2]) {
    case 0:
      EmHitSetTimer(&u->hitRecord, 0, EM_HIT_TIMER_HOLD);
      EmTypePlay(u, 21, 41, 5, kPlay5);
      u->spin = (EmTypeRand() & 1) ? 0.157f : -0.157f;
      // The direction of travel is kept apart from rotation.y, which spins 9 degrees a frame
      // during the fall; otherwise the path would curl with the body.
      u->fallHeading = u->rotation.y;
      u->prevHeight = u->position.y;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      u->rotation.y = MathWrapAngle(u->rotation.y + u->spin);
      // Climb has no lower limit here. A unit hit while climbing at 50 still rises for four frames
      // before it drops.
      u->climb -= 10.0f;
      u->forward *= 0.95f;
      const float before = u->position.y;
      const bool landed = Em23FlightStep(u, u->fallHeading);
      EmTypeStep(u);
      // Touching the floor is not enough: the frame's real drop must be 10 or less. A unit that
      // falls its last 30 onto the floor stays in this step, and settles on the next frame when
      // the floor holds it and the drop is 0.
      if (!landed || before - u->position.y > 10.0f) break;
      EmTypeSound(u, 9);
      if (u->hp < 1) return EmSetRoutine(u, EM_ROUTINE_DYING, 0);
      u->routine[2] = 2;
      break;
    }
    case 2:
      EmTypePlay(u, 20, EM_NO_KEYS, 5, kPlay5);
      // With climb at 0 the flight step skips its floor test, so the unit slides level along
      // fallHeading while spin and speed die away.
      u->climb = 0.0f;
      EmHitSetTimer(&u->hitRecord, 0, 0);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      u->spin *= 0.9f;
      u->rotation.y = MathWrapAngle(u->rotation.y + u->spin);
      u->forward *= 0.85f;
      Em23FlightStep(u, u->fallHeading);
      if (EmCycled(EmTypeStep(u))) EmSetMoveState(u, EM23_TAKE_OFF);
      break;
  }
}

void Die(Em23* u) {
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  Em23SetPose(u, 0);
  // The drop, the sound and the kill record belong to the entry step, so they happen once while
  // the routine repeats.
  if (EmEnterStep(u)) {
    EmTypePlay(u, 19, EM_NO_KEYS, 5, kPlay1);
    EmTypeCollision(u, false);
    EmTypeSound(u, 8);
    EmFlagSet(u, 8);
    EmDropItem(u);
    EmTypeRecordKill(u);
  }
  EmTypeStep(u);
  if (u->typeFlags & EM23_BURNT) EmTypeDarken(u);
}

void DamageCheck(Em23* u) {
  EmHitRecord& hit = u->hitRecord;
  if (u->routine[0] == EM_ROUTINE_DYING) {  // the body on the ground takes no more hits
    EmTypeTakeHit(u);
    return;
  }
  // The hp test lets an alert area act once. The unit still goes through the fall, and the burnt
  // flag makes Die darken it.
  if (u->hp > 0 && EmTypeAlertKills(u)) {
    u->hp = 0;
    EmTypeRecordKill(u);
    u->typeFlags |= EM23_BURNT;
    return EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = hit.kind;
  EmApplyDamage(u, Em23HitDamage(kind, EmTypeHitNear(u), static_cast<uint8_t>(EmTypeRand())), 0);
  // These kinds skip the first effect only. The list is not the list of harmless kinds: 23 and 42
  // still deal the kill damage.
  const bool light = kind == 23 || kind == 25 || kind == 31 || kind == 32 || kind == 42;
  if (!light) EmSpawnHitEffect(u, kBank, 0, 0, 0, 0);
  EmSpawnHitEffect(u, kBank, 1, 0, 0, 0);
  EmTypeSound(u, EM_TYPE_HIT_SOUND);
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
}

void Em23Init(Em23* u) {
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em23\\em2300.pmd")) return;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, -100.0f, 0.0f, 350.0f, 150.0f, 150, 200.0f, 0, 0x2000, 10);
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  EmTypeRegisterEffects(u, kEffects);
  EmTypeSetMirror(u, kMirror);
  HitShapeInit(u, 0, -100, 0, 250, 200, 0, 1);
  // Loads both part models ahead, under the room class that Em23SetPose uses to attach them.
  for (const char* file : kPoseModels) ModelPmdFindOrLoad(file, MODEL_PMD_CLASS_ROOM);
  u->flags &= ~EM_OBJ_ROOM_LIT;
  const float s = 1.0f + 0.1f * MathRandSF();
  u->scale = Vec4{s, s, s, 1.0f};
  Em23SetPose(u, 1);
  u->playerDist2 = 1.0e8f;
  u->timerB = static_cast<int16_t>(150 + EmTypeRand() % 300);
  u->cruiseHeight = Em23CruiseHeight(u->setNumber, g_SystemWork->game.currentRoom);
  u->soundSlots = EmSoundHelperGet();
  u->shared = EmSharedGet();
  EmSetMoveState(u, u->startKind == 1 ? EM23_PERCH_TAKE_OFF : EM23_PERCHED);
  EmTypePlay(u, 8, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(u);
  RunMove(u);
}

}  // namespace

int Em23HitDamage(uint8_t kind, bool near, uint8_t draw) {
  // Gives 900 to 1099: a draw of 250 adds 50 and makes 950.
  const int some = 900 + draw % 200;
  switch (kind) {
    case 0: case 2: case 11: case 16: return some;
    case 7: case 8: case 33: return near ? int{EM_DAMAGE_KILL} : some;
    case 14: case 25: case 31: case 32: return 0;
    default: return EM_DAMAGE_KILL;
  }
}

// Spreads units over five heights by set number: set 7 cruises 10000 above the player, or 24000 in
// the high room.
float Em23CruiseHeight(uint8_t setNumber, uint16_t room) {
  const int n = setNumber % 5;
  return room == EM23_HIGH_ROOM ? 20000.0f + 2000.0f * n : 8000.0f + 1000.0f * n;
}

bool Em23FlightStep(Em23* u, float heading) {
  const Vec4 step = EmYawFramePoint(Vec4{0, 0, 0, 1}, heading, u->side, u->climb, u->forward);
  const float from = u->position.y;
  u->position.x += step.x, u->position.y += step.y, u->position.z += step.z;
  if (u->climb >= 0.0f) return false;
  // The line starts 500 above the old height, at the new x and z, so a floor that rises ahead of
  // the unit is met as well as one below it.
  const Vec4 top{u->position.x, from + 500.0f, u->position.z, 1.0f};
  Vec4 hit;
  if (HitCheckLine(&HitSysSat, &top, &u->position, &hit, nullptr, 0, 0) && hit.y > u->position.y) {
    u->position.y = hit.y;
    // Halving instead of clearing the climb keeps it negative, so the next step tests the floor
    // again.
    u->climb *= 0.5f;
    return true;
  }
  if (u->position.y < static_cast<float>(EM_TYPE_NO_FLOOR)) {
    u->position.y = static_cast<float>(EM_TYPE_NO_FLOOR);
    return true;
  }
  return false;
}

void Em23SetPose(Em23* u, uint8_t pose) {
  if (pose == u->pose || pose > 1) return;
  if (u->poseNode) ModelRemoveDataNode(u, u->poseNode);
  u->poseNode = nullptr;
  // Recorded before the model is looked up. ShotDown and Die ask for pose 0 every frame, and this
  // makes an absent model be reported once and not on each call.
  u->pose = pose;
  const EmBlock model = EmPackSlot(u, pose == 0 ? kPose0 : kPose1), texture = EmPackSlot(u, kTexture);
  if (!model) return EmTypeReport(u, pose == 0 ? kPose0 : kPose1, "(a part pose) is absent: the body shows none");
  ModelData* node = ModelDataCreate(g_DataPool, model.data, model.length, texture.data, texture.length);
  if (!node) return;
  ModelAddData(u, node);
  ModelPmdAttach(kPoseModels[pose], u, node, MODEL_PMD_CLASS_ROOM);
  u->poseNode = node;
}

void Em23::Move() {
  DamageCheck(this);
  typeFlags &= ~EM23_FRAME;
  EmTimerDown(collisionTimer);
  EmTimerDown(timerB);
  static void (*const kRoutines[])(Em23*) = {Em23Init, RunMove, ShotDown, Die};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  // Taken after the routine has moved the unit, so the comparison below sees only what the
  // collision steps changed. A change in height alone does not count as a push.
  const Vec4 planar = position;
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBgMask(&HitSysSat, this, kBackgroundMask);
  ModelFixRootOffset(this);
  ModelAnchorApply(this);
  ModelFixRootOffset(this);
  if (planar.x != position.x || planar.z != position.z) {
    typeFlags |= EM23_PUSHED;
    collisionTimer = 10;
  } else {
    typeFlags &= ~EM23_PUSHED;
  }
  // Only the height difference is tested, so horizontal distance does not silence this sound here.
  if ((EmTypeEvents(this) & 0x80) && EmTypePlayer() && position.y - EmTypePlayer()->position.y < 3000.0f) EmTypeSound(this, 11);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em23, EM23_MODULE_FILE);
