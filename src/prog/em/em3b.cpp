/*
 * Drives one unit that is either a machine moved by one long motion or an object that goes off
 * when set off. Each frame Move takes the pending hit first, then runs the routine in routine[0]:
 * the init once, afterwards the move state in routine[1], whose step is in routine[2]. Damage,
 * script bits and motion frames change the state, and the crush checks of the running states kill
 * the characters nearby. The states share the countdown wait, so a state that counts with it must
 * set it on entry. The recovery countdown joins the damage code and the states, and holds back
 * repeated reactions.
 */
#include "prog/em/em3b.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_effect_port.h"

const char EM3B_MODULE_FILE[] = "rel\\em3b.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t {
  kMachineMesh = 3, kMachineTexture = 4, kEffects = 5, kRun = 6, kBreakEarly = 7, kBreakLate = 8, kStart = 9,
  kObjectMesh = 10, kObjectTexture = 11, kRest = 12, kObjectHit = 13, kPartnerCrushed = 14,
};
enum : int { kBank = 48, kCommonBank = 1, kObjectBank = 206 };
enum : int { kRoom = 6, kPlayerCategory = 1, kCrushSound = 75 };
constexpr uint16_t kOnce = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, kPlain = 0;
enum : uint32_t { kStatAmbientQuiet = 11 };
constexpr uint8_t kCrushedRoutine[4] = {EM_ROUTINE_DYING, 4, 0, 0};  // the common family's death
// The window around a frame is 0.6 wide, so a motion stepped by one whole frame meets an event
// such as frame 250 once. A longer step could jump over the window and lose the event.
constexpr float kFrameTolerance = 0.3f;

// A variant other than 1 and 2 counts as the machine, so an unlisted number such as 5 runs as the
// machine too.
bool Machine(const Em3b* u) { return u->variant != EM3B_VARIANT_ROLLING && u->variant != EM3B_VARIANT_BLAST; }
EnemyBase* Player() { return EmTypePlayer(); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
SystemWorkGame& Game() { return g_SystemWork->game; }
bool HitRuns(const EnemyBase* u) { return (u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer > 0; }
bool AtFrame(const Em3b* u, float frame) { return std::fabs(EmTypeFrame(u) - frame) < kFrameTolerance; }

void RoomSound(Em3b* u, int index, const Vec4& at, uint32_t* handle = nullptr) {
  const uint32_t h = EmTypeSoundOf(u, kRoom, index, &at);
  if (handle) *handle = h;
}
// Without the joint the unit's own position stands in, so the distance checks and sounds still
// have a usable point.
Vec4 Part(Em3b* u, int n) {
  const ModelPart* p = ModelGetJoint(u, n);
  return p ? p->jointWorld : u->position;
}
void Effect(Em3b* u, int bank, int number, uint32_t effectId = 0) {
  EmTypeEffect(u, bank, number, effectId, u->effectId);
}

void BodyOff(Em3b* u) { u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON); }

// The victim turned to face the point (or away from it) and its push bit cleared.
void Face(EnemyBase* victim, const Vec4& point) {
  victim->rotation.y = MathYawTo(&victim->position, &point);
  victim->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
}

// A blast of kind 19 at the partner's first part (in the partner's state 2), once her hit runs no more.
void BlastPartner(Em3b* u, EnemyBase* partner) {
  // The crush checks come here on each frame of contact, and this test keeps a second blast from
  // being fired while she still takes the first.
  if (!partner->parts || HitRuns(partner)) return;
  const Vec4 at = partner->parts->jointWorld;
  EmShotPortGet().WepShoot(u, &at, &at, 19, 0, 1.0f);
}

void CrushPartner(Em3b* u, EnemyBase* partner) {
  // Both crush checks ask for partner hit points above 0, so the zero also keeps the routine and
  // the sound from being started again on the next frame.
  Game().partnerHp = 0;
  EmPlayerPortGet().PartnerSetExtRoutine(u, Em3bPartnerCrushed);
  EmTypeSoundOf(u, kPlayerCategory, kCrushSound, &partner->position);
}

void CrushEnemy(Em3b* u, EnemyBase* e) {
  e->hp = 0;
  std::copy(kCrushedRoutine, kCrushedRoutine + 4, e->routine);
  EmTypeSoundOf(u, kPlayerCategory, kCrushSound, &u->position);
}

// The common-family characters with hit points within the reach of the point (the linked one spared).
template <class F>
void EachEnemyWithin(Em3b* u, const Vec4& point, float reach, bool flat, F&& f) {
  const EnemyBase* linked = u->linkedUnit.Get();
  // The link to the next unit is read after the callback, so a callback must not take the unit out
  // of the pool. The ones used here change hit points and routine, which also drops the unit from
  // later passes.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* e = static_cast<EnemyBase*>(o);
    if (e == u || e == linked || !UnitIsLive(e) || e->hp <= 0 || !EmIsCommonFamily(e->id)) continue;
    const float d2 = flat ? EmFlatDist2(e->position, point) : EmDist2(e->position, point);
    if (d2 < reach * reach) f(e);
  }
}

void CrushCheck(Em3b* u) {
  static const int kParts[3] = {0, 1, 4};
  // Distances are compared squared: 2500 becomes 6250000, and a victim at exactly 2500 is not
  // reached. The parts are tried in order and the first one in reach ends the search.
  constexpr float kReach2 = EM3B_CRUSH_PLAYER * EM3B_CRUSH_PLAYER;
  if (EnemyBase* player = Player(); player && Game().playerHp > 0) {
    for (int n : kParts) {
      const Vec4 part = Part(u, n);
      if (EmFlatDist2(part, player->position) >= kReach2) continue;
      // The zero closes this block for the following frames, so the reaction and the sound start
      // once.
      Game().playerHp = 0;
      Face(player, part);
      PlTakeHit(PL_REACT_BLAST, 0, 0);
      EmTypeSoundOf(u, kPlayerCategory, kCrushSound, &player->position);
      break;
    }
  }
  if (EnemyBase* partner = Partner(); partner && Game().partnerHp > 0) {
    for (int n : kParts) {
      const Vec4 part = Part(u, n);
      if (EmFlatDist2(part, partner->position) >= kReach2) continue;
      // In that state her hit points are left alone and the blast does the harm, so this branch
      // can be taken again on later frames.
      if (EmPlayerPortGet().PartnerStateByte() == 2) {
        BlastPartner(u, partner);
      } else {
        Face(partner, part);
        CrushPartner(u, partner);
      }
      break;
    }
  }
  EachEnemyWithin(u, Part(u, 0), EM3B_CRUSH_ENEMY, true, [&](EnemyBase* e) { CrushEnemy(u, e); });
}

void CrushCheckNear(Em3b* u) {
  const Vec4 part = Part(u, 1);
  constexpr float kReach2 = EM3B_ROLL_PLAYER * EM3B_ROLL_PLAYER;
  // Half a turn from the object's own heading, so a victim is turned against the roll wherever it
  // stands, while the machine's check derives the turn from the part's position.
  const float away = MathWrapAngle(u->rotation.y + kPi);
  if (EnemyBase* player = Player();
      player && Game().playerHp > 0 && !HitRuns(player) && EmDist2(part, player->position) < kReach2) {
    // The player takes 500 points here instead of a plain zero, so the hit point test alone would
    // not stop a repeat; the HitRuns test above skips him while an earlier hit is under way.
    EmApplyDamage(player, 500, 0);
    player->rotation.y = away;
    player->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    EmTypeSoundOf(u, kPlayerCategory, kCrushSound, &player->position);
    PlTakeHit(PL_REACT_BLAST, 0, 0);
  }
  if (EnemyBase* partner = Partner();
      partner && Game().partnerHp > 0 && !HitRuns(partner) && EmDist2(part, partner->position) < kReach2) {
    if (EmPlayerPortGet().PartnerStateByte() == 2) {
      BlastPartner(u, partner);
    } else {
      partner->rotation.y = away;
      partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      CrushPartner(u, partner);
    }
  }
  EachEnemyWithin(u, part, EM3B_ROLL_ENEMY, false, [&](EnemyBase* e) {
    e->hp = 0;
    std::copy(kCrushedRoutine, kCrushedRoutine + 4, e->routine);
  });
}

// ---- The machine ----------------------------------------------------------------------------------

void HoldAtOrigin(Em3b* u) {
  u->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  u->rotation = Vec4{};
}

void Wait(Em3b* u) {
  EmHitSetTimer(&u->hitRecord, 0, 2);  // no hit is taken while it waits
  // Done on each waiting frame before the motion is stepped, so the root motion played here cannot
  // add up and shift the place the run starts from.
  HoldAtOrigin(u);
  if (EmEnterStep(u)) {
    EmTypePlay(u, kStart, EM_NO_KEYS, 0, kOnce);
    EmTypeStep(u);
    u->wait = 10;
    return;
  }
  EmTypePlay(u, kRun, EM_NO_KEYS, 0, kOnce);
  EmTypeStep(u);
  // The countdown must stand first in the condition: it goes down inside the call, and behind the
  // flag test it would stand still until the script sets the bit.
  if (EmTimerRun(u->wait) && (u->placeFlags & EM3B_FLAG_START)) EmSetMoveState(u, EM3B_RUN);
}

// The linked character has no hit points left (one taken and since gone counts as dead), or the
// machine itself is down to 1.
bool Weakened(const Em3b* u) {
  const EnemyBase* linked = u->linkedUnit.Get();
  // The Held test keeps a machine that was never given a linked character from counting as
  // weakened at once. The limit is 1 and not 0 because DamageMachine applies its damage with
  // EM_DAMAGE_KEEP_ONE.
  return (u->linkedUnit.Held() && (!linked || linked->hp < 1)) || u->hp <= 1;
}

void RunOver(Em3b* u) {
  u->placeFlags |= EM3B_FLAG_OVER;
  // Damage stops at 1 hit point, so the end of the run or breakdown has to set the 0 itself.
  u->hp = 0;
  EmTypeSoundStop(&u->ambientSound);
}

void Run(Em3b* u) {
  uint8_t& step = u->routine[2];
  // The steps are separate ifs, so one that finishes falls into the next within the same frame:
  // when the start motion ends, the run is started and stepped without a frame between them.
  if (step == 0) {
    EmTypePlay(u, kStart, EM_NO_KEYS, 0, kOnce);
    step = 1;
  }
  if (step == 1) {
    if (!EmEnded(EmTypeStep(u))) return;
    step = 2;
  }
  if (step == 2) {
    EmTypePlay(u, kRun, EM_NO_KEYS, 0, kOnce);
    u->wait = 450;
    u->soundCountdown = 30;
    Effect(u, kCommonBank, 0, 1);
    step = 3;
  }
  if (step != 3) return;
  // Step 4 takes effect from the next frame; the checks below still run for this last one.
  if (EmEnded(EmTypeStep(u))) step = 4;  // it stays at the end without stepping
  CrushCheck(u);
  // Weakness counts at these two frames alone. A machine weakened at frame 280 runs on to 320 and
  // breaks down there, and one weakened after 320 finishes its run. The last argument reaches
  // Breakdown as routine[3].
  if (AtFrame(u, EM3B_BREAK_EARLY) && Weakened(u)) return EmSetMoveState(u, EM3B_BREAKDOWN, 0);
  if (AtFrame(u, EM3B_BREAK_LATE) && Weakened(u)) return EmSetMoveState(u, EM3B_BREAKDOWN, 1);
  if (AtFrame(u, 470.0f)) RoomSound(u, 9, Part(u, 0));
  if (u->wait > 0) {
    --u->wait;
    if (EmTimerRun(u->soundCountdown)) {
      // The remainder is 0 to 59, so the next sound comes after 30 to 89 frames. The stat flag
      // mutes the sound but leaves the countdown going.
      u->soundCountdown = static_cast<int32_t>(MathRand() % 60 + 30);
      if (!StatFlagTest(kStatAmbientQuiet)) RoomSound(u, 7, Part(u, 0));
    }
  }
  if (AtFrame(u, 465.0f)) {
    Effect(u, kCommonBank, 36);
    RunOver(u);
    EmFlagClear(u, 5);
  }
}

void Breakdown(Em3b* u) {
  const bool late = u->routine[3] != 0;
  uint8_t& step = u->routine[2];
  if (step == 0) {
    EmTypePlay(u, late ? kBreakLate : kBreakEarly, EM_NO_KEYS, 3, kOnce);
    Effect(u, kCommonBank, late ? 38 : 37);
    u->wait = late ? 60 : 120;
    step = 1;
  }
  // After the end the motion is no longer stepped, so the wreck keeps its last pose.
  if (step == 2) return;
  const uint16_t status = EmTypeStep(u);
  // Crushing lasts for the count, 120 frames or 60 for the late breakdown, and RunOver does not
  // cut it short. The guard also makes the body change below happen once, when the count runs out.
  if (u->wait > 0) {
    CrushCheck(u);
    if (EmTimerRun(u->wait)) {
      u->body.offset[0] = -150.0f, u->body.offset[1] = 0.0f, u->body.offset[2] = -200.0f;
      HitBodySetSize(&u->body, 1500.0f, u->body.pushRadius, 0);
    }
  }
  if (AtFrame(u, late ? 20.0f : 13.0f)) RoomSound(u, late ? 10 : 11, Part(u, 0));
  if (AtFrame(u, late ? 43.0f : 111.0f)) {
    RoomSound(u, 8, Part(u, 0));
    RunOver(u);
  }
  if (!EmEnded(status)) return;
  EmFlagClear(u, 5);
  step = 2;
}

// ---- The explosive object -------------------------------------------------------------------------

void Pose(Em3b* u) {
  EmTypePlay(u, kRest, EM_NO_KEYS, 0, kPlain);
  EmTypeStep(u);
}

void Fuse(Em3b* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, kObjectHit, EM_NO_KEYS, 3, kOnce);
    // The handle is kept because the sound must last through the roll; RollFuse stops it when the
    // object explodes.
    RoomSound(u, 9, u->position, &u->fuseSound);
    EmRecordKill(u);
    EmFlagClear(u, 5);
  }
  if (EmEnded(EmTypeStep(u))) EmSetMoveState(u, EM3B_ROLL_FUSE);
}

void Explode(Em3b* u, float height) {
  const Vec4 at = EmRaised(u->position, height);
  EmShotPortGet().WepShoot(u, &at, &at, 19, WEP_SHOT_NOT_COUNTED, 6000.0f);
}

void Gone(Em3b* u);

void RollFuse(Em3b* u) {
  if (EmEnterStep(u)) {
    // Pose plays the same motion without root motion, so the object stays in place; here the root
    // motion carries it, looped to fill the 80 frames.
    EmTypePlay(u, kRest, EM_NO_KEYS, 3, kLoop);
    u->wait = EM3B_ROLL_FRAMES;
  }
  EmTypeStep(u);
  CrushCheckNear(u);
  if (!EmTimerRun(u->wait)) return;
  u->hp = 0;
  Explode(u, 1000.0f);
  StatFlagSet(EM_STAT_NOTICE_FAR);
  // The old effects must be ended before the next line, because the new effect carries the same
  // effect id and would be ended with them.
  EmEffectKillGroup(u->effectId, u);
  Effect(u, kObjectBank, 2);
  u->recovery = EM3B_RECOVERY_FRAMES;
  EmTypeSoundStop(&u->fuseSound);
  RoomSound(u, 10, u->position);
  EmSetMoveState(u, EM3B_GONE);
}

void Blast(Em3b* u) {
  if (EmEnterStep(u)) {
    Effect(u, kObjectBank, 3);
    u->recovery = EM3B_RECOVERY_FRAMES;
    EmTypePlay(u, kObjectHit, EM_NO_KEYS, 3, kOnce);
    u->wait = 1;
    EmRecordKill(u);
  }
  EmTypeStep(u);
  if (!EmTimerRun(u->wait)) return;
  // Two blasts, at 1000 and 4000 above the object, where the rolling variant fires just the lower
  // one.
  Explode(u, 1000.0f);
  Explode(u, 4000.0f);
  StatFlagSet(EM_STAT_NOTICE_FAR);
  EmTypeSoundStop(&u->fuseSound);
  RoomSound(u, 10, u->position);
  EmSetMoveState(u, EM3B_GONE);
}

void Gone(Em3b* u) {
  // The work is done on the first frame alone. The unit is not deleted here: it stays hidden with
  // its body off, while Move goes on counting down its recovery.
  if (!EmEnterStep(u)) return;
  BodyOff(u);
  u->flags &= ~EM_OBJ_DRAWN;
  EmRecordKill(u);
  u->hp = 0;
  EmFlagClear(u, 5);
}

void RunMove(Em3b* u) {
  // The order must match the EM3B move state numbers: RollFuse is 4 and Fuse is 5, although the
  // fuse plays before the roll.
  static void (*const kMove[EM3B_MOVE_STATES])(Em3b*) = {Wait, Run, Breakdown, Pose, RollFuse, Fuse, Gone, Blast};
  EmDispatch(u, kMove);
}

// ---- Damage ----------------------------------------------------------------------------------------

void DamageMachine(Em3b* u) {
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  switch (kind) {
    // These kinds leave before the hit timer is set, so they cause no damage, effect or sound.
    case 14: case 20: case 22: case 23: case 25: case 31: case 32: case 42: return;
    default: break;
  }
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  // The distance is squared, and 16000000 is 4000 squared. A hit of kind 7 gives 500 with the
  // player at 3000 and 200 with him at 5000.
  EmApplyDamageEx(u, Em3bMachineDamage(kind, u->playerDist2 <= 16000000.0f), 0, EM_DAMAGE_KEEP_ONE);
  EmSpawnHitEffect(u, kCommonBank, 33, 0, 0, u->effectId);
  RoomSound(u, 4, Part(u, 0));
  // A hit that leaves the machine at 1 sets off the effect and the two sounds, and the recovery of
  // 150 frames holds them back on the hits that follow.
  if (u->hp > 1 || u->recovery > 0) return;
  u->recovery = EM3B_RECOVERY_FRAMES;
  Effect(u, kCommonBank, 35);
  RoomSound(u, 6, Part(u, 0));
  RoomSound(u, 12, Part(u, 0), &u->ambientSound);
}

// The object set off: only from its pose (a fuse, a roll or a blast under way runs to its end), and
// never while the recovery runs.
void SetOff(Em3b* u) {
  if (u->recovery > 0 || u->routine[1] != EM3B_POSE) return;
  // The rolling variant goes through Fuse and RollFuse to Gone. The other goes to Blast, which
  // sets the recovery itself.
  if (u->variant == EM3B_VARIANT_ROLLING) {
    u->recovery = EM3B_RECOVERY_FRAMES;
    EmSetMoveState(u, EM3B_FUSE);
    Effect(u, kObjectBank, 1);
  } else {
    EmSetMoveState(u, EM3B_BLAST);
  }
}

void DamageObject(Em3b* u) {
  // The object can go off without a hit of its own. If a hit arrives in the same frame as well,
  // the second SetOff finds the pose already left and does nothing.
  if ((u->flags & EM_OBJ_DRAWN) && !HitRuns(u) && u->hp > 0 && EmTypeAlertKills(u)) SetOff(u);
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  EmHitSetTimer(&u->hitRecord, 0, kind == 16 ? 17 : 1);
  // Hits take no hit points from the object; the kind alone decides. The listed kinds show effect
  // 0 and set it off, 22 sets it off without that effect, 23 and 42 do nothing, and the rest show
  // effect 4 and leave it standing.
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 15: case 17: case 18: case 19: case 27: case 29: case 33: case 38: case 39: case 40: case 41: case 43:
    case 44: case 45:
      EmSpawnHitEffect(u, kObjectBank, 0, 0, 0, u->effectId);
      [[fallthrough]];
    case 22: return SetOff(u);
    case 23: case 42: return;
    default: EmSpawnHitEffect(u, kObjectBank, 4, 0, 0, u->effectId); return;
  }
}

// The rolling object on the floor under it, pitched by the floor 500 ahead and behind.
void FollowGround(Em3b* u) {
  if (u->variant != EM3B_VARIANT_ROLLING || (u->motion.stateFlags & MOT_STATE_KEEP_MATRIX)) return;
  const float floor = EmTypeFloorAt(u->position);
  // With no floor, or one more than 500 above or below, the object keeps its height and pitch
  // instead of jumping to another level.
  if (floor <= static_cast<float>(EM_TYPE_NO_FLOOR) || std::fabs(floor - u->position.y) > 500.0f) return;
  u->position.y = floor;
  const auto probe = [&](float z) {
    const float f = EmTypeFloorAt(EmFramePoint(u, 0.0f, 1000.0f, z));
    // A probe that finds no floor uses the object's own height, so an edge does not tip the object
    // toward the no-floor value.
    return f > static_cast<float>(EM_TYPE_NO_FLOOR) ? f : u->position.y;
  };
  // The probes are 1000 apart. A floor 200 higher ahead than behind gives a pitch of about -0.197,
  // or 11 degrees; one 600 higher would give -0.54 and is held at -0.524, which is 30 degrees.
  const float pitch = std::clamp(-std::atan2(probe(500.0f) - probe(-500.0f), 1000.0f), -0.5235988f, 0.5235988f);
  // The matrix is rebuilt after the height has changed, and the pitch is then put on the matrix
  // alone, so rotation stays as it was and the pitch does not build up over the frames.
  u->CalcMatrix();
  Mtx44 turn, pitched;
  MtxMakeRotAxis(&turn, 'x', pitch);
  MtxMul(&u->world, &turn, &pitched);
  u->world = pitched;
}

void Em3bInit(Em3b* u) {
  const bool machine = Machine(u);
  if (!EmTypeSetBody(u, machine ? kMachineMesh : kObjectMesh, machine ? kMachineTexture : kObjectTexture,
                     machine ? "XFile\\Em\\em3b\\em3b00.pmd" : "XFile\\Obj\\obm\\obm3400.pmd"))
    return;
  if (machine) u->noCull = 1;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  if (machine) HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 900.0f, 3400.0f, 3400, 1500.0f, 1, 2, 0);
  else HitBodyInit(&u->body, 0.0f, 500.0f, 0.0f, 600.0f, 1500.0f, 1500, 1500.0f, 0, 2, 0);
  EmFlagSet(u, 11);
  HitBodySetMode(&u->body, 3);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  if (machine) {
    HitShapeInitEx(u, 0, -500, 0, 500, 1500, 3305, 1, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[0], 0, 1000, -1500, 850, 1500, 1850, 1, HIT_SHAPE_ACTIVE);
  } else {
    HitShapeInitEx(u, 0, 0, 0, 700, 1000, 1300, 1, HIT_SHAPE_ACTIVE);
  }
  u->aimPart = 0;
  EmFlagSet(u, 5);
  EmTypeRegisterEffects(u, kEffects, kBank);
  u->effectId = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  u->frameFlags = 0;
  u->fuseSound = u->ambientSound = 0;
  u->recovery = 0;
  EmSetMoveState(u, machine ? EM3B_WAIT : EM3B_POSE);
  // The first state runs in the init frame already, so the model has a motion before Move links
  // its part matrices.
  RunMove(u);
}

}  // namespace

void Em3bPartnerCrushed(EnemyBase* partner) {
  auto* u = dynamic_cast<Em3b*>(partner->linkedUnit.Get());
  // The cast gives null both for no linked unit and for one of another type; the partner is then
  // released from this routine.
  if (!u) return EmPlayerPortGet().PartnerClearExtRoutine();
  // Her data block is swapped for this unit's so that the motion is found in its package. It is
  // put back at the end of the call, so a return added in between would leave her with the wrong
  // package.
  partner->dataBlock = u->dataBlock;
  if (partner->routine[1] == 0) {
    EmTypePlayOn(u, partner, kPartnerCrushed, EM_NO_KEYS, 3, kOnce);
    partner->routine[1] = 1;
  }
  Game().partnerHp = 0;
  EmTypeStepOn(u, partner);
  partner->dataBlock = partner->ownDataBlock;
}

int Em3bMachineDamage(uint8_t kind, bool near) {
  // The near flag matters for kinds 7, 8 and 33 alone. A kind not listed, such as 5 or 19, gives
  // 1000.
  switch (kind) {
    case 7: case 8: case 33: return near ? 500 : 200;
    case 0: case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 16: case 17: case 20: case 21:
    case 27: case 29: case 38: case 39: case 40: case 43:
      return 200;
    case 14: return 0;
    default: return 1000;
  }
}

void Em3b::Move() {
  // In the init routine the body and hit shapes are not set up yet, so no hit is looked at.
  if (routine[0] != EM_ROUTINE_INIT) {
    if (Machine(this)) DamageMachine(this);
    else DamageObject(this);
  }
  frameFlags &= ~0x1Fu;
  EmTimerDown(recovery);
  static void (*const kRoutines[])(Em3b*) = {Em3bInit, RunMove, nullptr, nullptr, EmTypeMotionOnly<Em3b>};
  if (!EmRunRoutine(this, kRoutines)) return;
  // This must come after the routine, which moves the object, and before the part matrices are
  // linked, so that the parts take on the floor height and pitch.
  FollowGround(this);
  ModelLinkPartMatrices(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em3b, EM3B_MODULE_FILE);
