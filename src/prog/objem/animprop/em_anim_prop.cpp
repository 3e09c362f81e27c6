/*
 * Runs a prop that reports hits to its maker through an event byte. Move clears the event, takes a
 * pending hit and then steps the current state, so a hit that changes the state is acted on in the
 * same frame. The maker picks the state after creation: attaching it to a joint makes it follow,
 * and giving it three motions starts the sequence. The functions that take a unit go through
 * AnimPropOf and do nothing, or return 0, for anything but a live prop of this class.
 */
#include "prog/objem/animprop/em_anim_prop.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kSightCone = 0.5235988f;  // 30 degrees
constexpr float kReach = 1500.0f;
constexpr int kFallFrames = 300, kTriggeredStart = 31;
enum : uint32_t { PLAY_ONCE = 1, PLAY_LOOP = 5 };

// The variant decides what a hit changes. Variants 1 and 3 raise the event and keep their hit
// points, so in the sequence only the player's approach triggers them; variant 2 drops to 0
// without an event, which Sequence reads as its trigger.
void TakeHit(EmAnimProp* p) {
  uint8_t kind = 0;
  if (!ObjemTakePending(p, &kind)) {
    p->hitRecord.kind = 0;
    return;
  }
  if (ObjemIgnoredKind(kind)) return;
  p->hitRecord.timer = kind == 16 ? 17 : 1;
  if (p->variant == 1 || p->variant == 3) {
    p->event = 1;
  } else if (p->variant == 2) {
    p->hp = 0;
  } else {
    p->hp = 0, p->event = 1;
    ObjemSetState(p, ANIM_PROP_ENDED);
  }
}

// The matrices are built at step 0 only, so a position changed later does not show while the prop
// rests here.
void Static(EmAnimProp* p) {
  if (p->routine[2] == 0) p->Update(), p->routine[2] = 1;
  p->flags |= OBJEM_FLAG_REST;
}

void Following(EmAnimProp* p) {
  ObjemCarryMatrix(p, p->target.Get(), p->joint, p->keepScale != 0);
  ObjemStepParts(p);
}

void Ended(EmAnimProp* p) {
  if (p->routine[2] == 0) {
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->hp = 0, p->event = 1;
    p->routine[2] = 1;
  }
  p->flags |= OBJEM_FLAG_REST;
}

// The player within reach, coming at it along its yaw.
bool PlayerComes(const EmAnimProp* p) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || EmDist2(player->position, p->position) > kReach * kReach) return false;
  // The cone is 30 degrees to either side of the prop's yaw, measured along the line from player
  // to prop. Wrapping is needed near the half turn: -3.1 less 3.1 is -6.2, which wraps to about
  // 0.08 and passes.
  return std::fabs(MathWrapAngle(MathYawTo(&player->position, &p->position) - p->rotation.y)) <= kSightCone;
}

void Sequence(EmAnimProp* p) {
  switch (p->routine[2]) {
    case 0:
      MotSet(p, &p->motion, p->idleMotion, nullptr, 0, PLAY_LOOP, 0);
      p->routine[2] = 1;
      break;
    case 1:
      MotUpdate(p);
      if (p->hp <= 0 || PlayerComes(p)) p->hp = 0, p->routine[2] = 2;
      break;
    case 2:
      MotSet(p, &p->motion, p->triggeredMotion, nullptr, 0, PLAY_ONCE, kTriggeredStart);
      p->routine[2] = 3;
      break;
    case 3:
      if (MotUpdate(p) & MOT_STATUS_AT_END) p->routine[2] = 4;
      break;
    case 4: {
      MotSet(p, &p->motion, p->fallMotion, nullptr, 3, PLAY_LOOP, 0);
      // With w at 0 the world matrix turns this push into the prop's heading without adding its
      // translation.
      const Vec4 v{0.0f, 10.0f, 10.0f, 0.0f};
      MtxApplyVector(&p->world, &v, &p->velocity);
      p->fallTimer = kFallFrames;
      p->routine[2] = 5;
      break;
    }
    case 5:
      p->position.x += p->velocity.x, p->position.y += p->velocity.y, p->position.z += p->velocity.z;
      // Both speeds tend to 40 a frame, where 0.9 x 40 + 4 gives 40 again; a speed of 10 becomes
      // 13, then 15.7.
      p->velocity.y = 0.9f * p->velocity.y + 4.0f;
      p->velocity.z = 0.9f * p->velocity.z + 4.0f;
      MotUpdate(p);
      if (p->fallTimer > 0) {
        --p->fallTimer;
        break;
      }
      // Reached once the 300 frames are used up; from full opacity the fade takes about ten more,
      // and the prop goes on falling meanwhile.
      p->fade -= 0.1f;
      if (p->fade <= 0.0f) {
        p->fade = 0.0f;
        p->flags &= ~OBJEM_FLAG_DRAWN;
        p->routine[2] = 6;
      }
      ObjemSetOpacity(p, p->fade);
      break;
    default: break;
  }
}

}  // namespace

EmAnimProp* AnimPropOf(EnemyBase* unit) {
  return unit && UnitIsLive(unit) ? dynamic_cast<EmAnimProp*>(unit) : nullptr;
}

EnemyBase* EmAnimPropCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant) {
  auto* p = static_cast<EmAnimProp*>(ObjemTake(OBJEM_ANIM_PROP, false, data, position, rotation));
  if (!p) return nullptr;
  p->variant = static_cast<uint8_t>(variant);
  EtcApplyTint(p, 5);
  HitBodyInit(&p->body, 0.0f, 0.0f, 0.0f, 700.0f, 400.0f, 500, 500.0f, 0, 2, 0);
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  // The shape reaches past the model: a width of 200 gives 200 / 2 + 50 = 150.
  HitShapeInitEx(p, 0.0f, 0.0f, 0.0f, p->width / 2.0f + 50.0f, p->height, p->depth / 2.0f + 50.0f, 0, 1);
  p->hp = p->hpMax = OBJEM_ANIM_PROP_HP;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(p, OBJEM_STATE_HITTABLE), EmFlagSet(p, OBJEM_STATE_OBJECT);
  ObjemSetState(p, ANIM_PROP_STATIC);
  return p;
}

void EmAnimProp::Move() {
  // Cleared ahead of TakeHit, or this frame's hit would be lost; the maker has until the next Move
  // to read it.
  event = 0;
  TakeHit(this);
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, ANIM_PROP_STATIC);
  if (routine[0] != EM_ROUTINE_NORMAL) return;
  switch (routine[1]) {
    case ANIM_PROP_STATIC: Static(this); break;
    case ANIM_PROP_FOLLOWING: Following(this); break;
    case ANIM_PROP_ENDED: Ended(this); break;
    case ANIM_PROP_SEQUENCE: Sequence(this); break;
    default: break;
  }
}

int EmAnimPropGetHit(EnemyBase* prop) {
  const EmAnimProp* p = AnimPropOf(prop);
  return p ? p->event : 0;
}

int EmAnimPropGetHitKind(EnemyBase* prop) {
  const EmAnimProp* p = AnimPropOf(prop);
  // The kind counts only while the event stands, so read it before EmAnimPropClearEvent.
  return p && p->event ? p->hitRecord.kind : 0;
}

void EmAnimPropClearEvent(EnemyBase* prop) {
  if (EmAnimProp* p = AnimPropOf(prop)) p->event = 0;
}

void EmAnimPropAttach(EnemyBase* prop, ModelObject* unit, int joint, int keepScale) {
  EmAnimProp* p = AnimPropOf(prop);
  if (!p) return;
  p->target.Set(unit);
  p->joint = joint;
  p->keepScale = keepScale ? 1 : 0;
  ObjemSetState(p, ANIM_PROP_FOLLOWING);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

void EmAnimPropSetMotions(EnemyBase* prop, const MotionData* idle, const MotionData* triggered, const MotionData* fall) {
  EmAnimProp* p = AnimPropOf(prop);
  if (!p) return;
  // Only the pointers are kept, so the motions must outlive the sequence. If one is null they are
  // still stored, but state, shape and hit points stay as they were.
  p->idleMotion = idle, p->triggeredMotion = triggered, p->fallMotion = fall;
  if (!idle || !triggered || !fall) return;
  HitShapeInitEx(p, 0.0f, 0.0f, 0.0f, 50.0f, 100.0f, 100.0f, 1, 1);
  p->hp = 1;
  ObjemSetState(p, ANIM_PROP_SEQUENCE);
}

void EmAnimPropSetEffectBank(EnemyBase* prop, int bank) {
  if (EmAnimProp* p = AnimPropOf(prop)) p->effectBank = static_cast<uint8_t>(bank);
}

void EmAnimPropSetDisabled(EnemyBase* prop, int disabled) {
  EmAnimProp* p = AnimPropOf(prop);
  if (!p) return;
  // Every shape of the chain is switched, and only its active bit, so the rest of its kind
  // survives being disabled and enabled again.
  for (HitShape* s = &p->hitShape; s; s = s->next)
    s->kind = static_cast<uint16_t>(disabled ? s->kind & ~HIT_SHAPE_ACTIVE : s->kind | HIT_SHAPE_ACTIVE);
}
