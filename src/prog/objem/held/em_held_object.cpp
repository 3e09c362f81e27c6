/*
 * Drives an object through the states it passes through when carried, thrown and left lying. Move
 * first takes a pending hit, then Dispatch runs one step of the state in routine[1], and what
 * follows (chain, the holder's opacity and visibility, repeating effect and sound) applies if that
 * step left the object live. A throw from the hand, a drop or a hit leads to tumbling, then
 * resting, then vanishing, where the object goes back to the pool. The setters work between steps:
 * they resolve their argument through EmHeldObjectOf and do nothing when it gives null. World
 * matrix, position and rotation are shared by the states, so a change of state has to leave them
 * in agreement.
 */
#include "prog/objem/held/em_held_object.h"

#include <cmath>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

// A knocked-away object counts as the player's strike (status flag 46) and an enemy reaction for the rank.
enum : uint32_t { kStatusStruck = 46 };
enum : int { kRankEventReaction = 9 };
constexpr uint32_t kHeldEffectId = 2048;
enum : uint16_t { ROOM_QUICK_FADE_A = 0x30F, ROOM_QUICK_FADE_B = 0x334 };
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;

// Pairs a kind with the model file that EmHeldObjectCreate attaches. A kind missing from the table
// attaches nothing, and creation still goes on.
struct KindModel {
  int kind;
  const char* name;
};
constexpr KindModel kModels[] = {
    {0, "XFile\\Obj\\obm\\obm2100.pmd"},   {2, "XFile\\Obj\\obm\\obm2200.pmd"},   {22, "XFile\\Obj\\obm\\obm0200.pmd"},
    {24, "XFile\\Obj\\obm\\obm0300.pmd"},  {26, "XFile\\Obj\\obm\\obm0800.pmd"},  {28, "XFile\\Obj\\obm\\obm0900.pmd"},
    {30, "XFile\\Obj\\obm\\obm0a00.pmd"},  {32, "XFile\\Obj\\obm\\obm0d00.pmd"},  {36, "XFile\\Obj\\obm\\obm4900.pmd"},
    {100, "XFile\\Obj\\obm\\obm5600.pmd"}, {101, "XFile\\Obj\\obm\\obm3900.pmd"}, {104, "XFile\\Em\\bal\\bal04.pmd"},
    {115, "XFile\\Em\\wep\\wep1900.pmd"},  {116, "XFile\\Em\\wep\\wep2300.pmd"},  {117, "XFile\\Obj\\obm\\obm6800.pmd"},
    {124, "XFile\\Obj\\obm\\obm5100.pmd"}, {126, "XFile\\Obj\\obm\\obm0801.pmd"}, {127, "XFile\\Obj\\obm\\obm0802.pmd"},
    {128, "XFile\\Obj\\obm\\obm8300.pmd"}, {130, "XFile\\Obj\\obm\\obm8400.pmd"}, {260, "XFile\\Em\\wep\\wep2600.pmd"},
    {270, "XFile\\Em\\wep\\wep2700.pmd"},  {280, "XFile\\Em\\wep\\wep2800.pmd"},  {298, "XFile\\Obj\\obm\\obm2900.pmd"},
    {299, "XFile\\Obj\\obm\\obm2901.pmd"}, {300, "XFile\\Obj\\obm\\obm2902.pmd"},
};

// The tumble's particle points in model space, by shape.
constexpr float kShapes[4][3][3] = {
    {{0.0f, 0.0f, 600.0f}, {0.0f, 0.0f, -600.0f}, {300.0f, 0.0f, 0.0f}},
    {{0.0f, 0.0f, 1500.0f}, {0.0f, 0.0f, 0.0f}, {300.0f, 0.0f, 1300.0f}},
    {{-140.0f, 60.0f, 140.0f}, {-140.0f, 60.0f, -140.0f}, {200.0f, 60.0f, 0.0f}},
    {{-140.0f, 30.0f, 140.0f}, {-140.0f, 30.0f, -140.0f}, {200.0f, 30.0f, 0.0f}},
};

EmHeldObject* HeldOf(ModelObject* o) { return EmHeldObjectOf(o); }
void Sound(EmHeldObject* h, const ObjemSoundRecord& s) { EmHeldObjectPlay(h, s); }
void Effect(EmHeldObject* h, const ObjemEffectPair& e, const Vec4* at = nullptr) { EmHeldObjectSpawn(h, e, at); }
void KillEffects(EmHeldObject* h) { EmHeldObjectKillEffects(h); }

// The field keeps the unclamped value, which lets Resting test for 0 or less, while the colour
// byte is clamped and truncated: 0.5 gives 127, and -0.1 gives 0.
void SetOpacity(EmHeldObject* h, float a) {
  h->opacity = a;
  if (h->dataList) h->dataList->colour[3] = static_cast<uint8_t>(std::fmax(0.0f, std::fmin(1.0f, a)) * 255.0f);
}

// Turns a vector about the vertical axis and sets w to 0. A yaw of 0 changes nothing; a quarter
// turn takes (0, 0, -250) to (-250, 0, 0).
Vec4 TurnYaw(const Vec4& v, float yaw) {
  const float s = std::sin(yaw), c = std::cos(yaw);
  return Vec4{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
}

// routine[2] makes this run once per entry into the state, so a repeated step cannot release the
// object twice. The effects are ended before the release, while the object still belongs to its
// user.
void Vanish(EmHeldObject* h) {
  if (h->routine[2] == 0) {
    h->flags &= ~0x22u;
    h->hp = 0;
    EmFlagSet(h, OBJEM_STATE_HITTABLE);
    KillEffects(h);
    h->routine[2] = 1;
    g_EnemyPool.Release(h);
  }
}

// Consumes the pending hit and answers it by state: a charge goes off, a placed or vanishing
// object vanishes, and whatever remains, held objects included, is knocked into a tumble. Ignored
// kinds are consumed without any answer.
void TakeHit(EmHeldObject* h) {
  uint8_t kind = 0;
  if (!ObjemTakePending(h, &kind) || ObjemIgnoredKind(kind)) return;
  EmFlagSet(h, OBJEM_STATE_HITTABLE);
  h->hp = 0;
  const uint8_t sub = h->routine[1];
  if (EmHeldMissileShot(h)) return;
  if (sub == HELD_PLACED || sub == HELD_VANISHING) {
    Effect(h, h->hitEffect);
    ObjemSetState(h, HELD_VANISHING);
    Sound(h, h->hitSound);
    // An area number of -1 means none, so a second hit while vanishing does not remove the area
    // again.
    if (h->linkedArea >= 0) AreaRemove(h->linkedArea), h->linkedArea = -1;
    return;
  }
  // The yaw points from the object to the recorded hit position, and the negative local z then
  // drives it the other way. A hit at +x gives a quarter turn, so a local z of -200 becomes an x
  // of -200.
  const float yaw = std::atan2(h->hitRecord.position.x - h->position.x, h->hitRecord.position.z - h->position.z);
  const Vec4 v = TurnYaw(Vec4{MathRandSF() * 200.0f, MathRandF() * 50.0f + 50.0f, MathRandF() * 100.0f - 250.0f, 0.0f}, yaw);
  // Thrown before the sound and effect, because the throw refreshes position from the world matrix
  // and both are placed there. It also clears the holder.
  EmHeldObjectThrow(h, 0, &v, HELD_GRAVITY);
  Sound(h, h->hitSound);
  Effect(h, h->hitEffect);
  StatFlagSet(kStatusStruck);
  GameRankEvent(kRankEventReaction);
}

// A variant 1 object without a motion calculates its matrices in the first two steps (the counter
// goes 3 to 2, then 2 to 1). From the third step on the counter is 0 and the matrices are kept,
// though the parts are still linked.
void Placed(EmHeldObject* h) {
  if (h->routine[2] == 0) h->counterA = 3, h->routine[2] = 1;
  if (h->counterA > 0) --h->counterA;
  if (h->motion.data) {
    MotUpdate(h);
  } else if (!(h->variant == 1 && h->counterA == 0)) {
    h->CalcMatrix();
    ModelCalcPartMatrices(h);
  }
  ModelLinkPartMatrices(h);
  // An object of variant 1 lasts while it is drawn; the first step that finds the flag off sends
  // it to vanish.
  if (h->variant == 1 && !(h->flags & OBJEM_FLAG_DRAWN)) {
    h->hp = 0;
    ObjemSetState(h, HELD_VANISHING);
  }
}

void Resting(EmHeldObject* h) {
  if (h->routine[2] == 0) {
    EmFlagSet(h, OBJEM_STATE_HITTABLE);
    const uint16_t room = g_SystemWork->game.currentRoom;
    // The wait before the fade is 90 steps, or a single one in the two listed rooms.
    h->counterA = (room == ROOM_QUICK_FADE_A || room == ROOM_QUICK_FADE_B) ? 1 : 90;
    h->routine[2] = 1;
  }
  if (h->counterA > 0) {
    --h->counterA;
  } else {
    // From full opacity the fade takes about ten steps of 0.1, and the state changes once nothing
    // is left.
    SetOpacity(h, h->opacity - 0.1f);
    if (h->opacity <= 0.0f) {
      SetOpacity(h, 0.0f);
      ObjemSetState(h, HELD_VANISHING);
      return;
    }
  }
  Vec4 screen{};
  CamProjectPoint(&h->position, &screen);
  // A projected depth above 1 ends the rest at once, without a fade. The test also runs during the
  // wait.
  if (screen.z > 1.0f) {
    ObjemSetState(h, HELD_VANISHING);
    return;
  }
  h->Update();
}


// One step of the three-particle tumble: move the particles, answer their floor contacts, rebuild
// the world matrix from them, then test whether the motion has died down. The velocities come from
// EmHeldObjectThrow, which must have run before this state is entered.
void Tumble(EmHeldObject* h) {
  h->hp = 0;
  EmFlagSet(h, OBJEM_STATE_HITTABLE);
  // All three particles are tested against one height, found under the object's position and
  // raised by 50.
  const float floor = HitGetFloorY(&HitSysEat, &h->position, nullptr, kFloorUp, kFloorDown, 0) + 50.0f;
  const float(*shape)[3] = kShapes[h->tumbleShape & 3];
  // The particles start from the world matrix and the shape's points, so that matrix must be
  // current when the tumble begins.
  if (h->routine[2] == 0) {
    ObjemTumbleStart(&h->tumble, h->world, shape);
    h->routine[2] = 1;
  }
  bool contact[3];
  ObjemTumbleMove(&h->tumble, h->gravity, floor, contact);
  const bool flat = h->tumbleShape == 2 || h->tumbleShape == 3;
  for (int i = 0; i < 3; ++i) {
    float keep = 0.0f, bounce = 0.0f;
    if (contact[i]) {
      // The landing sound and effect play once, for the first contact falling faster than 50. The
      // speed is read here, before ObjemTumbleVelocity below works on it. In water the sound is
      // dropped but the effect still shows.
      if (!h->tumblePlayed && h->tumble.velocity[i].y < -50.0f) {
        h->tumblePlayed = 1;
        if (!h->inWater) Sound(h, h->tumbleSound);
        Effect(h, h->tumbleEffect);
      }
      KillEffects(h);
      // Shapes 2 and 3 start from lower factors (0.4 and 0.3, against 0.5 and 0.5), and a particle
      // without contact passes 0 for both.
      keep = flat ? MathRandF() * 0.2f + 0.4f : MathRandF() * 0.2f + 0.5f;
      bounce = flat ? MathRandF() * 0.1f + 0.3f : MathRandF() * 0.2f + 0.5f;
    }
    ObjemTumbleVelocity(&h->tumble, i, contact[i], keep, bounce, h->gravity);
  }
  // The shape's first point ties the rebuilt matrix to the particles; position is then read back
  // from that matrix, so the next floor search and the splash use the new place.
  ObjemTumbleMatrix(h->tumble, shape[0], &h->world);
  h->position = ObjemMatrixPoint(h->world);
  if (ObjemTumbleEnergy(h->tumble) < OBJEM_TUMBLE_REST) {
    // The tumble turns the matrix alone, so rotation is brought into line with it before the
    // resting state takes over.
    MtxToEulerXYZ(&h->world, &h->rotation);
    ObjemSetState(h, HELD_RESTING);
  }
  if (h->holdFlags & HELD_CHAIN) ModelCalcPartMatrices(h);
  ModelLinkPartMatrices(h);
  EmHeldObjectSplash(h);
}

// A unit still in its init routine becomes placed and does no other work in that step. Routines
// other than init and normal are left alone, and sub-states not listed here go to the missile
// code.
void Dispatch(EmHeldObject* h) {
  if (h->routine[0] == EM_ROUTINE_INIT) return ObjemSetState(h, HELD_PLACED);
  if (h->routine[0] != EM_ROUTINE_NORMAL) return;
  switch (h->routine[1]) {
    case HELD_PLACED: Placed(h); break;
    case HELD_RESTING: Resting(h); break;
    case HELD_VANISHING: Vanish(h); break;
    case HELD_HELD: EmHeldObjectHeldStep(h); break;
    case HELD_TUMBLING: Tumble(h); break;
    default: EmHeldMissileStep(h); break;
  }
}

// Counts down and spawns on reaching 0, so an interval of 4 gives an effect every fourth call. A
// countdown of 0 means off, which is also what reloading an interval of 0 leads to. Move calls
// this while the object is drawn, so the count stands still when it is hidden.
void LoopEffect(EmHeldObject* h) {
  if (h->loopEffect.bank == 255 || h->loopEffect.number == 255 || h->loopEffectCountdown == 0) return;
  if (--h->loopEffectCountdown) return;
  Vec4 at = h->position;
  // Without a usable joint the effect stays at the object's position.
  if (ModelPart* p = h->loopJoint != 255 ? ModelGetJoint(h, h->loopJoint) : nullptr) MtxApplyPoint(&p->world, &h->loopOffset, &at);
  Effect(h, h->loopEffect, &at);
  h->loopEffectCountdown = h->loopEffectInterval;
}

// Counts like LoopEffect, but sounds from the first part's world translation when there are parts.
void LoopSound(EmHeldObject* h) {
  if (h->loopCountdown == 0 || --h->loopCountdown) return;
  const Vec4 at = h->parts ? Vec4{h->parts->world.at(3, 0), h->parts->world.at(3, 1), h->parts->world.at(3, 2), 1.0f}
                           : h->position;
  ObjSound(h->loopSound.category, h->loopSound.index, &at, h->loopSound.subBank);
  h->loopCountdown = h->loopInterval;
}

}  // namespace

void EmHeldObject::Move() {
  TakeHit(this);
  Dispatch(this);
  // The step may have released the object, and nothing below may touch it then.
  if (!UnitIsLive(this)) return;
  if (holdFlags & HELD_CHAIN) {
    // A collider model that has died is dropped before the chain update can use it.
    if (chain.colliderModel && !UnitIsLive(chain.colliderModel)) chain.colliderModel = nullptr;
    ChainUpdateC(this, &chain);
  }
  // While held, the object fades and is drawn with its holder. The hidden flag is applied
  // afterwards, so it wins over a visible holder.
  if (EnemyBase* h = holder.Get()) {
    if (h->dataList) SetOpacity(this, h->dataList->colour[3] / 255.0f);
    flags = (flags & ~OBJEM_FLAG_DRAWN) | (h->flags & OBJEM_FLAG_DRAWN);
  }
  if (holdFlags & HELD_HIDDEN) flags &= ~OBJEM_FLAG_DRAWN;
  if (flags & OBJEM_FLAG_DRAWN) {
    LoopEffect(this);
    LoopSound(this);
  }
  // A holder was set but no longer resolves, so the object goes with it. A thrown object has had
  // its holder cleared and stays. The release comes last because the object must not be used after
  // it.
  if (holder.Held() && !holder.Get()) g_EnemyPool.Release(this);
}

void EmHeldObject::Reserved1(uintptr_t) {
  if (!holder.Held() && variant == 0) g_EnemyPool.Release(this);
}

ModelObject* EmHeldObjectCreate(const EmBlock& model, const EmBlock& companion, const Vec4* position,
                                const Vec4* rotation, int variant, int kind) {
  const PlacementData data{model.data, model.length, companion.data, companion.length};
  auto* h = static_cast<EmHeldObject*>(ObjemTake(OBJEM_HELD_OBJECT, true, data, position, rotation));
  if (!h) return nullptr;
  for (const KindModel& m : kModels)
    if (m.kind == kind) ModelPmdAttach(m.name, h, nullptr, MODEL_PMD_CLASS_ROOM);
  h->variant = static_cast<uint8_t>(variant);
  ObjemSetState(h, HELD_PLACED);
  HitBodyInit(&h->body, 0.0f, 0.0f, 0.0f, 150.0f, 150.0f, 150, 300.0f, 1, 0x2000, 10);
  HitBodySetMode(&h->body, 3);
  // The body is set up but starts switched off.
  h->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&h->volume, 0, 0, &centre, &size, variant == 1 ? 0x20 : 2);
  // Hit points stay at 0 until EmHeldObjectSetHitShape sets them to 1.
  h->hp = 0, h->hpMax = OBJEM_HP_FULL;
  EmFlagSet(h, OBJEM_STATE_OBJECT);
  h->flags &= ~OBJEM_FLAG_CLEARED;
  h->Update();
  // One placed step runs here so that the part matrices are calculated and linked before the
  // caller gets the object.
  Placed(h);
  return h;
}

void EmHeldObjectAttach(ModelObject* object, ModelObject* holder, int joint, int keepScale) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  // The cast is made after the pool confirms the unit. A holder outside the pool is stored as
  // null: the object still enters the held state, but EmHeldObjectFollowJoint returns without
  // moving it.
  h->holder.Set(g_EnemyPool.Holds(holder) ? static_cast<EnemyBase*>(holder) : nullptr);
  h->holderJoint = joint;
  h->holdFlags = (h->holdFlags & ~HELD_KEEP_SCALE) | (keepScale ? HELD_KEEP_SCALE : 0u);
  ObjemSetState(h, HELD_HELD);
}

// The object follows its joint first, so a drop in the same step starts from the joint's current
// place. A timer of 2 drops it on the second step; a timer of 0 means no drop.
void EmHeldObjectHeldStep(EmHeldObject* h) {
  EmHeldObjectFollowJoint(h, false);
  if (h->dropTimer > 0 && --h->dropTimer == 0) EmHeldObjectThrow(h, 0, nullptr, HELD_GRAVITY);
}

void EmHeldObjectFollowHolder(ModelObject* object) {
  if (EmHeldObject* h = HeldOf(object)) EmHeldObjectFollowJoint(h, true);
}

// With placementOnly the carry matrix is set and the parts are left as they were; the full form
// also advances the motion, or calculates the parts when there is none.
void EmHeldObjectFollowJoint(EmHeldObject* h, bool placementOnly) {
  EnemyBase* holder = h->holder.Get();
  if (!holder) return;
  ObjemCarryMatrix(h, holder, h->holderJoint, h->holdFlags & HELD_KEEP_SCALE);
  if (placementOnly) return;
  if (h->motion.data) {
    h->motion.stateFlags |= 0x40000000u;
    MotUpdate(h);
  } else {
    ModelCalcPartMatrices(h);
  }
  ModelLinkPartMatrices(h);
}

// Hiding sets a hold flag and Move then turns drawing off. Showing turns drawing on at once, but
// with a live holder the next Move copies the holder's drawn flag over it.
void EmHeldObjectShow(ModelObject* object, int show) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  if (show) {
    h->holdFlags &= ~HELD_HIDDEN;
    h->flags |= OBJEM_FLAG_DRAWN;
  } else {
    h->holdFlags |= HELD_HIDDEN;
  }
}

void EmHeldObjectRemove(ModelObject* object) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  h->flags &= ~OBJEM_FLAG_DRAWN;
  h->hp = 0;
  ObjemSetState(h, HELD_VANISHING);
}

// Starts a tumble from wherever the world matrix has the object. Without a velocity the three
// particles get separate small random ones with an upward bias of 50, so the object turns as it
// falls.
void EmHeldObjectThrow(ModelObject* object, int shape, const Vec4* velocity, float gravity) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  if (velocity)
    ObjemTumbleSpread(&h->tumble, *velocity);
  else
    for (Vec4& v : h->tumble.velocity) v = Vec4{MathRandSF() * 10.0f, MathRandSF() * 10.0f + 50.0f, MathRandSF() * 10.0f, 0.0f};
  h->tumbleShape = static_cast<uint8_t>(shape & 3);
  // Without a holder, Move no longer copies its visibility or releases the object when it dies.
  h->holder.Clear();
  h->thrower.Clear();
  h->hp = 0;
  h->gravity = gravity;
  h->position = ObjemMatrixPoint(h->world);
  MtxToEulerXYZ(&h->world, &h->rotation);
  ObjemSetState(h, HELD_TUMBLING);
}

// Drops the object early if its drop timer is still running; with a timer of 0 it stays where it
// is.
void EmHeldObjectDropStuck(EnemyBase* object) {
  EmHeldObject* h = HeldOf(object);
  if (h && h->dropTimer > 0) EmHeldObjectThrow(h, 0, nullptr, HELD_GRAVITY);
}

void EmHeldObjectChain(ModelObject* object, ModelObject* anchor, float gravity, float damping, int length) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  // Links joints 1 to 10 in a row, with 255 marking an open end: joint 1 has no parent and tip 2,
  // joint 5 has parent 4 and tip 6, joint 10 has parent 9 and no tip.
  for (int i = 0; i < 10; ++i) {
    h->chainJoints[i] = static_cast<uint8_t>(i + 1);
    h->chainParents[i] = i == 0 ? 255 : static_cast<uint8_t>(i);
    h->chainTips[i] = i == 9 ? 255 : static_cast<uint8_t>(i + 2);
    h->chainFactors[i] = 1.5f;
  }
  h->chain = ChainDesc{};
  h->chain.count = 10;
  // The description points into arrays held by the object itself, so they last as long as it does.
  h->chain.joints = h->chainJoints;
  h->chain.parent = h->chainParents;
  h->chain.tip = h->chainTips;
  h->chain.gravityTable = h->chainFactors;
  h->chain.iterations = 3;
  h->chain.colliderModel = anchor;
  h->chain.gravity = gravity;
  h->chain.damping = damping;
  h->chain.stiffness = 1.0f;
  // Joint 10 needs at least 11 parts. With fewer, HELD_CHAIN is not set here and Move skips the
  // chain update.
  if (h->partCount > 10) {
    ChainSetup(h, &h->chain, static_cast<float>(length));
    h->holdFlags |= HELD_CHAIN;
  }
}

// Replaces the whole word, so flags set earlier by EmHeldObjectAttach, EmHeldObjectShow or
// EmHeldObjectChain are lost unless the caller passes them again.
void EmHeldObjectSetFlags(ModelObject* object, uint32_t flags) {
  if (EmHeldObject* h = HeldOf(object)) h->holdFlags = flags;
}

void EmHeldObjectEffectLoop(ModelObject* object, int bank, int number) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  h->loopEffect = ObjemEffectPair{static_cast<uint8_t>(bank), static_cast<uint8_t>(number)};
  // A countdown of 1 fires on the next drawn step. The interval and joint keep the values they
  // already have.
  h->loopEffectCountdown = 1;
}

void EmHeldObjectSetTrail(ModelObject* object, int bank, int number, int joint, const Vec4& offset, int interval) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  h->loopEffect = ObjemEffectPair{static_cast<uint8_t>(bank), static_cast<uint8_t>(number)};
  h->loopJoint = static_cast<uint8_t>(joint);
  // w is forced to 1 so that the joint's matrix moves the offset as a point.
  h->loopOffset = Vec4{offset.x, offset.y, offset.z, 1.0f};
  h->loopEffectInterval = static_cast<uint16_t>(interval);
  h->loopEffectCountdown = 1;
}

void EmHeldObjectSoundRecord(ModelObject* object, int category, int number, ModelObject* owner, int interval) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  h->loopSound = ObjemSoundRecord{static_cast<uint8_t>(category), static_cast<uint8_t>(number),
                           static_cast<uint8_t>(owner ? owner->id : 0)};
  // The first sound comes after a full interval, unlike the effects, which start at once. The
  // interval is kept in a byte, and 0 turns the sound off.
  h->loopCountdown = h->loopInterval = static_cast<uint8_t>(interval);
}

void EmHeldObjectEffect(ModelObject* object, int bank, int number) {
  EmHeldObject* h = HeldOf(object);
  if (h) ObjEffect(h, -1, nullptr, nullptr, bank, number, kHeldEffectId, h->effectGroup, h);
}

// Writes the same record as EmHeldObjectSetTumbleEffect, so the later of the two calls counts.
void EmHeldObjectSetStateEffect(ModelObject* object, int bank, int number) {
  if (EmHeldObject* h = HeldOf(object)) h->tumbleEffect = ObjemEffectPair{static_cast<uint8_t>(bank), static_cast<uint8_t>(number)};
}

namespace {
// Values are cut to a byte, so a category of -1 becomes 255, which EmHeldObjectPlay treats as
// none.
ObjemSoundRecord Triple(int category, int index, int subBank) {
  return ObjemSoundRecord{static_cast<uint8_t>(category), static_cast<uint8_t>(index), static_cast<uint8_t>(subBank)};
}
ObjemEffectPair Pair(int bank, int number) { return ObjemEffectPair{static_cast<uint8_t>(bank), static_cast<uint8_t>(number)}; }
}  // namespace

void EmHeldObjectSetHitSound(ModelObject* o, int c, int i, int b) {
  if (EmHeldObject* h = HeldOf(o)) h->hitSound = Triple(c, i, b);
}
void EmHeldObjectSetTumbleSound(ModelObject* o, int c, int i, int b) {
  // Setting the sound also rearms the landing, so it can play again.
  if (EmHeldObject* h = HeldOf(o)) h->tumbleSound = Triple(c, i, b), h->tumblePlayed = 0;
}
void EmHeldObjectSetLandSound(ModelObject* o, int c, int i, int b) {
  if (EmHeldObject* h = HeldOf(o)) h->landSound = Triple(c, i, b);
}
void EmHeldObjectSetFlightSound(ModelObject* o, int c, int i, int b, int interval) {
  if (EmHeldObject* h = HeldOf(o)) h->flightSound = Triple(c, i, b), h->flightInterval = static_cast<uint8_t>(interval);
}
void EmHeldObjectSetHitEffect(ModelObject* o, int bank, int number) {
  if (EmHeldObject* h = HeldOf(o)) h->hitEffect = Pair(bank, number);
}
void EmHeldObjectSetTumbleEffect(ModelObject* o, int bank, int number) {
  if (EmHeldObject* h = HeldOf(o)) h->tumbleEffect = Pair(bank, number);
}
void EmHeldObjectSetSplashEffect(ModelObject* o, int bank, int number) {
  if (EmHeldObject* h = HeldOf(o)) h->splashEffect = Pair(bank, number);
}

// A null offset centres the shape on the object. The hit point given here is taken away again by a
// throw.
void EmHeldObjectSetHitShape(ModelObject* object, float radius, float length, const Vec4* offset) {
  EmHeldObject* h = HeldOf(object);
  if (!h) return;
  const Vec4 o = offset ? *offset : Vec4{};
  HitShapeInit(h, o.x, o.y, o.z, radius, length, 0, 1);
  h->hp = 1;
}

void EmHeldObjectSetArea(ModelObject* object, int area) {
  // The area is removed when the object is shot while placed or vanishing.
  if (EmHeldObject* h = HeldOf(object)) h->linkedArea = area;
}

// Removed, not released: the pool's passes keep the next unit of the live list across a release, so
// the object leaves the list in its own vanishing state (in this pass when it comes later in it).
void EmHeldObjectsDropHolder(const BaseObject* holder) {
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    auto* h = dynamic_cast<EmHeldObject*>(static_cast<EnemyBase*>(u));
    // Compares the stored pointer rather than Get(), so the match does not depend on the reference
    // still resolving.
    if (h && h->holder.unit == holder) EmHeldObjectRemove(h);
  }
}

// Liveness is tested before the cast, so a dead unit's type is not examined.
EmHeldObject* EmHeldObjectOf(ModelObject* o) { return o && UnitIsLive(o) ? dynamic_cast<EmHeldObject*>(o) : nullptr; }

void EmHeldObjectPlay(EmHeldObject* h, const ObjemSoundRecord& s) {
  if (s.category == 255) return;
  ObjSound(s.category, s.index, &h->position, s.subBank);
}

// Tags the effect with the object and its group, the same pair EmHeldObjectKillEffects uses to end
// it.
void EmHeldObjectSpawn(EmHeldObject* h, const ObjemEffectPair& e, const Vec4* at) {
  ObjEffect(nullptr, -1, at ? at : &h->position, &h->rotation, e.bank, e.number, kHeldEffectId, h->effectGroup, h);
}

void EmHeldObjectKillEffects(EmHeldObject* h) { ObjEffectsKill(0, h->effectGroup, h); }

bool EmHeldObjectSplash(EmHeldObject* h) {
  float surface = 0.0f;
  // The flag limits the splash to the first step found below the surface: with the surface at 100,
  // a height of 40 splashes and 120 does not. Tumble reads the same flag to silence its landing
  // sound.
  if (h->inWater || !ObjWaterHeight(&h->position, &surface) || surface <= h->position.y) return false;
  Effect(h, h->splashEffect);
  ObjSound(OBJEM_ROOM_SOUND, 23, &h->position, 0);
  h->inWater = 1;
  return true;
}
