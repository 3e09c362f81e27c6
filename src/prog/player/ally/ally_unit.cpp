/*
 * Holds what the armed companions share: the controller that arbitrates actions, target sensing,
 * aiming, moving and shooting, and a combat task built from them. A task asks for an action
 * through AllyRequestAction, which writes the routine bytes; the unit's own action table runs that
 * routine, and AllyActionDone tells the task it has finished. AllySlots supplies the motion slots
 * and follow-up routines, so one action body serves several classes. AllySensesTarget has to run
 * before the combat task, which reads the target found there.
 */
#include "prog/player/ally/ally_unit.h"

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/ally/ally_gunner.h"
#include "prog/player/ally/armed_ally.h"

#include <cmath>
#include <initializer_list>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/route/route.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// In radians per frame: 12 degrees while walking or holding aim, about 25.7 while drawing.
constexpr float kWalkTurn = 0.20943952f, kDrawTurn = 0.44879895f;
constexpr uint32_t kFilterCharacterWalls = 0x400000;
enum : uint8_t { kIdDoor = 0x51, kIdVaultPanel = 0x56, kLastNonEnemy = 15 };
enum : int { kMessageX = 100, kMessageY = 335, kFontKind = 4, kTalkWindow = 0 };
constexpr int kSoundAlly = 8;
constexpr uint32_t kGunGroup = 10;

}  // namespace

AllyUnit::AllyUnit() {
  UnitPackInit(&pack, this, 64);
  AllyControllerInit(&controller, this);
  // Goal, senses and controller point back at this unit, so a copied unit would leave them naming
  // the old one.
  goal.owner = this;
  senses.owner = this;
}

void AllyUnit::SetExtRoutine(EmRoutine routine) {
  extRoutine = routine;
  allyFlags |= ALLY_FLAG_EXTERNAL;
}

AllyUnit* AllyOf(EnemyBase* unit) { return dynamic_cast<AllyUnit*>(unit); }

// ---- The controller ---------------------------------------------------------------------------------

void AllyControllerInit(AllyController* c, AllyUnit* owner) {
  *c = AllyController{};
  // The assignment above wipes the owner, so it has to be set after it.
  c->owner = owner;
  c->talkVoice = ALLY_VOICE_NONE;
}

// Admits an action by rank. A request below the current depth, or of a type the unit ranks -1, is
// refused and changes nothing; an equal or higher one replaces the running action. For example,
// after a level 1 action starts, level 0 requests fail until AllyActionDone puts the depth back to
// 0.
bool AllyRequestAction(AllyController* c, int type) {
  AllyUnit* a = c->owner;
  const int level = a ? a->RequestLevel(type) : -1;
  if (level < 0 || c->depth > level) return false;
  c->depth = level;
  a->routine[0] = static_cast<uint8_t>(type);
  a->routine[1] = a->routine[2] = a->routine[3] = 0;
  c->doneFlags &= ~ALLY_DONE;
  return true;
}

bool AllyIsDone(const AllyController* c) { return c->doneFlags & ALLY_DONE; }

void AllyActionDone(AllyController* c) {
  c->doneFlags |= ALLY_DONE;
  c->depth = 0;
}

// Switches the routine without the rank check and leaves the depth alone. An action that chains
// into another this way keeps its rank: firing at depth 1 that moves on to lowering still blocks
// level 0 requests until the lowering is done.
void AllySetRoutine(AllyUnit* a, uint8_t routine) {
  a->routine[0] = routine;
  a->routine[1] = a->routine[2] = a->routine[3] = 0;
  a->controller.doneFlags &= ~ALLY_DONE;
}

void AllyTalkSay(AllyController* c, int message, int voice, int frames) {
  AllyUnit* a = c->owner;
  if (c->talkVoice != ALLY_VOICE_NONE) SndSeStop(c->talkVoice);
  c->talkVoice = ALLY_VOICE_NONE;
  if (c->talkCountdown <= 1) {
    c->talkActive = 0;
    c->talkCountdown = 0;
    PlMenuPortGet().MesCloseAll();
  }
  // Tested after the old voice was stopped, so a dead player silences a running line but gets no
  // new one.
  if (!a || g_SystemWork->game.playerHp <= 0) return;
  const Vec4 at = AllyPart(a, ALLY_FIRST_PART);
  c->talkVoice = SndSeRequest(kSoundAlly, voice, &at.x, a->id, 0, &a->flags);
  PlMenuPortGet().MesWindowOpen(message, kMessageX,
                                kMessageY - PlMenuPortGet().MesFontHeight(0) - PlMenuPortGet().MesFontHeight(1), 1,
                                kTalkWindow, 0, kFontKind);
  c->talkCountdown = frames;
  c->talkActive = 1;
}

void AllyTalkStep(AllyController* c) {
  if (c->talkActive != 1) return;
  // Closes below zero, not at it: a message given 60 frames goes away on the 61st step.
  if (--c->talkCountdown < 0) {
    c->talkActive = 0;
    PlMenuPortGet().MesCloseAll();
  }
}

// Restarts the task even when the id is unchanged; callers that want to keep progress must compare
// first. taskWait is not reset, so a task sets it before counting on it.
void AllyGoalSet(AllyGoal* g, int id) {
  g->goalId = g->goalType = id;
  g->taskState = g->taskCounter = g->spare = 0;
}

// ---- The senses ------------------------------------------------------------------------------------

Vec4 AllyPart(ModelObject* unit, int part) {
  // Falls back to the unit's own position when the model lacks the joint, so callers always get a
  // point.
  if (const ModelPart* p = ModelGetJoint(unit, part)) return p->jointWorld;
  return unit->position;
}

// Tells whether a shot from the ally's joint to the target's would be allowed. The cheap tests on
// state and id come first, then the line against walls, and last, for classes that ask for it, the
// walk over live units for doors and vault panels.
bool AllyCanShoot(AllyUnit* a, EnemyBase* u) {
  if (!u || !UnitIsLive(u) || (u->flags & UNIT_DELETING) || u->hp <= 0 || u->id <= kLastNonEnemy) return false;
  // AllyGunnerCreate sets this flag on its own unit, which keeps it from being picked as a target.
  if (EmFlagTest(u, 1)) return false;
  const Vec4 from = AllyPart(a, ALLY_FIRST_PART), to = AllyPart(u, ALLY_FIRST_PART);
  if (HitCheckLine(&HitSysEat, &from, &to, nullptr, nullptr, 0, kFilterCharacterWalls)) return false;
  if (!a->ShotTestsDoors()) return true;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* d = static_cast<EnemyBase*>(o);
    // A door or panel without hit points left no longer blocks the line.
    if ((d->id != kIdDoor && d->id != kIdVaultPanel) || d->hp <= 0) continue;
    if (EmHitTestSpheres(d, &from, &to, 1.0e12f, 0)) return false;
  }
  return true;
}

// Returns the first live unit whose routing turn it is, or null. The senses use it to look at one
// candidate a frame instead of testing the whole pool.
EnemyBase* AllyRoutePlanner() {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (!RouteIsOthersTurn(o)) return static_cast<EnemyBase*>(o);
  return nullptr;
}

void AllySensesTarget(AllySenses* s) {
  AllyUnit* a = s->owner;
  ++s->frameCount;
  // The held target is tested again every frame, so one that dies or goes behind a wall is dropped
  // at once.
  if (s->target.Held() && !AllyCanShoot(a, s->target.Get())) s->target.Clear();
  EnemyBase* candidate = AllyRoutePlanner();
  if (!candidate || candidate == a || !AllyCanShoot(a, candidate)) return;
  const float d2 = MathDistSq(&a->position, &candidate->position);
  // targetDistSq dates from when the target was last set. One taken at 3000 units (9000000) gives
  // way to a candidate at 2500 (6250000), even if it has come closer since.
  if (!s->target.Get() || s->targetDistSq > d2) {
    s->target.Set(candidate);
    s->targetDistSq = d2;
  }
}

// ---- Shared action pieces ----------------------------------------------------------------------------

bool AllyPlay(AllyUnit* a, uint32_t slot, uint32_t keys, uint32_t blend, uint32_t flags, int start) {
  return UnitPackPlay(&a->pack, a, nullptr, slot, keys, blend, flags, start);
}
uint16_t AllyStep(AllyUnit* a) { return MotUpdate(a); }
// Wrapping counts as ending, so a looping motion also reports an end once per pass.
bool AllyEnded(uint16_t status) { return (status & (MOT_STATUS_AT_END | MOT_STATUS_WRAPPED)) != 0; }

// Returns the signed turn applied this frame, which ActFire uses to judge whether it is lined up.
float AllyTurnToward(AllyUnit* a, const Vec4* point, float max) {
  const float t = MathYawStepTo(&a->position, point, a->rotation.y, max);
  a->rotation.y = MathWrapAngle(a->rotation.y + t);
  return t;
}

namespace {

void PlayAimPose(AllyUnit* a, bool up) {
  AllyAimBlend& b = a->controller.aim;
  UnitPackPlay(&a->pack, a, &b.layer, up ? b.up : b.down, 0, 3, MOT_PLAY_LOOP, 0);
}

}  // namespace

// Starts the aim poses and measures the pitch to the target once; later frames reuse that weight.
// Without a target the poses are already playing when it returns false, so the caller has to move
// on to another action.
bool AllyAimAt(AllyUnit* a) {
  AllyController& c = a->controller;
  EnemyBase* target = c.targetUnit.Get();
  const AllySlots& s = a->Slots();
  c.aim.level = s.aimLevel, c.aim.up = s.aimUp, c.aim.down = s.aimDown;
  AllyPlay(a, s.aimLevel, 0, 3, MOT_PLAY_LOOP);
  PlayAimPose(a, true);
  if (!target) return false;
  const Vec4 from = AllyPart(a, ALLY_FIRST_PART), to = AllyPart(target, ALLY_FIRST_PART);
  Vec4 d;
  VecSub(&to, &from, &d);
  // Scales the pitch by a quarter turn: 45 degrees gives a weight of 0.5.
  c.aimWeight = MathPitch(&d) / kMathHalfPi;
  c.aim.weight = c.aimWeight;
  return true;
}

void AllyAimApply(AllyUnit* a) {
  AllyAimBlend& b = a->controller.aim;
  const float w = a->controller.aimWeight;
  // Restarts a pose only when the weight changes sign or the layer is empty; doing so every frame
  // would hold it at its start. Going from 0.2 to -0.25 switches to the down pose with a layer
  // weight of 0.25.
  if ((w >= 0.0f) != (b.weight >= 0.0f) || !b.layer.data) PlayAimPose(a, w >= 0.0f);
  b.weight = w;
  b.layer.layerWeight = std::fabs(w);
  a->blendLayer = &b.layer;
}

// Moves one frame along the route and tells whether the unit has arrived; the caller raises the
// done bit.
bool AllyMoveTo(AllyUnit* a, bool run, uint32_t slot) {
  AllyController& c = a->controller;
  if (a->routine[1] == 0) {
    AllyPlay(a, slot, 0, 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    a->routine[1] = 1;
  }
  Vec4 next;
  bool direct;
  if (a->Slots().detour) {
    direct = RouteGetDetour(&a->position, &c.targetPoint, &next) != 0;
  } else {
    // The agent is rebuilt each frame, but it points at the unit's own route, so progress along it
    // carries over.
    RouteAgent agent{a->position, a->body.flags, a->id, &a->route};
    direct = RouteNextPoint(agent, &c.targetPoint, &next, 0, nullptr) != 0;
  }
  AllyTurnToward(a, &next, kWalkTurn);
  AllyStep(a);
  // Height is ignored here, and comparing squares saves a root: a radius of 1000 is tested as
  // 1000000. A run must also have a direct route.
  const bool within = MathDistSqXZ(&a->position, &c.targetPoint) <= c.arriveRadius * c.arriveRadius;
  return within && (!run || direct);
}

void AllyActionDraw(AllyUnit* a) {
  const AllySlots& s = a->Slots();
  if (a->routine[1] == 0) {
    AllyPlay(a, s.draw, 0, 10, MOT_PLAY_ROOT_MOTION);
    a->routine[1] = 1;
  }
  if (EnemyBase* t = a->controller.targetUnit.Get()) AllyTurnToward(a, &t->position, kDrawTurn);
  // Passes on without the done bit, so a task that requested the draw goes on waiting until a
  // following action raises it.
  if (AllyEnded(AllyStep(a))) AllySetRoutine(a, s.drawNext);
}

void AllyActionAim(AllyUnit* a) {
  const AllySlots& s = a->Slots();
  if (a->routine[1] == 0) {
    if (!AllyAimAt(a)) return AllySetRoutine(a, s.lowerRoutine);
    a->routine[1] = 1;
    // Done is raised as soon as the pose starts, because aiming has no end of its own. The routine
    // goes on holding the pose until a shot or another action replaces it.
    AllyActionDone(&a->controller);
  }
  AllyAimApply(a);
  if (EnemyBase* t = a->controller.targetUnit.Get()) AllyTurnToward(a, &t->position, kWalkTurn);
  AllyStep(a);
}

void AllyActionLower(AllyUnit* a) {
  if (a->routine[1] == 0) {
    AllyPlay(a, a->Slots().lower, 0, 10, MOT_PLAY_ROOT_MOTION);
    a->routine[1] = 1;
  }
  if (AllyEnded(AllyStep(a))) AllyActionDone(&a->controller);
}

void AllyShoot(AllyUnit* a) {
  EnemyBase* t = a->controller.targetUnit.Get();
  if (!t) return;
  // The shot starts from a fixed point in the unit's own space, 1600 up and 500 along z, whatever
  // the gun's model does.
  const Vec4 local{0.0f, 1600.0f, 500.0f, 1.0f};
  Vec4 start;
  MtxApplyPoint(&a->world, &local, &start);
  start.w = 1.0f;
  const Vec4 end = PlUnitAimPoint(t);
  const int16_t hp = a->hp;
  a->hp = 0;  // its own shot passes it
  EmShotPortGet().WepShoot(nullptr, &start, &end, 3, 0, 6000.0f);
  // No return may come between the two writes to hp, or the unit would be left at zero.
  a->hp = hp;
  if (ModelObject* gun = a->weaponObject.Get())
    PlEffectPortGet().EffSpawn(gun, -1, nullptr, nullptr, a->shotBank, a->shotNumber, 0, kGunGroup, gun, nullptr);
  const Vec4 at = AllyPart(a, ALLY_FIRST_PART);
  SndSeRequest(kSoundAlly, 0, &at.x, a->id, 0, &a->flags);
}

void AllyFootSound(AllyUnit* a) {
  MotFrameEntry& cue = a->motion.current;
  const int b = cue.soundCue;
  if (!b) return;
  // Consumes the cue so that it sounds once, even if the motion entry stays current for another
  // frame.
  cue.soundCue = 0;
  // Cue 1 gives category 5, number 7 at part 20, and cue 2 number 8 at part 24. Cues 5 and 6 keep
  // part 0, while cue 8 goes to category 8 as number 7.
  int category = 5, number = b + 6, part = 0;
  if (b == 2 || b == 4)
    part = 24;
  else if (b == 1 || b == 3)
    part = 20;
  else if (b >= 7)
    category = 8, number = b - 1;
  const Vec4 at = AllyPart(a, part);
  SndSeRequest(category, number, &at.x, a->id, 0, nullptr);
}

// Adds small idle movements from one counter. It runs from 0 to 88, then starts over three times
// in four or jumps to 90; after 98 it resumes at 10. Joint 28 follows the table at frames 0 to 6
// and 90 to 98 and is otherwise set to zero.
void AllyHeadFidget(AllyUnit* a) {
  static const struct {
    int frame;
    float value;
  } kSequence[] = {{0, 0.17453294f},  {1, 0.34906587f},  {2, 0.69813174f},  {3, 0.62831855f},  {4, 0.48869219f},
                   {5, 0.34906587f},  {6, 0.17453294f},  {90, 0.17453294f}, {91, 0.34906587f}, {92, 0.69813174f},
                   {93, 0.59341195f}, {94, 0.66322511f}, {95, 0.69813174f}, {96, 0.52359878f}, {97, 0.34906587f},
                   {98, 0.17453294f}};
  constexpr float kBound = 0.31415927f;
  int& c = a->fidgetCounter;
  if (c == 0) a->headTarget = (static_cast<float>(MathRand() % 200) * 0.01f - 1.0f) * kBound;
  if (c == 30) a->headTarget = 0.0f;
  float lid = 0.0f;
  for (const auto& s : kSequence)
    if (s.frame == c) lid = s.value;
  if (ModelPart* part = ModelGetJoint(a, 28)) {
    part->partFlags |= PART_EXTRA_ROTATION;
    part->extraRotation[0] = lid;
  }
  if (c == 98)
    c = 10;
  else if (c == 88)
    c = (MathRand() & 3) ? 0 : 90;
  else
    ++c;
  if (a->headCountdown == 0) {
    a->headCountdown = static_cast<uint8_t>(2 + MathRand() % 3);
    a->headTarget += MathRandSF() * 0.031415927f;
    // Random nudges add up over time, so the target is kept within 18 degrees either way.
    a->headTarget = std::fmax(-kBound, std::fmin(kBound, a->headTarget));
  }
  --a->headCountdown;
  // Covers 40 percent of the gap each frame: from 0 toward 0.3 the yaw goes 0.12, then 0.192.
  a->headYaw += (a->headTarget - a->headYaw) * 0.4f;
  for (int joint : {32, 33})
    if (ModelPart* part = ModelGetJoint(a, joint)) {
      part->partFlags |= PART_EXTRA_ROTATION;
      part->extraRotation[1] = a->headYaw;
    }
}

// Call it before AllyTwistStep in the frame. The flag makes that step skip its return toward zero
// once, so the twist holds only as long as this is called again.
void AllyTwistTo(AllyUnit* a, float angle, float max) {
  a->twist += MathAngleStep(a->twist, angle, max);
  a->allyFlags |= ALLY_FLAG_TWIST_SET;
}

void AllyTwistStep(AllyUnit* a, int joint, float rate) {
  if (a->allyFlags & ALLY_FLAG_TWIST_SET)
    a->allyFlags &= static_cast<uint8_t>(~ALLY_FLAG_TWIST_SET);
  else
    a->twist += MathAngleStep(a->twist, 0.0f, rate);
  if (ModelPart* part = ModelGetJoint(a, joint)) {
    part->partFlags |= PART_EXTRA_ROTATION;
    part->extraRotation[1] = a->twist;
  }
}

// Closes the frame after the action and the extra rotations are in place: matrices are linked
// first, then the unit is pushed apart from others and checked against the background.
void AllyFrameEnd(AllyUnit* a) {
  ModelLinkPartMatrices(a);
  UnitPushApart(a);
  HitBodyCheckBg(&HitSysSat, a, 0);
  HitBodyStep(&a->body);
  ModelFixRootOffset(a);
  AllyFootSound(a);
}

void AllyAttachWeapon(AllyUnit* a, uint32_t modelSlot, uint32_t textureSlot, const char* drawingModel) {
  const EmBlock model = UnitPackNeed(&a->pack, modelSlot), texture = UnitPackNeed(&a->pack, textureSlot);
  // With a block missing, or the object not created, the unit goes on without a gun; AllyShoot
  // then still fires but skips the effect.
  if (!model || !texture) return;
  ModelObject* gun =
      PlObjectPortGet().ObjCreateHeld(model.data, model.length, texture.data, texture.length, drawingModel, a, 10);
  if (!gun) return;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{500.0f, 0.0f, 0.0f, 1.0f};
  ModelVolumeSet(&gun->volume, 1, 1, &centre, &size, 1);
  // The held gun takes no part in body collision.
  gun->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  a->weaponObject.Set(gun);
}

void AllyModulesRegister(bool replace) {
  ArmedAllyModuleRegister(replace);
  AllyGunnerModuleRegister(replace);
}

// Cycles through waiting for a target, drawing, aiming, pausing, firing and lowering. Each state
// moves on only when its request was accepted or the done bit came, so a refused request is tried
// again next frame.
void AllyCombatTask(AllyUnit* a, const AllyCombatForm& f) {
  AllyGoal& g = a->goal;
  AllyController& c = a->controller;
  EnemyBase* target = a->senses.target.Get();
  // The direct form sets the routine at depth 0 and leaves that depth as it is; the other form
  // goes through the ranks.
  const auto start = [a, &c, &f](uint8_t routine) {
    if (!f.direct) return AllyRequestAction(&c, routine);
    if (c.depth != 0) return false;
    AllySetRoutine(a, routine);
    return true;
  };
  // waitModulo must not be zero. With 20 the pause is 0 to 19; state 3 counts down before testing,
  // so both 0 and 1 end it on the first check.
  const auto wait = [&g, &f] { g.taskWait = static_cast<int32_t>(MathRand() % f.waitModulo); };
  switch (g.taskState) {
    case 0:
      if (!target) {
        if (f.direct || a->routine[0] != f.idle) AllyRequestAction(&c, f.idle);
      } else if (start(f.draw)) {
        // Set before the action runs, so the first frame of the draw already turns toward it.
        c.targetUnit.Set(target);
        g.taskState = 1;
      }
      break;
    case 1:
      if (AllyIsDone(&c)) g.taskState = 2;
      break;
    case 2:
      if (start(f.aim)) {
        wait();
        g.taskState = 3;
      }
      break;
    case 3:
      if (--g.taskWait > 0) break;
      g.taskWait = 0;
      if (!target) {
        // Stays in state 3 with the pause used up, so firing can be requested as soon as the
        // senses find a target.
        c.targetUnit.Clear();
      } else if (AllyRequestAction(&c, f.fire)) {
        c.targetUnit.Set(target);
        g.taskState = 4;
      }
      break;
    case 4:
      if (!AllyIsDone(&c)) break;
      if (target) {
        EnemyBase* held = c.targetUnit.Get();
        if ((held != target && a->senses.targetDistSq < 2000.0f) || !held || held->hp <= 0) c.targetUnit.Set(target);
        wait();
        g.taskState = 3;
      } else {
        c.targetUnit.Clear();
        start(f.lower);
        g.taskState = 5;
      }
      break;
    case 5:
      if (AllyIsDone(&c)) g.taskState = 0;
      break;
    default: g.taskState = 0; break;
  }
}
