/*
 * Drives a unit that either rides a joint of a host enemy or walks on the ground for a limited
 * life. As a rider it is attached, grows into its perch, and then strikes, throws, withdraws or is
 * knocked off when its methods are called. On the ground it follows a route to the player, lunges,
 * and may turn the lunge into a grab that steers the player through a routine of its own. Move
 * checks for a lost host first, then damage, timers and route, and then runs the state; a riding
 * state must rebuild its matrix from the host's joint each frame. Withdrawal and death both lead
 * back to the dormant state, from which the unit can be used again.
 */
#include "prog/em/em25.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

const char EM25_MODULE_FILE[] = "rel\\em25.rel";
// Record 1 is the blow of the perched strike and record 2 goes with the thrown debris. Neither has
// the keep-one flag of record 0, so both can kill the player.
const EmAttackParam EM25_ATTACKS[3] = {
    {300.0f, 8, 500, EM_ATTACK_KEEP_ONE, 0, 10}, {500.0f, 8, 800, 0, 0, 10}, {500.0f, 8, 800, 0, 0, 10}};

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kModel = 3, kTexture = 4, kEffects = 6, kPropModel = 48, kPropTexture = 49, kPropMotion = 50 };
enum : int { kBank = 29 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirrored = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
// About 70 degrees: past this the ground states stop and play the turning motion.
constexpr float kTurnAside = 1.2217f;

const EmMirrorTable<80> kMirror{0, 1, 2, 3, 6, 7, 4, 5, 10, 11, 8, 9, 13, 12, 16, 17, 14, 15, 19, 18, 22, 23, 20, 21, 25, 24};

bool Alive(const Em25* u) { return u->hp > 0; }
bool Riding(const Em25* u) { return u->host.Get() != nullptr; }
bool PlayerKind2() { return g_SystemWork->game.playerKind == 2; }
void To(Em25* u, uint8_t sub, uint8_t subStep = 0) { EmSetMoveState(u, sub, subStep); }
void Effect(Em25* u, int number) { EmTypeEffect(u, kBank, number); }
// The continuous effect of a live unit, in its own group (killed when it withdraws or dies).
void LastingEffect(Em25* u) { EmTypeEffect(u, kBank, 2, 0, u->effectGroup); }
void KillOwnEffects(Em25* u) { EmEffectKillGroup(u->effectGroup, u); }

// The three props play one looping motion a third apart: with 60 frames they start at 0, 20 and
// 40. The flag is set even if a prop could not be created, so a failed one is not tried again
// while the flag stands.
void AttachProps(Em25* u) {
  if ((u->typeFlags & EM25_PROPS) || u->props[0].Get() || u->props[1].Get() || u->props[2].Get()) return;
  const EmBlock model = EmPackSlot(u, kPropModel), texture = EmPackSlot(u, kPropTexture);
  if (!u->propMotion.base) EmPackMotion(u, EmPackSlotOffset(kPropMotion), &u->propMotion);
  const int n = u->propMotion.frameWord & 0x3FFF;
  static const int kJoints[3] = {33, 34, 35};
  static const Vec4 kRotations[3] = {{-0.185f, -0.0663f, 2.805f, 0}, {0, 0, 3.367f, 0}, {0.6685f, 0, kMathPi, 0}};
  for (int i = 0; i < 3; ++i) {
    const Vec4 zero{0, 0, 0, 1};
    ModelObject* prop =
        EmObjectPortGet().ObjCreateEnemyProp(model, texture, u, u, kJoints[i], 7, 0, &zero, &kRotations[i]);
    u->props[i].Set(prop);
    if (prop && u->propMotion.base) EmObjectPortGet().ObjPlayMotion(prop, &u->propMotion, MOT_PLAY_LOOP, i * n / 3);
  }
  u->typeFlags |= EM25_PROPS;
}

// Each reference is cleared whether or not its prop still exists, because AttachProps refuses to
// run while one of them is live.
void DetachProps(Em25* u) {
  if (!(u->typeFlags & EM25_PROPS)) return;
  for (auto& ref : u->props) {
    if (ModelObject* p = ref.Get()) EmObjectPortGet().ObjDetach(p);
    ref.Clear();
  }
  u->typeFlags &= ~EM25_PROPS;
}

// The ground's life: the ground states end at 0 (no drop: the unit withers away).
bool LifeOver(Em25* u) {
  if (u->life > 0) return false;
  u->hp = 0;
  u->flags |= EM_OBJ_NO_DROP;
  EmSetRoutine(u, EM_ROUTINE_DYING, EM25_COLLAPSE);
  return true;
}

// The look target of a rider: the player's joint 3, or the partner's when she is more than 3000
// nearer the host.
const FrameObject* LookTarget(const Em25* u) {
  ModelObject* target = EmTypePlayer();
  if (const_cast<Em25*>(u)->PartnerNearer()) target = g_PartnerUnit;
  return target ? ModelGetPart(target, 3) : nullptr;
}

// A rider follows its host's joint: its own rotation and position as an offset, scaled, in the joint's
// frame; its yaw turns toward the look target within a quarter turn of the host's.
void Ride(Em25* u) {
  EnemyBase* h = u->host.Get();
  if (!h) return;
  // On a tilted host the yaw decays toward 0 by a tenth a frame instead of following the target.
  if (u->typeFlags & EM25_TILTED) {
    u->rotation.y *= 0.9f;
  } else if (const FrameObject* t = LookTarget(u)) {
    const Vec4 at{u->world.at(3, 0), u->world.at(3, 1), u->world.at(3, 2), 1.0f};
    // The host's yaw is taken off because the rider's rotation is relative to the host. At pi/32 a
    // frame, the full quarter turn takes 16 frames.
    float want = MathWrapAngle(MathYawTo(&at, &t->jointWorld) - h->rotation.y);
    want = want > kPi / 2.0f ? kPi / 2.0f : want < -kPi / 2.0f ? -kPi / 2.0f : want;
    u->rotation.y += MathAngleStep(u->rotation.y, want, kPi / 32.0f);
  }
  const FrameObject* joint = ModelGetPart(h, u->hostJoint);
  if (!joint) return;
  Mtx44 local;
  MtxEulerXYZ(&local, &u->rotation);
  local.at(3, 0) = u->position.x, local.at(3, 1) = u->position.y, local.at(3, 2) = u->position.z;
  MtxMulScale(&local, &u->scale);
  MtxMul(&joint->world, &local, &u->world);  // the local frame first, then the joint's
  // Move clears this flag at the start of each frame, so a riding state has to call Ride every
  // time, after its motion step.
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// The strike of attack record r at joint j, once an attack.
void FatalStrike(Em25* u) {
  EnemyBase* player = EmTypePlayer();
  if (!player) return;
  EmPlayerPort& pl = EmPlayerPortGet();
  if (g_OptionWork->language2 == 0) {
    pl.PlPlayVoice(13);
    EmTypeEffect(player, kBank, 10);
    return;
  }
  EmTypeSoundOf(u, 1, 62, &player->position);
  EmTypeEffect(player, 16, 69);
  pl.PlHeadVariantSecond(0);
  const float parameters[4] = {10.0f, 150.0f, 1000.0f, 17.0f};
  if (ModelObject* thrown = EmTypeThrowHead(Vec4{0.0f, 50.0f, -25.0f, 1.0f}, parameters))
    EmEffectSpawn(thrown, -1, nullptr, nullptr, 16, 70, 0, 0, u);
}

// Bit 0 of the result is the player and bit 1 the partner. The second test does not look at
// attackLanded, so one frame can strike both; after that the attack is spent. A miss leaves it
// open for the next frame.
void StrikeTest(Em25* u, int record, int joint) {
  if (u->attackLanded) return;
  const FrameObject* j = ModelGetPart(u, joint);
  if (!j) return;
  const int hit = EmAttackPlayer(&EM25_ATTACKS[record], &j->jointWorld, &j->jointPrev, 0);
  if (hit & 1) {
    u->attackLanded = 1;
    if (record == 1) {
      PlSpawnHitEffectToward(&j->jointWorld, 1, kBank, 16);
      if (g_SystemWork->game.playerHp <= 0) FatalStrike(u);
      EmTypeSound(u, 33);
    }
    CamShakeStart(0, 0, 5, 22.0f, 2);
    EmTypeVibrate(7);
  }
  if ((hit & 2) && g_PartnerUnit) {
    u->attackLanded = 1;
    if (record == 1) {
      PartnerSpawnHitEffect(&j->jointWorld, 1, kBank, 16);
      EmTypeSound(u, 33);
    }
  }
}

void DebrisThrow(Em25* u) {
  // Move links the part matrices after the state has run, so they are linked early here; otherwise
  // the debris would start from the root joint's place before this frame's ride.
  ModelLinkPartMatrices(u);
  const FrameObject* root = ModelGetPart(u, 0);
  const Vec4 from = root ? root->jointWorld : u->position;
  const FrameObject* target = LookTarget(u);
  EmTypeSound(u, 30, &from);
  EnemyBase* h = u->host.Get();
  // A rider's own yaw is relative, so the host's is added to it. Without a host the throw aims
  // straight at the look target, or along the unit's yaw if there is none.
  const float yaw = h ? MathWrapAngle(h->rotation.y + u->rotation.y)
                      : (target ? MathYawTo(&from, &target->jointWorld) : u->rotation.y);
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* debris = objects.ObjCreateDebris(u, EmBlock{}, EmBlock{}, &from, &u->rotation, 2, &EM25_ATTACKS[2]);
  // With a zero origin the helper yields a direction: 40 up and 130 forward, turned by the yaw.
  const Vec4 velocity = EmYawFramePoint(Vec4{0, 0, 0, 1}, yaw, 0.0f, 40.0f, 130.0f);
  if (debris) {
    objects.ObjDebrisSetMotion(debris, &velocity, 10.0f, 100.0f, 30);
    objects.ObjDebrisSetEffects(debris, 0, 0, kBank, 8, kBank, 7, kBank, 9, 1);
    objects.ObjDebrisSetPair(debris, EM_TYPE_SOUND_CATEGORY, 31);
  }
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  EmTypeEffectAt(u, kBank, 6, from, &turn);
}

// ---- Move states ----------------------------------------------------------------------------------------

void Dormant(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 7, EM_NO_KEYS, 0, kPlay5);
    u->flags &= ~(EM_OBJ_DRAWN | EM_OBJ_NO_DROP);
    u->hp = 0;
    u->host.Clear();
    u->attached = 0;
    u->released = 0;
    EmTypeCollision(u, false);
    EmFlagClear(u, 1);
    u->typeFlags &= ~EM25_PROPS;
    u->squash = 1.0f;
    EmTypeSetColours(u, 255);
    for (ModelPart* p = u->parts; p; p = p->nextPart) p->scale = Vec4{1, 1, 1, 1};
    return;
  }
  // Move drops this flag at the start of each frame, so it has to be raised again here.
  u->flags |= EM_OBJ_INERT;
  EmTypeStep(u);
}

void Appear(Em25* u) {
  if (EmEnterStep(u)) {
    u->flags |= EM_OBJ_DRAWN;
    u->scale = Vec4{1, 1, 1, 1};
    u->factors[1] = 1.0f;
    // The dormant state left hp at 0; without the refill the unit would count as dead to Sense,
    // the collision and the alert.
    u->hp = u->hpMax;
    u->CalcMatrix();
    EmTypePlay(u, 37, 45, 0, kPlay1);
    for (ModelPart* p = u->parts; p; p = p->nextPart) p->scale = Vec4{1, 1, 1, 1};
    EmFlagSet(u, 5);
    EmTypeCollision(u, true);
    EmFlagClear(u, 1);
    u->squash = 1.0f;
    u->life = EM25_LIFE;
    LastingEffect(u);
    AttachProps(u);
  }
  if (EmEnded(EmTypeStep(u))) To(u, EM25_DECIDE);
}

// Turning is allowed during the wait, but approaching is not. After it, a player within 2000 and
// 30 degrees draws a lunge, one within 5000 a walk, and a farther one a run.
void Decide(Em25* u) {
  if (LifeOver(u)) return;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 24, EM_NO_KEYS, 5, kPlay5);
    // A wait of 10 with a draw of 45 becomes 30 + 15 = 45 frames. Longer waits, such as the 60
    // after a grab, are kept.
    if (u->noApproach < 30) u->noApproach = static_cast<int16_t>(30 + EmTypeRand() % 30);
  }
  EmTypeStep(u);
  if (g_SystemWork->game.playerHp < 1) return;
  if (u->routeYawAbs > kTurnAside) return To(u, EM25_TURN);
  if (u->noApproach) return;
  if (EmWithin(u->playerDist2, 2000.0f) && u->routeYawAbs < kPi / 6.0f) return To(u, EM25_LUNGE);
  To(u, EmWithin(u->playerDist2, 5000.0f) ? EM25_WALK : EM25_RUN);
}

// Shared by walk and run: 5 to 9 motion cycles for the walk, 2 to 4 for the run. It ends early
// when the player is close and ahead, or when the route bends too far aside.
void Go(Em25* u, uint32_t motion, uint32_t keys, int loops, int spread) {
  if (LifeOver(u)) return;
  if (EmEnterStep(u)) {
    EmTypePlay(u, motion, keys, 5, kPlay5);
    u->loops = static_cast<uint16_t>(loops + EmTypeRand() % spread);
  }
  // The target is the route point that Sense stored, not the player, so the unit steers round
  // obstacles. It stays the same in frames where Sense skips its route query.
  EmTypeTurnTo(u, u->target, kPi / 32.0f);
  if (EmCycled(EmTypeStep(u)) && u->loops > 0) --u->loops;
  if (u->loops == 0) return To(u, EM25_DECIDE);
  if (EmWithin(u->playerDist2, 2000.0f) && u->routeYawAbs < kPi / 6.0f) return To(u, EM25_DECIDE);
  if (u->routeYawAbs > kTurnAside) To(u, EM25_TURN);
}
void Walk(Em25* u) { Go(u, 25, 26, 5, 5); }
void Run(Em25* u) { Go(u, 27, 28, 2, 3); }

// The side is chosen once, on entry, by mirroring a single motion. If the player is still more
// than 70 degrees aside at the end, the state starts over. Beyond 3000 it goes straight to walk or
// run, skipping the wait of Decide.
void Turn(Em25* u) {
  if (LifeOver(u)) return;
  const ModelObject* player = EmTypePlayer();
  const float yaw = player ? MathYawDelta(&u->position, &player->position, u->rotation.y) : 0.0f;
  if (EmEnterStep(u)) EmTypePlay(u, 29, 30, 5, yaw < 0.0f ? kPlay1 : kMirrored);
  if (!EmEnded(EmTypeStep(u))) return;
  if (std::fabs(yaw) > kTurnAside) return To(u, EM25_TURN);
  if (!EmWithin(u->playerDist2, 3000.0f)) return To(u, EmWithin(u->playerDist2, 5000.0f) ? EM25_WALK : EM25_RUN);
  To(u, EM25_DECIDE);
}

// Paired with the lunge in the state table. It needs the motion's event bit, a direct route and no
// grab already running, then a player in a box 300 to either side, 250 up or down and up to 1000
// ahead. A player at 100 aside and 900 ahead passes; one 50 behind does not.
void GrabCheck(Em25* u) {
  EnemyBase* player = EmTypePlayer();
  if (!player || EmHitIsActive(&player->hitRecord) || g_SystemWork->game.playerHp <= 0 || !Alive(u)) return;
  if (!(EmTypeEvents(u) & 0x1) || !(u->typeFlags & EM25_DIRECT) || StatFlagTest(EM_STAT_GRAB)) return;
  const Vec4 l = EmToFrame(u, player->position);
  if (std::fabs(l.x) > 300.0f || std::fabs(l.y) > 250.0f || l.z < 0.0f || l.z > 1000.0f) return;
  if (!EmMainClearAbove(u, player, 500.0f) || !EmWallsClearAbove(u, player, 500.0f)) return;
  const float yaw = MathYawTo(&u->position, &player->position);
  // The catch also needs room beside the unit: this line runs 300 to the side at a height of 500,
  // from level with the unit to 500 ahead.
  if (!EmWallsClear(EmYawFramePoint(u->position, yaw, 300.0f, 500.0f, 0.0f),
                    EmYawFramePoint(u->position, yaw, 300.0f, 500.0f, 500.0f)))
    return;
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmHitSetTimer(&u->hitRecord, 0, 2);
  EmTypeVibrate(7);
  To(u, EM25_GRAB);
}

void Lunge(Em25* u) {
  if (LifeOver(u)) return;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 37, 45, 5, kPlay1);
    u->attackLanded = 0;
    u->timerA = 10;
  }
  // Homing lasts for the first 10 frames, at most 10 * pi/32 or about 56 degrees, and after that
  // the direction is fixed so that the player can step aside.
  if (u->timerA > 0 && EmTypePlayer()) {
    EmTypeTurnTo(u, EmTypePlayer()->position, kPi / 32.0f);
    EmTimerDown(u->timerA);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // Reached when the lunge ends without a grab, since GrabCheck would have changed the state
  // before this.
  GameRankEvent(11);
  To(u, EM25_DECIDE);
}

// Both ways out of Grab pass through here, so the body mode and collision are restored in one
// place. The wait of 60 is above the 30 that Decide asks for and so is not redrawn there.
void Release(Em25* u) {
  HitBodySetMode(&u->body, 0);
  EmTypeCollision(u, true);
  u->noApproach = 60;
  EmHitSetTimer(&u->hitRecord, 0, 10);
  To(u, EM25_DECIDE);
}

void Grab(Em25* u) {
  // Renewed each frame of the grab. Once the state is left, Move counts 2, 1, 0 and clears the
  // body flag on the second frame after.
  u->grabBody = 2;
  EnemyBase* player = EmTypePlayer();
  EmPlayerPort& pl = EmPlayerPortGet();
  switch (u->routine[2]) {
    case 0:
      EmTypePlay(u, 38, EM_NO_KEYS, 0, kPlay1);
      Effect(u, 3);
      pl.PlSetFaceAnim(1);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, -150.0f, 0.0f, 628.0f, Em25GrabbedRoutine);
      pl.PlMashReset();
      EmTypeSound(u, 18);
      u->timerA = 50, u->timerB = 10;
      u->routine[2] = 1;
      break;
    case 1: {
      EmHitSetTimer(&u->hitRecord, 0, 10);
      pl.PlMashCount();
      uint16_t s = 0;
      // For 10 frames the pair is moved together by the linked step before the plain motion takes
      // over. Em25GrabbedRoutine counts the same 10 with the same two factors, so change both
      // sides together.
      if (u->timerB > 0) {
        --u->timerB;
        s = EmMoveWithLinked(u, 0.3f, 0.2f);
      } else {
        s = EmTypeStep(u);
      }
      // A motion that could not be found counts as finished, or the grab would hold the player
      // forever.
      if (u->ownMissing) s |= MOT_STATUS_AT_END;
      if (EmTypeFrameWithin(u, 19.7f, 20.3f))
        u->keptSound = PlayerKind2() ? EmTypeSoundOf(u, 1, 57, &u->position) : EmTypeSound(u, 19);
      // The hold passes 5 damage for 50 frames, 250 in all, and 500 more if the mash count is
      // under 15. If the amounts apply as passed, a player at 700 drops to 450, and a failed
      // escape then brings the floor of 1 and the kill. From 1000 a failed escape leaves 250.
      if (u->timerA > 0 && player) {
        EmApplyDamageEx(player, 5, 0, EM_DAMAGE_KEEP_ONE);
        if (--u->timerA == 0) {
          if (pl.PlMashGet() < 15) EmApplyDamageEx(player, 500, 0, EM_DAMAGE_KEEP_ONE);
          if (g_SystemWork->game.playerHp > 1) {
            EmTypeSoundStop(&u->keptSound);
            if (PlayerKind2()) EmTypeSoundOf(u, 1, 53, &u->position);
            else EmTypeSound(u, 20);
          } else {
            // The keep-one damage stops at 1, so the kill is written by hand. The break leaves the
            // whole switch, so Release cannot run in this frame.
            g_SystemWork->game.playerHp = 0;
            u->routine[2] = 2;
            break;
          }
        }
      }
      if (EmEnded(s)) Release(u);
      break;
    }
    case 2:
      EmTypePlay(u, 42, EM_NO_KEYS, 0, kPlay1);
      EmTypeSoundStop(&u->keptSound);
      pl.PlPlayVoice(13);
      EmCatchPlayer(u, 0.0f, EM_CATCH_BOTH_SLIDE, 24.36f, 0.0f, 307.75f, Em25GrabbedRoutine);
      if (player) player->routine[1] = 2;
      u->routine[2] = 3;
      break;
    default:
      if (EmEnded(EmTypeStep(u))) Release(u);
      break;
  }
  u->linkPos = u->position;
}

void Mount(Em25* u) {
  if (EmEnterStep(u)) {
    u->scale = Vec4{0, 0, 0, 1};
    EmTypePlay(u, 11, 12, 0, kPlay1);
    u->idleSound = 0;
    EmFlagSet(u, 5);
    LastingEffect(u);
    u->exposed = 0;
    u->squash = 1.0f;
    u->flags |= EM_OBJ_DRAWN;
    u->factors[1] = 0.0f;
  }
  // The scale closes a tenth of the gap each frame: 0.1, 0.19, 0.271. It never quite reaches 1,
  // which is why the end of the motion sets it.
  const float s = u->scale.x * 0.9f + 0.1f;
  u->scale = Vec4{s, s, s, 1.0f};
  u->factors[1] = u->factors[1] + 0.1f > 1.0f ? 1.0f : u->factors[1] + 0.1f;
  const uint16_t status = EmTypeStep(u);
  Ride(u);
  if (!EmEnded(status)) return;
  u->scale = Vec4{1, 1, 1, 1};
  u->factors[1] = 1.0f;
  // A perched rider has hp 0 on purpose: Move keeps it out of routing and ground collision, and
  // its sounds and effects go by the riding test instead.
  u->hp = 0;
  u->exposed = 1;
  To(u, EM25_PERCH);
}

// The host joint's tilt: the rise of its forward axis.
float HostTilt(const Em25* u) {
  EnemyBase* h = u->host.Get();
  const FrameObject* joint = h ? ModelGetPart(h, u->hostJoint) : nullptr;
  // The clamp keeps the arcsine defined if rounding lifts the axis slightly past 1.
  return joint ? MathAsinClamped(joint->world.at(2, 1)) : 0.0f;
}

// routine[3] holds the motion playing: 7 by default, 8 for a host tilted up or a near player, 9
// for one tilted far down. A player must come within 5000 to start 8 but go beyond 8000 to end it,
// so on a level host a player at 6000 changes nothing.
void PerchState(Em25* u) {
  u->exposed = 1;
  const float tilt = HostTilt(u);
  if (std::fabs(tilt) > kPi / 6.0f) u->typeFlags |= EM25_TILTED;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 7, EM_NO_KEYS, 30, kPlay5);
    u->timerA = 10;
    u->routine[3] = 7;  // the motion playing
  }
  EmTimerDown(u->timerA);
  uint32_t want = u->routine[3];
  const FrameObject* root = ModelGetPart(u, 0);
  const ModelObject* player = EmTypePlayer();
  // With no player or root the distance is set huge, so that the tilt alone decides.
  const float d2 = player && root ? EmDist2(root->jointWorld, player->position) : 1.0e18f;
  if (want == 7 && u->timerA == 0) {
    if (tilt > kPi / 3.0f) want = 8;
    else if (tilt < -kPi / 3.0f) want = 9;
    else if (d2 < 5000.0f * 5000.0f && tilt > -kPi / 4.0f) want = 8;
  } else if (want == 8) {
    if ((d2 > 8000.0f * 8000.0f && tilt < kPi / 4.0f) || tilt < -0.6981f) want = 7;
  } else if (want == 9) {
    if (tilt > -kPi / 4.0f) want = 7;
  }
  if (want != u->routine[3]) {
    EmTypePlay(u, want, EM_NO_KEYS, 30, kPlay5);
    u->routine[3] = static_cast<uint8_t>(want);
    if (want == 7) u->timerA = 10;
  }
  EmTypeStep(u);
  Ride(u);
}

void StrikeState(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 18, 19, 5, kPlay1);
    Effect(u, 12);
    u->attackLanded = 0;
  }
  // The motion is stepped before Ride, so that the joint's matrix is the last word on where the
  // unit stands.
  const uint16_t s = EmTypeStep(u);
  Ride(u);
  if (EmTypeEvents(u) & 0x1) StrikeTest(u, 1, 2);
  if (EmEnded(s)) To(u, EM25_PERCH);
}

void ThrowState(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 20, 21, 5, kPlay1);
    u->attackLanded = 0;
  }
  const uint16_t s = EmTypeStep(u);
  Ride(u);
  // The window of 0.6 around frame 18 allows for fractional frame counts; a motion that advances
  // one frame at a time falls in it once.
  if (EmTypeFrameWithin(u, 17.7f, 18.3f)) DebrisThrow(u);
  if (EmEnded(s)) To(u, EM25_PERCH);
}

void RunMove(Em25* u) {
  // Indexed by move state, so the order must follow the state constants. Of the pairs, only the
  // lunge has a check beside its action.
  static const EmStatePair<Em25> kMove[EM25_MOVE_STATES] = {
      {nullptr, Dormant}, {nullptr, Appear},     {nullptr, Decide},  {nullptr, Walk},
      {nullptr, Run},     {nullptr, Turn},       {GrabCheck, Lunge}, {nullptr, Grab},
      {nullptr, Mount},   {nullptr, PerchState}, {nullptr, StrikeState}, {nullptr, ThrowState},
  };
  EmDispatchPairs(u, kMove);
}

// ---- Damage -------------------------------------------------------------------------------------------------

void FlinchOnHost(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, (EmTypeRand() & 1) ? 13 : 14, EM_NO_KEYS, 5, kPlay5);
    EnemyBase* h = u->host.Get();
    EmTypeSound(u, 5, h ? &h->position : nullptr);
    u->timerA = 30;
  }
  // The rider counts as unexposed for the 30 frames of the timer, and is open again even if the
  // motion has not finished its cycle.
  u->exposed = EmTimerRun(u->timerA) ? 1 : 0;
  const uint16_t s = EmTypeStep(u);
  Ride(u);
  if (EmCycled(s)) To(u, EM25_PERCH);
}

// The change from rider to ground unit. The host must be read for yaw and position before its
// reference is cleared. routine[3] carries the flag given to Knock and selects the motion pair.
void DropOff(Em25* u) {
  if (EmEnterStep(u)) {
    EmFlagSet(u, 5);
    if (EnemyBase* h = u->host.Get()) {
      u->rotation.y = h->rotation.y;
      Vec4 at{u->world.at(3, 0), h->position.y, u->world.at(3, 2), 1.0f};
      // The landing point keeps the rider's x and z at the host's height. If something stands
      // between it and the host, the host's own position is used, so the unit does not come down
      // behind a wall.
      if (!EmMainClear(EmRaised(h->position, 100.0f), EmRaised(at, 100.0f))) at = h->position;
      u->position = at;
    }
    u->prevPosition = u->position;
    u->host.Clear();
    u->attached = 0;
    EmTypePlay(u, u->routine[3] ? 35 : 37, u->routine[3] ? 36 : 45, 5, kPlay1);
    u->life = EM25_LIFE;
    AttachProps(u);
    // The perch left hp at 0 or 1; the ground life starts with the full amount.
    u->hp = u->hpMax;
    EmTypeSound(u, 5);
    u->squash = 1.0f;
    EmHitSetTimer(&u->hitRecord, 0, 2);
    EmTypeCollision(u, true);
    u->CalcMatrix();
  }
  if (EmEnded(EmTypeStep(u))) To(u, EM25_DECIDE);
}

void LightHit(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 32, EM_NO_KEYS, 5, kPlay1);
    EmTypeSound(u, 5);
    EmTypeSound(u, 0);
  }
  if (EmEnded(EmTypeStep(u))) To(u, EM25_DECIDE);
}

// The heavy hit and the alert's blast: the reel, then (alive) the recovery of motion 35.
void Reel(Em25* u, bool blast) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 40, blast ? uint32_t{EM_NO_KEYS} : 41u, 5, kPlay1);
    if (blast) EmApplyDamage(u, 1000, 0);
    EmTypeSound(u, 5);
  }
  if (blast && !Alive(u)) EmTypeDarken(u);
  // The status is read before the recovery motion begins, so the end of the reel cannot be taken
  // for the end of the recovery.
  const uint16_t s = EmTypeStep(u);
  if (u->routine[2] == 1 && EmEnded(s)) {
    if (!Alive(u)) {
      // The alert branch of DamageCheck returns before its own kill count, so a death by the blast
      // is counted here. Other kills were counted where the hit was taken.
      if (blast) {
        EmCountKill();
        u->flags &= ~EM_OBJ_NO_DROP;
      }
      return EmSetRoutine(u, EM_ROUTINE_DYING, EM25_DEATH);
    }
    EmTypePlay(u, 35, 36, 5, kPlay1);
    u->routine[2] = 2;
  } else if (u->routine[2] == 2 && EmEnded(s)) {
    To(u, EM25_DECIDE);
  }
}
void HeavyHit(Em25* u) { Reel(u, false); }
void AlertHit(Em25* u) { Reel(u, true); }

void RunDamage(Em25* u) {
  // DamageCheck reads this in the next frame: further hits still hurt, and lethal ones still act,
  // but an ordinary hit does not start the reaction over.
  u->typeFlags |= EM25_REACTING;
  static void (*const kDamage[])(Em25*) = {FlinchOnHost, DropOff, LightHit, HeavyHit, AlertHit};
  EmDispatch(u, kDamage);
}

// ---- Death ---------------------------------------------------------------------------------------------------

void WithdrawState(Em25* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 15, EM_NO_KEYS, 5, kPlay1);
    u->released = 1;
    u->timerA = 15;
    u->hp = 0;
    EmFlagClear(u, 5);
    KillOwnEffects(u);
  }
  EmTypeStep(u);
  Ride(u);
  if (!EmTimerRun(u->timerA)) return;
  // After the 15 frames the scale loses a tenth a frame; from 1 it falls under 0.01 in 44 frames.
  // The unit rides its host all the while, and the dormant state then lets go of it.
  const float s = u->scale.x * 0.9f;
  u->scale = Vec4{s, s, s, 1.0f};
  if (s >= 0.01f) return;
  u->scale = Vec4{0, 0, 0, 1};
  u->flags &= ~EM_OBJ_DRAWN;
  To(u, EM25_DORMANT);
}

// Step 1 plays the fall and step 2 sinks the body. The unit is not removed at the end but hidden
// and sent to the dormant state.
void Fall(Em25* u, bool collapse) {
  if (EmEnterStep(u)) {
    if (collapse) EmTypePlay(u, 33, 34, 5, kPlay1);
    else EmTypePlay(u, 31, EM_NO_KEYS, 5, kPlay1);
    EmFlagClear(u, 5);
    DetachProps(u);
    Effect(u, 4);
    if (!collapse) EmTypeSound(u, 14);
    else EmTypeSound(u, 13);
    KillOwnEffects(u);
    u->hp = 0;
  }
  if (u->routine[2] == 1) {
    if (!EmEnded(EmTypeStep(u))) return;
    EmTypeCollision(u, false);
    EmFlagSet(u, 8);
    // Called for both endings. The kill paths have cleared the no-drop flag by now, while a life
    // that simply ran out has set it.
    EmDropItem(u);
    if (!collapse) EmTypeSound(u, 13);
    u->routine[2] = 2;
    return;
  }
  u->position.y -= 3.0f;
  // From 1.0 to 0.1 takes about 90 frames, with the body going about 270 down. Move passes the
  // value on to the joints after the routine.
  u->squash -= 0.01f;
  u->CalcMatrix();
  if (u->squash >= 0.1f) return;
  u->squash = 0.1f;
  u->flags &= ~EM_OBJ_DRAWN;
  To(u, EM25_DORMANT);
}
void Death(Em25* u) { Fall(u, false); }
void Collapse(Em25* u) { Fall(u, true); }

void RunDie(Em25* u) {
  static void (*const kDie[])(Em25*) = {WithdrawState, Death, Collapse};
  EmDispatch(u, kDie);
}

// ---- The damage check and the senses ---------------------------------------------------------------------------

void DamageCheck(Em25* u) {
  EmHitRecord& hit = u->hitRecord;
  const bool drawn = (u->flags & EM_OBJ_DRAWN) != 0;
  if (drawn && !(hit.state & EM_HIT_PENDING) && !hit.timer && !Riding(u) && Alive(u) && EmTypeAlertKills(u)) {
    // The cooldown of 120 keeps one lasting alert from striking again each frame. While it runs,
    // the ordinary hit check below still goes on.
    if (u->alertCooldown == 0) {
      u->alertCooldown = 120;
      return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM25_ALERT_HIT);
    }
  }
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = hit.kind;
  if (kind == 25 || kind == 31 || kind == 32) return;
  EmHitSetTimer(&hit, 0, kind == 16 ? 17 : 1);
  const bool near = EmTypeHitNear(u);
  const int effect = Em25HitEffect(kind, near);
  if (effect >= 0) EmSpawnHitEffect(u, kBank, effect, 0, 0, 0);
  if ((kind == 11 || kind == 12 || kind == 27 || kind == 29 || kind == 39) && EmTypeRand() % 4 == 0) {
    Vec4 at, rot;
    if (EmGetHitPos(u, &at, &rot)) EmTypeEffectAt(u, kBank, 14, at);
  }
  EmApplyDamage(u, Em25HitDamage(u, kind, near), 0);
  EmTypeSound(u, 11);
  if (u->hp < 1) {
    if (Riding(u)) {
      // A rider cannot die from a hit: hp is set to 1 and it is marked released, which the host
      // can ask through IsReleased, and it flinches in place.
      u->hp = 1;
      u->released = 1;
      return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM25_FLINCH_HOST);
    }
    u->flags &= ~EM_OBJ_NO_DROP;
    EmCountKill();
    return EmSetRoutine(u, EM_ROUTINE_DYING, EM25_COLLAPSE);
  }
  if (u->typeFlags & EM25_REACTING) return;
  if (Riding(u)) return EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM25_FLINCH_HOST);
  // With even draws, half of the hits bring no reaction, three in eight the light one and one in
  // eight the heavy one.
  if (EmTypeRand() & 1) return;
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, EmTypeRand() % 4 != 0 ? EM25_LIGHT : EM25_HEAVY);
}

void Sense(Em25* u) {
  if (u->routine[0] == EM_ROUTINE_INIT) {
    u->routeYaw = u->routeYawAbs = 0.0f;
    // The square of 10000, so that the player counts as far off until a distance has been
    // measured.
    u->playerDist2 = 1.0e8f;
    return;
  }
  const ModelObject* player = EmTypePlayer();
  // When it is another unit's turn to plan, the earlier route point and yaw stay in use. Riders
  // and dead units never plan.
  if (!Alive(u) || Riding(u) || !player || RouteIsOthersTurn(u)) return;
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  if (RouteNextPoint(agent, &player->position, &u->routePoint, 0, nullptr)) u->typeFlags |= EM25_DIRECT;
  // The yaw is to the next route point, so the turns and the lunge test follow the path round a
  // wall and not the straight line to the player.
  u->routeYaw = MathYawDelta(&u->position, &u->routePoint, u->rotation.y);
  u->routeYawAbs = std::fabs(u->routeYaw);
  u->target = u->routePoint;
  u->routeYawCopy = u->routeYaw;
  u->playerDistCopy = u->playerDist2;
  u->typeFlags &= ~EM25_SENSED;
}

void Em25Init(Em25* u) {
  u->route.planner = 1;
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em25\\em2500.pmd")) return;
  EmFlagSet(u, 11);
  EmTypeSetMirror(u, kMirror);
  EmTypeRegisterEffects(u, kEffects);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 500.0f, 0.0f, 350.0f, 350.0f, 350, 1000.0f, 0, 0x2000, 10);
  HitShapeInit(u, 0, 0, 0, 300, 200, 1, 1);
  for (int i = 0; i < 3; ++i) HitShapeAdd(u, &u->shapes[i], 0, 0, 0, 100, 100, static_cast<uint16_t>(28 + i), 1);
  u->typeFlags = 0;
  u->host.Clear();
  u->squash = 1.0f;
  u->effectGroup = EM25_EFFECT_GROUP;
  // Start kind 1 begins on the ground with a life running; other kinds wait dormant for AttachTo
  // or PlaceAt. The effect group is set above because LastingEffect uses it.
  if (u->startKind == 1) {
    EmFlagSet(u, 5);
    u->life = EM25_LIFE;
    EmSetMoveState(u, EM25_DECIDE);
    LastingEffect(u);
    AttachProps(u);
  } else {
    EmSetMoveState(u, EM25_DORMANT);
    u->attached = 0;
  }
  RunMove(u);
}

}  // namespace

// Kinds over 48 give a flat 100 and never reach the damage lookup. The rest deal double: a
// looked-up 30 becomes 60.
int Em25HitDamage(const Em25* u, uint8_t kind, bool near) {
  if (kind > 48) return 100;
  if (kind == 23 || kind == 42 || kind == 46) return EM_DAMAGE_KILL;
  return 2 * EmGetDamage(u, kind, near ? 1 : 0);
}

// Gives -1 for no effect, which DamageCheck tests for. Kinds not listed give 1 below 46 and -1
// from 46 up; kind 7 gives 1 when near and 0 when far.
int Em25HitEffect(uint8_t kind, bool near) {
  switch (kind) {
    case 0: case 20: case 22: case 23: case 24: case 25: case 28: case 30: case 31: case 32: case 34: case 35: case 36:
    case 37: case 42:
      return -1;
    case 7: case 8: case 33: return near ? 1 : 0;
    case 1: case 2: case 3: case 4: case 17: case 38: case 43: return 0;
    case 11: case 12: case 27: case 29: case 39: return 13;
    case 16: case 26: return 15;
    default: return kind >= 46 ? -1 : 1;
  }
}

// The grabbed player's routine: its step is the player's sub-state byte (the unit sets it to 2 for the
// kill).
void Em25GrabbedRoutine(EnemyBase* player) {
  auto* u = dynamic_cast<Em25*>(player->linkedUnit.Get());
  EmPlayerPort& pl = EmPlayerPortGet();
  // If the link is gone or points to another type, the player is handed back control at once.
  if (!u) return pl.PlClearExtRoutine();
  StatFlagSet(EM_STAT_GRAB);
  EmHitSetTimer(&player->hitRecord, 0, 10);
  // The player's motions for the grab are in the unit's package, so its data block is lent to the
  // player for them.
  player->dataBlock = u->dataBlock;
  uint8_t& step = player->routine[1];
  switch (step) {
    case 0:
      EmTypePlayOn(u, player, PlayerKind2() ? 51 : 46, EM_NO_KEYS, 0, kPlay1);
      pl.PlSetFaceAnim(1);
      HitBodySetSize(&player->body, 480.0f, 400.0f, 10);
      player->routine[3] = 10;
      step = 1;
      break;
    case 1: {
      uint16_t s = 0;
      if (player->routine[3] > 0) {
        --player->routine[3];
        s = EmMoveWithLinked(player, 0.3f, 0.2f);
      } else {
        s = EmTypeStepOn(u, player);
      }
      if (u->otherMissing) s |= MOT_STATUS_AT_END;
      if (EmEnded(s)) {
        pl.PlClearExtRoutine();
        EmHitSetTimer(&player->hitRecord, 0, 30);
      }
      break;
    }
    case 2:
      EmTypePlayOn(u, player, PlayerKind2() ? 52 : 47, EM_NO_KEYS, 0, kPlay1);
      HitBodySetSize(&player->body, 480.0f, 400.0f, 10);
      step = 3;
      break;
    // The kill has no exit of its own: the motion keeps stepping, and control goes back only when
    // the link to the unit is lost.
    default: EmTypeStepOn(u, player); break;
  }
}

// A host that has vanished is still held until Move clears the reference, so the unit is not free
// before then.
bool Em25::IsFree() { return !host.Held(); }

// The position and rotation are offsets in the joint's frame, not world values; null stands for no
// offset or no turn. The attached mark keeps Move from applying ground collision.
void Em25::AttachTo(EnemyBase* h, int joint, const Vec4* p, const Vec4* r) {
  host.Set(h);
  hostJoint = static_cast<uint8_t>(joint);
  position = p ? *p : Vec4{0, 0, 0, 1};
  rotation = r ? *r : Vec4{};
  EmTypeCollision(this, false);
  released = 0;
  attached = 1;
  EmSetMoveState(this, EM25_MOUNT);
}
void Em25::Perch() { EmSetMoveState(this, EM25_PERCH); }
void Em25::StartAttack() {
  attackLanded = 0;
  EmSetMoveState(this, EM25_STRIKE);
}
bool Em25::AttackLanded() { return attackLanded != 0; }
void Em25::StartThrow() { EmSetMoveState(this, EM25_THROW); }
int Em25::GetMotionFrame() { return ModelGetMotFrame(this); }
void Em25::Withdraw() { EmSetRoutine(this, EM_ROUTINE_DYING, EM25_WITHDRAW); }
bool Em25::IsReleased() { return released != 0; }
void Em25::Knock(int flag) { EmSetRoutine(this, EM_ROUTINE_DAMAGE, EM25_DROP_OFF, 0, flag ? 1 : 0); }
void Em25::Reset() {
  hp = 0;
  flags &= ~EM_OBJ_DRAWN;
  host.Clear();
  released = 0;
  EmSetMoveState(this, EM25_DORMANT);
}
bool Em25::IsDormant() { return routine[0] == EM_ROUTINE_NORMAL && routine[1] == EM25_DORMANT; }
// The former position is moved along with the new one, so the jump does not look like travel. A
// null point leaves the unit where it stands and sets the yaw alone.
void Em25::PlaceAt(const Vec4* p, float yaw) {
  if (p) {
    ModelSetPos(this, p);
    prevPosition = *p;
  }
  rotation.y = yaw;
  EmSetMoveState(this, EM25_APPEAR);
}
bool Em25::IsExposed() { return exposed != 0; }
void Em25::Flinch() { EmSetRoutine(this, EM_ROUTINE_DAMAGE, EM25_FLINCH_HOST); }
bool Em25::PartnerNearer() {
  EnemyBase* h = host.Get();
  const ModelObject* partner = g_PartnerUnit;
  const ModelObject* player = g_PlayerUnit;
  if (!h || !partner || !player) return false;
  // Square roots are needed because the 3000 is a margin on distance. With the partner at 1000
  // from the host, the player must be beyond 4000 for the partner to be chosen.
  return std::sqrt(EmDist2(partner->position, h->position)) + 3000.0f < std::sqrt(EmDist2(player->position, h->position));
}

void Em25::Move() {
  // A reference that is held but yields nothing means that the host is gone. This comes before the
  // damage check and the routines, so none of them runs a riding state without a host.
  if (routine[0] != EM_ROUTINE_INIT && host.Held() && !host.Get()) {
    host.Clear();
    attached = 0;
    EmSetMoveState(this, EM25_DORMANT);
  }
  flags &= ~EM_OBJ_INERT;
  motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  typeFlags &= ~EM25_FRAME_BITS;
  if (!(g_SystemWork->scriptFlags & EM25_LIFE_PAUSED)) EmTimerDown(life);
  EmTimerDown(noApproach);
  // While the player's hit timer is active the wait is held at 120, so ground units keep back
  // until well after a blow.
  if (const EnemyBase* p = EmTypePlayer(); p && EmHitIsActive(&p->hitRecord)) noApproach = 120;
  EmTimerDown(alertCooldown);
  if (grabBody > 0 && --grabBody == 0) body.flags &= static_cast<uint16_t>(~HIT_BODY_RANK1);
  Sense(this);
  static void (*const kRoutines[])(Em25*) = {Em25Init, RunMove, RunDamage, RunDie, EmTypeMotionOnly<Em25>};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  EmTypeSquashJoints(this, squash);
  const bool riding = Riding(this);
  if (!attached && Alive(this)) {
    UnitPushApart(this);
    HitBodyStep(&body);
    HitBodyCheckBg(&HitSysSat, this, 0);
  }
  // Riders usually have hp 0, so they are admitted by the riding test; their sound is played at
  // the host's position.
  if (Alive(this) || riding) {
    if (EmTimerRepeat(idleSound, int16_t{30})) {
      EnemyBase* h = host.Get();
      EmTypeSound(this, riding ? 26 : 8, h ? &h->position : nullptr);
    }
    if (riding && EmTimerRepeat(rideEffect, int16_t{2})) Effect(this, 11);
  }
  drawClass = StatFlagTest(EM_STAT_DRAW_ALT) ? 0x80 : 2;
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em25, EM25_MODULE_FILE);
