/*
 * Runs a prop that hangs on a part of an enemy. Creation binds the model and the two unit
 * references, ObjEnemyPropSetMotions then supplies the motions and starts the first idle, and the
 * state calls merely write routine numbers. Move reads these once a frame: it settles fade and
 * scale, clears the two flags, runs the routine chosen by routine[1], then keeps sounds and
 * effects going. The routines use routine[2] as their step, advance the motion and end with Place,
 * which hangs the prop on its holder. Remove gives back the effect groups, the loop sound and the
 * slot.
 */
#include "prog/object/props/obj_enemy_prop.h"

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr Vec4 kVolume{2000.0f, 2000.0f, 2000.0f, 0.0f};
constexpr uint8_t kMainRoutine = 1;
// Opacity falling from 1.0 by 0.85 a frame passes 0.01 on the 29th frame (about 0.009), which is
// when Move removes the prop.
constexpr float kFadeScale = 0.9f, kFadeOpacity = 0.85f, kGoneOpacity = 0.01f;
constexpr float kEase = 0.1f;
constexpr float kDroppedShrink = 0.9f, kDroppedMinTool = 0.5f, kDroppedMin = 0.8f;
constexpr int32_t kLoopFrames = 29;
// Squared distances, to be compared with MathDistSq without a root.
constexpr float kNear2 = 5000.0f * 5000.0f, kFar2 = 7000.0f * 7000.0f;
constexpr float kHighAbove = 500.0f, kSwingNear = 1200.0f, kSwingMid = 1800.0f, kPartnerNearer = 3000.0f;
constexpr float kSkipAbove = 2500.0f, kSkipAboveSwing = 3000.0f;
constexpr int kBladeFirst = 16, kBladeLast = 21, kSwingPart = 9, kAimPart = 3;
constexpr int kContact = 4;  // the blade contact's record (record 2)
constexpr uint32_t kVibration = 7;
constexpr int kGrabFrames = 60;
constexpr int kGrabFace = 1;
constexpr int kHitVoice = 13;
constexpr int kSharedHitTimer = 9;
constexpr uint16_t kSharedHitFrames = 30;
constexpr int32_t kKillDamage = 9999;

// The attack records of indexes 0 to 3 (radius, a word, damage, flags 10).
constexpr EmAttackParam kAttacks[4] = {
    {500.0f, 8, 800, 10, 0, 0}, {500.0f, 8, 800, 10, 0, 0}, {500.0f, 8, 500, 10, 0, 0}, {800.0f, 8, 9999, 10, 0, 0}};

const char* const kModels[9] = {
    "XFile\\Obj\\obm\\obm1700.pmd", "XFile\\Obj\\obm\\obm1e00.pmd", "XFile\\Obj\\obm\\obm1c00.pmd",
    "XFile\\Obj\\obm\\obm1d00.pmd", "XFile\\Obj\\obm\\obm3100.pmd", "XFile\\Obj\\obm\\obm3a00.pmd",
    "XFile\\Obj\\obm\\obm3b00.pmd", "XFile\\Obj\\obm\\obm6300.pmd", "XFile\\Obj\\obm\\obm7700.pmd",
};

ObjEnemyProp* AsProp(ModelObject* object) { return ObjAs<ObjEnemyProp>(object, OBJ_KIND_ENEMY_PROP); }

// Leaves routine[3] alone, so a strike argument must be written separately. The step starts at 0
// unless the caller has already done that step's work.
void Enter(ObjEnemyProp* o, uint8_t sub, uint8_t step = 0) {
  o->routine[0] = kMainRoutine, o->routine[1] = sub, o->routine[2] = step;
}

// Gives 0 to n - 1; n must not be 0.
uint32_t Draw(uint32_t n) { return MathRand() % n; }

// Which effect set the owner's kind takes for the deadly swing.
bool SecondSetOwner(uint8_t id) { return id == 60; }

// The player's grab: held still under short no-hit periods, then back to its own routines.
void GrabRoutine(EnemyBase* player) {
  // The no-hit period is set again on each call, and routine[3] counts the calls up to 60 before
  // the player gets control back.
  EmHitSetTimer(&player->hitRecord, 0, 10);
  if (++player->routine[3] >= kGrabFrames) PlClearExtRoutine();
}

// Attack asks this first, so a player who is dead, held by an outside routine or inside a no-hit
// period is not tested at all.
bool PlayerFree() {
  const auto* p = static_cast<const EnemyBase*>(g_PlayerUnit);
  if (!p || g_SystemWork->game.playerHp <= 0) return false;
  // Grabbed: driven by an object's routine; untouchable: in a no-hit period.
  constexpr uint8_t kExternalRoutine = 4;
  return p->routine[0] != kExternalRoutine && !EmHitIsActive(&p->hitRecord);
}

}  // namespace

const char* ObjEnemyPropModelFile(int choice) {
  // The remainder keeps the sign of the choice, so negatives are shifted up: 10 gives entry 1, and
  // -1 gives -1 + 9 = 8.
  const int n = choice % 9;
  return kModels[n < 0 ? n + 9 : n];
}

ObjEnemyProp* ObjCreateEnemyProp(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                 EnemyBase* owner, ModelObject* holder, int part, int variant, int modelChoice,
                                 const Vec4* position, const Vec4* rotation) {
  // Checked before a slot is taken, so a missing character costs the pool nothing. The motions
  // stay null after creation; ObjEnemyPropSetMotions has to fill them before a routine plays one.
  if (!owner || !holder || !owner->parts || !holder->parts) return nullptr;
  auto* o = static_cast<ObjEnemyProp*>(g_ObjPool.CreateFromEnd(OBJ_KIND_ENEMY_PROP));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  ModelPmdAttach(ObjEnemyPropModelFile(modelChoice), o, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjSetUp(o, kVolume, OBJ_VOLUME_HELD, position, rotation);
  o->variant = static_cast<uint8_t>(variant);
  o->owner.Set(owner);
  o->holder.Set(holder);
  o->holderPart = part;
  o->fadeDelay = OBJ_PROP_FADE_DELAY;
  // The prop takes over its carrier's pause behaviour; Move copies it again each frame while the
  // carrier exists.
  o->SetPauseRun((owner->flags & UNIT_PAUSE_RUNNER) != 0);
  return o;
}

void ObjEnemyPropSetMotions(ModelObject* prop, const MotionData* const motions[OBJ_PROP_MOTIONS]) {
  ObjEnemyProp* o = AsProp(prop);
  if (!o) return;
  for (uint32_t i = 0; i < OBJ_PROP_MOTIONS; ++i) o->motions[i] = motions[i];
  o->work = nullptr;
  const bool weapon = o->variant == 3 || o->variant == 13;
  // The weapons start in the ready idle, the other variants in idle A. This motion loops, unlike
  // those started through Play.
  MotSet(o, &o->motion, o->motions[weapon ? OBJ_PROP_READY_IDLE : OBJ_PROP_IDLE_A], nullptr, 0, MOT_PLAY_LOOP, 0);
  // Only empty entries get a new group, so calling this again does not lose groups already held.
  for (uint8_t& id : o->effectIds)
    if (!id) id = static_cast<uint8_t>(ObjEffectPortGet().EffIdAlloc());
  if (weapon) {
    const int bank = o->variant == 3 ? 16 : 49;
    ObjEffect(o, -1, nullptr, nullptr, bank, o->variant == 3 ? 92 : 26, 0, o->effectIds[0], o);
    ObjEffect(o, -1, nullptr, nullptr, bank, o->variant == 3 ? 112 : 15, 0, o->effectIds[1], o);
  }
  // Enters at step 1 because the idle is already running; step 0 would replace it with another.
  Enter(o, OBJ_PROP_ACTIVE, 1);
}

void ObjEnemyPropSetLink(ModelObject* prop, uintptr_t a, uintptr_t b) {
  // Attack reads link[0] alone, as the switch that allows the grab.
  if (ObjEnemyProp* o = AsProp(prop)) o->link[0] = a, o->link[1] = b;
}

void ObjEnemyPropSetState(ModelObject* prop, int argument) {
  ObjEnemyProp* o = AsProp(prop);
  if (!o) return;
  // Argument 0 lets Strike choose between its two swings at random, and another value forces swing
  // A. The old hit is cleared so that a poll before the next Move does not see it.
  Enter(o, OBJ_PROP_STRIKE);
  o->routine[3] = static_cast<uint8_t>(argument);
  o->hitFlag = 0;
}

void ObjEnemyPropRelease(ModelObject* prop) {
  ObjEnemyProp* o = AsProp(prop);
  if (!o) return;
  // Starts the swing routine and frees nothing. On a variant that is not a weapon, Swing goes
  // straight back to the active routine.
  Enter(o, OBJ_PROP_SWING);
  o->hitFlag = 0;
}

void ObjEnemyPropFall(ModelObject* prop) {
  ObjEnemyProp* o = AsProp(prop);
  if (!o) return;
  Enter(o, OBJ_PROP_DROP);
  // Besides the routine, this bit makes Move narrow the prop in x and z instead of easing it
  // towards scaleTarget.
  o->control |= OBJ_PROP_DROPPED;
}

// With a delay of 0 the next Move already starts the fade.
void ObjDetach(ModelObject* prop) { ObjEnemyPropDrop(prop, 0); }

void ObjEnemyPropDrop(ModelObject* prop, int frames) {
  ObjEnemyProp* o = AsProp(prop);
  if (!o) return;
  o->fadeDelay = frames;
  o->control |= OBJ_PROP_DETACHED;
}

void ObjEnemyPropSetScale(ModelObject* prop, const Vec4* target) {
  if (ObjEnemyProp* o = AsProp(prop)) o->scaleTarget = *target;
}

bool ObjEnemyPropFlagA(ModelObject* prop) {
  const ObjEnemyProp* o = AsProp(prop);
  return o && o->activeFlag;
}

bool ObjEnemyPropFlagB(ModelObject* prop) {
  const ObjEnemyProp* o = AsProp(prop);
  return o && o->hitFlag;
}

void ObjPlayMotion(ModelObject* object, const MotionData* motion, uint32_t playFlags, int start) {
  // The object's own id is passed as the kind, so the kind itself rules nothing out here.
  if (!object || !ObjLiveOfKind(object, object->id)) return;
  MotSet(object, &object->motion, motion, nullptr, 10, playFlags & 0xFFFFu, start);
}

// ---- The prop's frame -------------------------------------------------------------------------------

bool ObjEnemyProp::Tool() const { return variant == 2 || variant == 11; }
bool ObjEnemyProp::Weapon() const { return variant == 3 || variant == 13; }
int ObjEnemyProp::Bank() const { return variant == 11 || variant == 12 || variant == 13 ? 49 : 16; }

void ObjEnemyProp::Play(uint32_t m, uint32_t blend, int start) {
  // Play flags of 0 instead of MOT_PLAY_LOOP: the routines watch for the end and decide what
  // follows.
  MotSet(this, &motion, motions[m], nullptr, blend, 0, start);
}

bool ObjEnemyProp::MotionEnded() const {
  // Having no motion counts as ended, so a step that waits for the end moves on instead of
  // hanging. A wrap counts too, which lets the looping first idle finish as well.
  return !motion.data || (motion.status & (MOT_STATUS_AT_END | MOT_STATUS_WRAPPED)) != 0;
}

void ObjEnemyProp::Remove() {
  for (uint8_t& id : effectIds)
    if (id) {
      // Effects are killed before their group is freed, since a freed id could be handed to
      // someone else. The release of the prop comes last, and the caller must return at once
      // without touching it.
      ObjEffectsKill(0, id, this);
      ObjEffectPortGet().EffIdFree(id);
      id = 0;
    }
  if (loopSound) SndSeStop(loopSound), loopSound = 0;
  ObjReleaseOwn(this);
}

void ObjEnemyProp::Place() {
  ModelObject* unit = holder.Get();
  if (unit && unit->parts) ObjPlaceInFrame(this, ObjJointFrame(unit, holderPart, false));
  // With a motion set, the routines have already called MotUpdate before they come here; without
  // one the part matrices must be worked out now, before they are linked.
  if (!motion.data) ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
}

void ObjEnemyProp::Fade() {
  scale = Vec4{scale.x * kFadeScale, scale.y * kFadeScale, scale.z * kFadeScale, 1.0f};
  factors[0] *= kFadeOpacity;
}

void ObjEnemyProp::Sounds() {
  if (variant != 2 && variant != 3) return;
  EnemyBase* carrier = owner.Get();
  if (!carrier || carrier->hp <= 0) {
    // The handle is cleared after the stop so that Remove does not stop it a second time.
    if (loopSound) SndSeStop(loopSound), loopSound = 0;
    return;
  }
  if (loopCountdown > 0) {
    --loopCountdown;
    return;
  }
  loopSound = ObjSound(8, 19, &carrier->position, carrier->id);
  // The sound starts on one frame, the count takes 29 more to reach 0, and the next frame starts
  // it again: once every 30 frames.
  loopCountdown = kLoopFrames;
}

void ObjEnemyProp::PeriodicEffects() {
  if ((control & OBJ_PROP_QUIET) || !owner.Get()) return;
  const uint32_t id = (flags & UNIT_PAUSE_RUNNER) ? 1u : 0u;
  auto spawn = [&](int bank, int number) { ObjEffect(this, -1, nullptr, nullptr, bank, number, id); };
  if (variant == 2 || variant == 3 || variant == 11 || variant == 13) {
    // The count goes 2, 1, 0, so this effect appears every second frame.
    if (--effectCountdown[0] <= 0) {
      effectCountdown[0] = 2;
      if (variant == 2 || variant == 3) spawn(16, 46);
      else spawn(49, 22);
    }
  }
  // The slower effects wait 15 to 18 frames (variants 1, 5 and 12), 9 to 12 (variant 6) or 3
  // (variants 2 and 13), with the random part keeping them from a fixed beat.
  if (--effectCountdown[1] > 0) return;
  switch (variant) {
    case 1: case 5: spawn(16, 4), spawn(26, 14), effectCountdown[1] = 15 + static_cast<int32_t>(Draw(4)); break;
    case 12: spawn(49, 16), effectCountdown[1] = 15 + static_cast<int32_t>(Draw(4)); break;
    case 6: spawn(26, 15), effectCountdown[1] = 9 + static_cast<int32_t>(Draw(4)); break;
    case 2: case 13:
      if (ready) spawn(variant == 2 ? 16 : 49, variant == 2 ? 82 : 24);
      effectCountdown[1] = 3;
      break;
    default: break;
  }
}

void ObjEnemyProp::GetReadyEffects() {
  if (variant == 2) {
    ObjEffect(this, -1, nullptr, nullptr, 16, 10);
    // The lasting effect runs under effectIds[1], so that Active can put out just this one when
    // the tool is stopped.
    ObjEffect(this, -1, nullptr, nullptr, 16, 81, 0, effectIds[1], this);
  } else if (variant == 11) {
    ObjEffect(this, -1, nullptr, nullptr, 49, 12);
    ObjEffect(this, -1, nullptr, nullptr, 49, 23, 0, effectIds[1], this);
  }
}

bool ObjEnemyProp::Attack(int part, int index) {
  ModelObject* unit = holder.Get();
  // The cooldown set by a blade contact blocks further attacks until Move has counted it down, 90
  // frames later.
  if (!unit || cooldown > 0 || !PlayerFree()) return false;
  const ModelPart* p = ModelGetJoint(this, part);
  if (!p) return false;
  const float above = index == 3 ? kSkipAboveSwing : kSkipAbove;
  // Parts too high above the holder are ignored: with the holder at height 0, a blade at 2600
  // cannot hit, but the weapon swing (index 3) still can, up to 3000.
  if (p->jointWorld.y - unit->position.y > above) return false;
  // The blade contact has index 4 but uses record 2, as the table ends at 3; the original index
  // still selects the reaction below.
  const int record = index == kContact ? 2 : index;
  // Both the current and the previous joint position are passed, so the test knows the path of the
  // part since the last frame.
  const int hit = EmAttackPlayer(&kAttacks[record], &p->jointWorld, &p->jointPrev, 0);
  EnemyBase* carrier = owner.Get();
  const Vec4* at = carrier ? &carrier->position : &position;
  const int subBank = carrier ? carrier->id : 0;
  const int bank = Bank();
  const bool second = bank == 49;
  // Bit 0x2 is handled before the player's bit, so it takes effect even when the player is missed.
  // The return value depends on bit 0x1 alone.
  if (hit & 0x2) {
    EmSharedSet(EmSharedGet(), kSharedHitTimer, kSharedHitFrames);
    if (index == 3)
      if (auto* partner = static_cast<EnemyBase*>(g_PartnerUnit); partner && (partner->id & 0x3))
        EmApplyDamage(partner, kKillDamage, 0);
  }
  if (!(hit & 0x1)) return false;
  switch (index) {
    case kContact:
      // Active tests six blade parts in one frame; the cooldown makes the remaining ones return at
      // once, so one touch gives one hit.
      cooldown = OBJ_PROP_COOLDOWN;
      PlSpawnHitEffect(0, bank, second ? 7 : 114);
      EmSharedSet(EmSharedGet(), kSharedHitTimer, kSharedHitFrames);
      ObjSound(8, second ? 18 : 62, at, subBank);
      ObjVibrate(kVibration);
      ObjShake(0, 5, 22.0f, CAM_SHAKE_Y);
      if (variant == 2) ObjEffect(this, -1, nullptr, nullptr, 16, 115);
      break;
    case 0: case 1: {
      ObjEffect(this, -1, nullptr, nullptr, 16, index == 0 ? 109 : 110);
      ObjSound(11, 18, at, subBank);
      ObjVibrate(kVibration);
      auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
      // The grab needs swing A (index 0), a link and a player not already under an outside
      // routine. The pool check comes before the cast below, because the holder is kept as a plain
      // ModelObject and need not be an enemy. Otherwise the blow gets the ordinary hit effect.
      if (index == 0 && link[0] && player && player->routine[0] != 4 && g_EnemyPool.Holds(unit)) {
        PlSetFaceAnim(kGrabFace);
        PlSetExtRoutine(static_cast<EnemyBase*>(unit), GrabRoutine);
        player->rotation.y = MathYawTo(&player->position, &unit->position);
        ObjEffect(player, -1, nullptr, nullptr, bank, second ? 9 : 116);
      } else {
        ObjEffect(this, -1, nullptr, nullptr, bank, second ? 8 : 115);
      }
      break;
    }
    case 2: cooldown = OBJ_PROP_COOLDOWN; return true;
    case 3: {
      // The swing kills whatever health is left, and with health at 0 PlayerFree turns down later
      // attacks.
      g_SystemWork->game.playerHp = 0;
      PlTakeHit(PL_REACT_HOLD_DEATH, 0, 0);
      PlPlayVoice(kHitVoice);
      const bool late = carrier && SecondSetOwner(carrier->id);
      ObjEffect(g_PlayerUnit, -1, nullptr, nullptr, late ? 49 : 16, late ? 40 : 87);
      break;
    }
    default: break;
  }
  hitFlag = 1;
  return true;
}

void ObjEnemyProp::Rest() {
  if (motion.data) MotUpdate(this);
  Place();
}

// Step 0 picks an idle and step 1 waits in it. For the tools, steps 4 and 5 start the tool and set
// ready, while steps 2 and 3 stop it and clear ready.
void ObjEnemyProp::Active() {
  activeFlag = 1;
  if (motion.data) MotUpdate(this);
  uint8_t& step = routine[2];
  switch (step) {
    case 0:
      if (ready)
        Play(OBJ_PROP_READY_IDLE, 0, static_cast<int>(Draw(15)));
      else
        Play(Draw(2) ? OBJ_PROP_IDLE_B : OBJ_PROP_IDLE_A, 0);
      swingTimer = 15 + static_cast<int32_t>(Draw(5));
      step = 1;
      break;
    case 1: {
      if (ready && Tool()) {
        // A running tool repeats its sound at random gaps of 15 to 19 frames.
        if (--swingTimer <= 0) {
          swingTimer = 15 + static_cast<int32_t>(Draw(5));
          if (EnemyBase* carrier = owner.Get())
            ObjSound(8, variant == 2 ? 16 : 33, &carrier->position, carrier->id);
        }
        for (int part = kBladeFirst; part <= kBladeLast; ++part) Attack(part, kContact);
      }
      if (!MotionEnded()) break;
      if (Weapon()) {
        step = 0;
      } else if (Tool() || variant == 14) {
        const ModelPart* p0 = parts;
        // Without a player or parts the distance is taken as twice the far limit, so the prop acts
        // as if the player were far away.
        const float d2 = g_PlayerUnit && p0 ? MathDistSq(&p0->jointWorld, &g_PlayerUnit->position) : kFar2 * 2.0f;
        // An idle tool starts on a draw of one in four, or surely when the player is within 5000.
        // A running one stops on the same draw, but only beyond 7000. The gap between the limits
        // keeps it from switching back and forth at one distance.
        if (!ready)
          step = (Draw(4) == 0 || d2 < kNear2) ? 4 : 0;
        else
          step = (Draw(4) == 0 && d2 > kFar2) ? 2 : 0;
      } else if (Draw(4) == 0) {
        step = 0;
      }
      break;
    }
    case 2:
      Play(OBJ_PROP_RECOVER, 3);
      if (variant == 2) ObjEffect(this, -1, nullptr, nullptr, 16, 83);
      if (variant == 11) ObjEffect(this, -1, nullptr, nullptr, 49, 25);
      if (effectIds[1]) ObjEffectsKill(0, effectIds[1], this);
      swingTimer = 36;
      step = 3;
      break;
    case 3:
      // Both assignments belong to the condition: after 36 frames or at the end of the motion,
      // whichever comes first, the tool is no longer ready and a new idle is picked.
      if (--swingTimer <= 0 || MotionEnded()) ready = 0, step = 0;
      break;
    case 4:
      Play(OBJ_PROP_RESET_MOTION, 3);
      GetReadyEffects();
      effectCountdown[1] = 3;
      swingTimer = 20;
      step = 5;
      break;
    case 5:
      // The tool counts as ready from the 20th frame, while its start motion may still be playing.
      if (--swingTimer <= 0) ready = 1;
      if (MotionEnded()) step = 0;
      break;
    default: step = 0; break;
  }
  Place();
}

void ObjEnemyProp::Strike() {
  if (motion.data) MotUpdate(this);
  uint8_t& step = routine[2];
  uint8_t& argument = routine[3];
  const bool second = variant == 11;
  if (!Tool()) {
    Enter(this, OBJ_PROP_ACTIVE);
  } else {
    // A tool already running skips the start motion and goes straight to the choice of swing.
    if (step == 0 && ready) step = 2;
    switch (step) {
      case 0:
        Play(OBJ_PROP_RESET_MOTION, 10);
        GetReadyEffects();
        step = 1;
        break;
      case 1:
        if (MotionEnded()) ready = 1, step = 2;
        break;
      case 2: {
        // From here the argument changes meaning and becomes the attack index for step 3. Argument
        // 0 gives swing B (index 1) or swing A (index 0) with equal chance; argument 1 fails the
        // test, so it gives swing A and is rewritten to 0.
        if ((Draw(2) == 0) && argument == 0) {
          Play(OBJ_PROP_SWING_B, 3);
          swingTimer = 28, window = 6, argument = 1;
          ObjEffect(this, -1, nullptr, nullptr, second ? 49 : 16, second ? 31 : 111);
        } else {
          Play(OBJ_PROP_SWING_A, 10);
          swingTimer = 34, window = 8, argument = 0;
          ObjEffect(this, -1, nullptr, nullptr, second ? 49 : 16, second ? 28 : 108);
        }
        if (EnemyBase* carrier = owner.Get()) ObjSound(8, second ? 30 : 9, &carrier->position, carrier->id);
        step = 3;
        break;
      }
      case 3:
        if (!MotionEnded()) {
          EnemyBase* carrier = owner.Get();
          if (swingTimer > 0) {
            // The blade tests begin once the timer has run out: swing B waits 28 frames and tests
            // for 6, swing A waits 34 and tests for 8.
            if (--swingTimer == 0 && carrier) ObjSound(8, second ? 31 : 10, &carrier->position, carrier->id);
          } else if (window > 0) {
            --window;
            for (int part = kBladeFirst; part <= kBladeLast; ++part) Attack(part, argument ? 1 : 0);
          }
          if (carrier && MotCheckFrame(&motion, 45.0f) && !MotCheckFrame(&motion, 46.0f))
            ObjSound(8, second ? 32 : 15, &carrier->position, carrier->id);
        } else {
          Enter(this, OBJ_PROP_ACTIVE);
        }
        break;
      default: break;
    }
  }
  Place();
}

void ObjEnemyProp::Swing() {
  // Step 0 plays the wind-up, step 1 waits for its end, step 2 aims and picks a swing, and step 3
  // carries it out. The target is chosen after the wind-up, so it reflects where the characters
  // stand by then.
  if (motion.data) MotUpdate(this);
  uint8_t& step = routine[2];
  const bool second = variant == 13;
  EnemyBase* carrier = owner.Get();
  auto ownerSound = [&](int index) {
    if (carrier) ObjSound(8, index, &carrier->position, carrier->id);
  };
  if (!Weapon()) {
    Enter(this, OBJ_PROP_ACTIVE);
    Place();
    return;
  }
  switch (step) {
    case 0:
      Play(OBJ_PROP_RESET_MOTION, 3);
      ObjEffect(this, -1, nullptr, nullptr, second ? 49 : 16, second ? 27 : 95);
      ownerSound(second ? 40 : 9);
      step = 1;
      break;
    case 1:
      if (MotionEnded()) step = 2;
      break;
    case 2: {
      const ModelPart* aim = ModelGetJoint(this, kAimPart);
      const Vec4 from = aim ? aim->jointWorld : position;
      const ModelObject* target = g_PlayerUnit;
      const ModelObject* unit = holder.Get();
      // The partner is chosen only when more than 3000 nearer to the holder. With the player at
      // 5000, a partner at 1900 is taken (4900 < 5000) and one at 2500 is not (5500).
      if (g_PartnerUnit && unit && target &&
          MathDistance(&g_PartnerUnit->position, &unit->position) + kPartnerNearer <
              MathDistance(&target->position, &unit->position))
        target = g_PartnerUnit;
      uint32_t choice = OBJ_PROP_FAR_SWING;
      if (target) {
        const float flat = MathSqrt(MathDistSqXZ(&from, &target->position));
        // Height is tested first: a target more than 500 above the aim part gets the high swing at
        // any distance. Below that, a flat distance of 1000 gives swing A, 1500 swing B, and 1800
        // or more the far swing.
        if (target->position.y - from.y > kHighAbove) choice = OBJ_PROP_HIGH_SWING;
        else if (flat < kSwingNear) choice = OBJ_PROP_SWING_A;
        else if (flat < kSwingMid) choice = OBJ_PROP_SWING_B;
      }
      Play(choice, 3);
      swingTimer = 14;
      ObjEffect(this, -1, nullptr, nullptr, second ? 49 : 16, second ? 11 : 93);
      ownerSound(second ? 41 : 10);
      step = 3;
      break;
    }
    case 3:
      // The deadly test is made on a single frame, the 14th of this step. The timer then stays at
      // 0, so the test is not repeated.
      if (swingTimer > 0 && --swingTimer == 0 && Attack(kSwingPart, 3))
        ObjEffect(this, -1, nullptr, nullptr, second ? 49 : 16, second ? 14 : 94);
      if (MotCheckFrame(&motion, 10.0f) && !MotCheckFrame(&motion, 11.0f)) ownerSound(second ? 43 : 171);
      if (MotCheckFrame(&motion, 42.0f) && !MotCheckFrame(&motion, 43.0f)) ownerSound(second ? 42 : 15);
      if (MotionEnded()) Enter(this, OBJ_PROP_ACTIVE);
      break;
    default: break;
  }
  Place();
}

void ObjEnemyProp::ResetStance() {
  if (motion.data) MotUpdate(this);
  uint8_t& step = routine[2];
  if (step == 0) {
    Play(ready ? OBJ_PROP_READY_IDLE : OBJ_PROP_IDLE_A, 3);
    if (Weapon()) {
      // A weapon shrinks towards 0.3 for 30 frames, then Move sets the target back to 1. Starting
      // from 1.0 it gets down to about 0.33.
      scaleTarget = Vec4{0.3f, 0.3f, 0.3f, 1.0f};
      byteCountdown = 30;
    }
    step = 1;
  } else if (MotionEnded()) {
    // Variant 2 follows its reset with a strike in 4 draws out of 10.
    const bool strike = variant == 2 && holder.Get() && Draw(10) < 4;
    Enter(this, strike ? OBJ_PROP_STRIKE : OBJ_PROP_ACTIVE);
  }
  Place();
}

void ObjEnemyProp::Drop() {
  if (routine[2] == 0) {
    Play(Draw(2) ? OBJ_PROP_IDLE_B : OBJ_PROP_IDLE_A, 0);
    control |= OBJ_PROP_QUIET;
    // The lasting effects end here, but their ids are kept, because Remove still has to free them.
    for (uint8_t id : effectIds)
      if (id) ObjEffectsKill(0, id, this);
    // The prop stays in this routine with its motion running; the fade in Move is what finally
    // ends it.
    routine[2] = 1;
  }
  if (motion.data) MotUpdate(this);
  Place();
}

void ObjEnemyProp::Move() {
  // Held tells a reference that was set from one left empty, so the prop goes when a unit it was
  // given has vanished.
  if ((owner.Held() && !owner.Get()) || (holder.Held() && !holder.Get())) {
    Remove();
    return;
  }
  EnemyBase* carrier = owner.Get();
  if (cooldown > 0) --cooldown;
  const bool lateFade = variant == 8 || variant == 9 || variant == 10 || variant == 17;
  const bool attached = !(control & OBJ_PROP_DETACHED);
  const bool carried = attached && carrier && carrier->hp > 0;
  // Decided before the delay is counted below, so the fade begins one frame after the count
  // reaches 0.
  const bool fading = fadeDelay == 0 && (!carried || variant == 6 || lateFade);
  if (carried)
    fadeDelay = OBJ_PROP_FADE_DELAY;
  else if (!(lateFade && !attached) && fadeDelay > 0)
    --fadeDelay;
  if (fading) {
    Fade();
    if (factors[0] <= kGoneOpacity) {
      Remove();
      return;
    }
  } else if (control & OBJ_PROP_DROPPED) {
    const float least = variant == 2 ? kDroppedMinTool : kDroppedMin;
    // Width and depth shrink until at or under the limit: with 0.8 they go 0.9, 0.81, 0.729 and
    // stop. Height is left as it is.
    if (scale.x > least) scale.x *= kDroppedShrink;
    if (scale.z > least) scale.z *= kDroppedShrink;
  } else {
    // Covers a tenth of the remaining gap each frame, so the scale changes fast at first and then
    // settles.
    scale.x += (scaleTarget.x - scale.x) * kEase;
    scale.y += (scaleTarget.y - scale.y) * kEase;
    scale.z += (scaleTarget.z - scale.z) * kEase;
  }
  if (byteCountdown > 0 && --byteCountdown == 0 && Weapon()) scaleTarget = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  // Cleared ahead of the routine so that a carrier polling afterwards sees this frame's result and
  // not an older one.
  activeFlag = 0;
  hitFlag = 0;
  // Comes after the scale changes and before the routine, whose Place hangs the prop on the
  // holder.
  CalcMatrix();
  switch (routine[1]) {
    case OBJ_PROP_ACTIVE: Active(); break;
    case OBJ_PROP_STRIKE: Strike(); break;
    case OBJ_PROP_SWING: Swing(); break;
    case OBJ_PROP_RESET: ResetStance(); break;
    case OBJ_PROP_DROP: Drop(); break;
    default: Rest(); break;
  }
  // A prop released while its routine ran must not start new sounds or effects.
  if (!UnitIsLive(this)) return;
  Sounds();
  PeriodicEffects();
  if (carrier) SetPauseRun((carrier->flags & UNIT_PAUSE_RUNNER) != 0);
}

// ---- The enemy code's form of the calls (through EmObjectPort) ------------------------------------------

static_assert(uint32_t{OBJ_PROP_MOTIONS} == uint32_t{OBJ_ENEMY_PROP_MOTIONS});

ModelObject* ObjCreateEnemyProp(const EmBlock& model, const EmBlock& texture, EnemyBase* owner, ModelObject* holder,
                                int part, int variant, int modelChoice, const Vec4* position, const Vec4* rotation) {
  // Unpacks the two blocks for the main creation function, whose checks and null result apply here
  // as well.
  return ObjCreateEnemyProp(model.data, model.length, texture.data, texture.length, owner, holder, part, variant,
                            modelChoice, position, rotation);
}
