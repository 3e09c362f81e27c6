/*
 * Gives a member its carried objects and handles what becomes of them. Equipping releases both old
 * objects, turns placement flags and available models into a kind number, maps that to a model
 * pair and an object kind, and creates the unit; the belt object follows from the flags as the
 * first choice left them. Each kind byte must agree with its object reference, because later code
 * tests the two together. The rest throws a kind 9 object, links or frees other units, and sways a
 * headless member's neck.
 */
#include "prog/enemy/family/held/em_held.h"

#include <cmath>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint8_t { kIdMount = 0x25, kIdPair = 0x3B, kKindReady = 53 };
enum : uint32_t { kHeldFlagNoCatch = 0x4000, kPlaceHalfGone = 0x100000 };
enum : uint32_t { kEntryFusedModel = 161, kEntryFusedCompanion = 162, kEntrySpearModel = 395, kEntrySpearCompanion = 396 };
enum : int { kBeltJoint = 17, kBankGear = 209 };

// The model of a held kind, and the EmHeldObject kind it is made as.
struct HeldRow {
  uint8_t modelKind;  // 0: none; 1 to 10 the variant's model of that kind; 9 and 12 their own entries
  int objectKind;
};
// Kinds may share a model and differ in the object made: 2 and 11 both use model 2, with object
// kinds 24 and 124. An unlisted kind gets model 0, which Model refuses.
HeldRow Row(const EmCommon* u, int kind) {
  switch (kind) {
    case 1: return {1, 0};
    case 2: return {2, 24};
    case 3: return {3, 22};
    case 4: return {4, u->variant == 4 ? 26 : u->familyStyle == 2 ? 127 : 126};
    case 5: return {5, 2};
    case 6: return {6, 28};
    case 7: return {7, 30};
    case 8: return {8, 32};
    case 9: return {9, 101};
    case 10: return {10, 36};
    case 11: return {2, 124};
    case 12: return {12, 100};
    case 15: return {6, 128};
    case 16: return {7, 130};
    default: return {0, 0};
  }
}

bool Model(const EmCommon* u, uint8_t modelKind, EmBlock* model, EmBlock* companion) {
  if (modelKind == 9) {
    *model = EmPackEntry(u, EmPackSlotOffset(kEntryFusedModel)), *companion = EmPackEntry(u, EmPackSlotOffset(kEntryFusedCompanion));
  } else if (modelKind == 12) {
    *model = EmPackEntry(u, EmPackSlotOffset(kEntrySpearModel)), *companion = EmPackEntry(u, EmPackSlotOffset(kEntrySpearCompanion));
  } else if (modelKind >= 1 && modelKind <= 10) {
    // Model kind 5 gives slot 620 + 2 * 4 = 628 and its companion 629. Kind 9 was taken by the
    // first branch and does not reach this formula.
    const uint32_t slot = EM_HELD_MODEL_SLOT + 2u * (modelKind - 1u);
    *model = EmPackSlot(u, slot), *companion = EmPackSlot(u, slot + 1);
  } else {
    // The two outputs are left untouched, so a caller may read them only after a true result.
    return false;
  }
  return *model && *companion;
}

bool Present(const EmCommon* u, uint8_t modelKind) {
  EmBlock m, c;
  return Model(u, modelKind, &m, &c);
}

void Forget(UnitRef<ModelObject>& ref) {
  EmReleaseUnit(ref.Get());
  ref.Clear();
}

// The part's matrix turned about its own y axis, its place kept.
void TurnPart(ModelPart* part, float angle) {
  Mtx44 turn, out;
  MtxMakeRotAxis(&turn, 'y', angle);
  // The product goes to a separate matrix because the part's own is still needed: its translation,
  // elements 12 to 14, is copied back so that only the turn remains.
  MtxMul(&part->world, &turn, &out);
  out.m[12] = part->world.m[12], out.m[13] = part->world.m[13], out.m[14] = part->world.m[14];
  part->world = out;
}

}  // namespace

// Later tests overwrite earlier ones, so the order of the lines is the priority: a style 0 member
// with flags and models for both 6 and 7 gets 7. The flags are changed in place, and
// EmCommonEquipSecond relies on those changes.
int EmCommonChooseHeldKind(EmCommon* u) {
  uint32_t& f = u->placeFlags;
  const uint8_t gait = u->familyStyle;
  const bool belt = f & EM_PLACE_HELD_BELT;
  int kind = 0;
  if (f & EM_PLACE_HELD_5) {
    // Kind 12 is chosen without a model test. If its model is absent, EmGiveHeldObject returns
    // null and EmCommonEquip sets the kind back to 0.
    if (gait)
      kind = 12;
    else if (Present(u, 5))
      kind = 5;
  }
  if (Present(u, 6) && (f & EM_PLACE_HELD_6)) kind = gait == 2 ? 15 : 6;
  if (Present(u, 1) && gait == 0 && (f & EM_PLACE_HELD_1)) kind = 1;
  if (Present(u, 2) && (f & EM_PLACE_HELD_2)) {
    if (gait) {
      f &= ~EM_PLACE_HELD_BELT;
      kind = 11;
    } else if (!belt) {
      kind = 2;
    }
  }
  // Read again because the branch for model 2 may have cleared the belt flag; the older copy would
  // still keep kinds 3 and 10 out of the hand.
  const bool beltNow = f & EM_PLACE_HELD_BELT;
  if (Present(u, 3) && (f & EM_PLACE_HELD_3) && !beltNow) kind = gait == 2 ? 2 : 3;
  if (Present(u, 10) && (f & EM_PLACE_HELD_10) && !beltNow) kind = 10;
  if (Present(u, 4) && (f & EM_PLACE_HELD_4)) kind = 4;
  if (Present(u, 7) && (f & EM_PLACE_HELD_7)) kind = gait == 2 ? 16 : 7;
  // With the belt flag set here, the bundle test below does not choose kind 8 for the hand;
  // EmCommonEquipSecond hangs it on the belt instead.
  if (Present(u, 8) && u->variant == 6) f |= EM_PLACE_HELD_BELT | EM_PLACE_HELD_BUNDLE | EM_PLACE_HELD_FAR_THROW;
  if (f & EM_PLACE_HELD_BUNDLE) {
    u->heldCount = 2;
    if (!(f & EM_PLACE_HELD_BELT)) kind = 8;
  }
  if (f & EM_PLACE_HELD_FUSED) {
    if (!(f & EM_PLACE_HELD_BELT)) kind = 9;
    f &= ~kPlaceHalfGone;
  }
  return kind;
}

void EmCommonEquip(EmCommon* u) {
  // Both are released first, since EmCommonEquipSecond returns early while a belt object is held.
  // Variant 2 and armoured members then stay empty-handed.
  Forget(u->heldObject);
  Forget(u->heldObject2);
  u->heldKind = u->heldKind2 = 0;
  if (u->variant == 2 || EmArmoured(u)) return;
  const int kind = EmCommonChooseHeldKind(u);
  u->heldKind = static_cast<uint8_t>(kind);
  u->heldObject.Set(kind ? EmGiveHeldObject(u, kind) : nullptr);
  // The model may be absent or the creation may fail; the kind goes back to 0 so that a nonzero
  // kind means there is an object.
  if (!u->heldObject.Get()) u->heldKind = 0;
  EmCommonHeldGrip(u);
  // Must follow the choice above, which may have set or cleared the belt flag read here.
  EmCommonEquipSecond(u);
}

ModelObject* EmGiveHeldObject(EmCommon* u, int kind) {
  const HeldRow row = Row(u, kind);
  EmBlock model, companion;
  if (!Model(u, row.modelKind, &model, &companion)) return nullptr;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{0.0f, 0.0f, 0.0f, 0.0f};
  ModelObject* object = EmObjemPortGet().EmHeldObjectCreate(model, companion, &zero, &still, 0, row.objectKind);
  if (!object) return nullptr;
  if (kind == 11) EmObjemPortGet().EmHeldObjectChain(object, u, 25.0f, 0.6f, 100);
  if (kind == 15) {
    EmObjemPortGet().EmHeldObjectEffectLoop(object, kBankGear, 0);
    EmObjemPortGet().EmHeldObjectSoundRecord(object, 8, 96, u, 19);
  }
  EmCommonHeldSounds(kind, object, u);
  if (kind != 4 && kind != 5 && kind != 8 && kind != 11 && kind != 12) EmObjemPortGet().EmHeldObjectSetFlags(object, kHeldFlagNoCatch);
  return object;
}

void EmCommonEquipSecond(EmCommon* u) {
  const uint32_t f = u->placeFlags;
  if (u->heldObject2.Held() || !(f & EM_PLACE_HELD_BELT)) return;
  const uint8_t gait = u->familyStyle;
  int kind = 0;
  // These tests look at flags alone, the last match winning. An absent model shows up as a null
  // object below, which leaves heldKind2 at 0.
  if (f & EM_PLACE_HELD_2) kind = gait ? 11 : 2;
  if (f & EM_PLACE_HELD_3) kind = gait == 2 ? 2 : 3;
  if (f & EM_PLACE_HELD_10) kind = 10;
  if (f & EM_PLACE_HELD_BUNDLE) kind = 8;
  if (f & EM_PLACE_HELD_FUSED) kind = 9;
  ModelObject* object = kind ? EmGiveHeldObject(u, kind) : nullptr;
  if (!object) {
    u->heldKind2 = 0;
    return;
  }
  u->heldKind2 = static_cast<uint8_t>(kind);
  u->heldObject2.Set(object);
  if (u->variant == 6) EmObjemPortGet().EmHeldObjectShow(object, 0);
  const bool left = f & EM_PLACE_MIRRORED;
  // The left side mirrors the right: x and the turn about x change sign, and the turn about z
  // becomes pi minus the other, 0.4 pi against 0.6 pi.
  object->position = Vec4{left ? -140.0f : 140.0f, -30.0f, -150.0f, 1.0f};
  object->rotation = left ? Vec4{-kMathHalfPi, 0.0f, 0.4f * kMathPi, 0.0f} : Vec4{kMathHalfPi, 0.0f, 0.6f * kMathPi, 0.0f};
  EmObjemPortGet().EmHeldObjectAttach(object, u, kBeltJoint, 0);
}

void EmCommonShowHeldCount(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (!held || u->heldKind != 8) return;
  const auto show = [held](int part, bool on) {
    if (ModelPart* p = ModelGetJoint(held, part)) {
      const float s = on ? 1.0f : 0.0f;
      p->scale = Vec4{s, s, s, 1.0f};
    }
  };
  // Pieces are hidden by scaling them to 0. Part 4 stays visible at any count; with heldCount 2,
  // parts 3 and 2 show and part 1 does not.
  show(4, true);
  show(1, u->heldCount > 2);
  show(2, u->heldCount > 1);
  show(3, u->heldCount > 0);
}

void EmThrowArmed(EmCommon* u) {
  ModelObject* held = u->heldObject.Get();
  if (!held || u->heldKind != 9) return;
  float d = std::sqrt(u->playerDist2) + (EmRank() >= 7 ? 1000.0f : 0.0f);
  if (d < 4000.0f) d = 4000.0f;
  const float below = -EmPlayerHeightDiff(u);  // how far the player stands below
  int frames;
  float speed;
  // Speed is the distance over 45, 55 or 65 frames, the longer times for a player further below.
  // At 9000 units on level ground that is 200 a frame, arriving after 45 frames, while the count
  // passed on is 50 to 59.
  if (below <= 1000.0f) {
    frames = 50 + static_cast<int>(MathRand() % 10);
    speed = d * 0.022222223f;
  } else if (below > 3000.0f) {
    frames = 70 + static_cast<int>(MathRand() % 15);
    speed = d * 0.015384615f;
  } else {
    frames = 60 + static_cast<int>(MathRand() % 15);
    speed = d * 0.018181818f;
  }
  // Drawn one by one beforehand, because C++ leaves the evaluation order of function arguments
  // open and the random sequence would depend on it.
  const float r1 = MathRandSF(), r2 = MathRandSF(), r3 = MathRandSF();
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 velocity = EmYawFramePoint(origin, u->rotation.y, 20.0f + 5.0f * r1, 50.0f + 5.0f * r2, speed + 5.0f * r3);
  velocity.w = 0.0f;
  EmObjemPortGet().EmHeldObjectLaunchFuseBomb(held, &velocity, frames);
  // Cleared without EmReleaseUnit, unlike in Forget: the object has been launched and must live
  // on. The kind is zeroed with it.
  u->heldObject.Clear();
  u->fuseTimer = 0;
  u->heldKind = 0;
  u->heldThrowState = 10;
}

void EmFreeCompanion(EmCommon* u) {
  if (EnemyBase* mount = u->bodyLink2.Get()) {
    mount->hp = 1000;
    EmTypePortGet().Em25ThrowOff(mount, (u->aiFlags & EM_AI_LYING_ALT) ? 1 : 0);
  }
  u->bodyLink2.Clear();
}

// Drops the old link without throwing that unit off, then attaches the first unit that is both
// free and idle. Returns 1 if one was found, else 0.
int EmCommonLinkMount(EmCommon* u) {
  u->bodyLink2.Clear();
  return EmForEachUnitOfId(kIdMount, [&](EnemyBase* m) {
           if (!EmTypePortGet().Em25IsFree(m) || !EmTypePortGet().Em25IsIdle(m)) return false;
           EmTypePortGet().Em25Attach(m, u, 3);
           u->bodyLink2.Set(m);
           return true;
         })
             ? 1
             : 0;
}

int EmCommonLinkPair3B(EmCommon* u) {
  return EmForEachUnitOfId(kIdPair, [&](EnemyBase* p) {
           EmObjemPortGet().Em3BLink(p, u);
           // Takes the first unit of the id with no further test; if there is none, pairedUnit
           // keeps its earlier value.
           u->pairedUnit.Set(p);
           return true;
         })
             ? 1
             : 0;
}

ModelObject* EmCommonFindObject53() {
  ModelObject* found = nullptr;
  // The comma expression stores the object and yields true, which ends the walk at the first ready
  // one. Null means none was ready.
  EmForEachObjectOfKind(kKindReady, [&](ModelObject* o) { return EmObjectPortGet().ObjKind53Ready(o) && (found = o, true); });
  return found;
}

void EmCommonHeadSway(EmCommon* u) {
  if (!EmHeadless(u) || u->familyStyle != 1) return;
  const bool slump = (u->aiFlags & EM_AI_DAMAGE_POSE) && !(u->aiFlags & EM_AI_LYING_ALT) && u->hp <= 0;
  // Each call keeps nine tenths and adds a constant, so the bend settles at ten times that
  // constant: about 100 degrees when slumped, -40 otherwise. The pace depends on one call per
  // frame.
  u->swayBend = u->swayBend * 0.9f + (slump ? 0.17453294f : -0.06981317f);
  ModelPart* neck = ModelGetJoint(u, 36);
  if (neck) neck->rotation.x = u->swayBend;
  if (u->hp > 0 && neck) {
    // The neck's movement since the last frame, capped at 25, gives e from 0.5 to 1. A still
    // member swings 15 degrees either way with the phase moving 5 degrees a call; a fast one
    // swings 30 with 10.
    const float s = std::fmin(std::sqrt(EmDist2(neck->jointWorld, neck->jointPrev)), 25.0f);
    const float e = s * 0.02f + 0.5f;
    const float angle = std::sin(u->swayPhase) * e * 0.5235988f;  // 30 degrees
    TurnPart(neck, angle);
    if (ModelPart* chest = ModelGetJoint(u, 27)) TurnPart(chest, angle);
    u->swayPhase = MathWrapAngle(u->swayPhase + e * 0.17453294f);
  }
  if (EmHasHeadProp(u))
    if (ModelPart* chest = ModelGetJoint(u, 27)) {
      // Shrinks the chest part by a tenth per call down to 0.1; from full size that takes 22
      // calls.
      const float s = std::fmax(chest->scale.x * 0.9f, 0.1f);
      chest->scale = Vec4{s, s, s, 1.0f};
    }
}
