/*
 * Flies a small thrown model until its lifetime reaches 0, then fades or releases it. The creator
 * hands the path to Launch; after that Move counts the lifetime, lets Step fly and collide the
 * casing, and poses it. Step has two ways to finish early: returning true makes Move release the
 * casing in the same frame, while setting lifetime to 0 leaves the ending to the next Move.
 */
#include "prog/object/debris/obj_casing.h"

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kTumbleBase = 0.3926991f;  // pi / 8
constexpr float kBounce = 0.5f;
constexpr float kProbeDepth = 500.0f;
constexpr uint32_t kClickingFloorRow = 2;
constexpr uint8_t kClicks = 3;
constexpr uint16_t kCasingBody = 0x400;  // the body flag casings carry
// The weapons whose casings pass through floors and water.
constexpr uint8_t kPassingWeapons[2] = {11, 12};
// Control bits that would run the stored motion.
constexpr uint32_t kMotionControl = 0x1 | 0x2;
constexpr int kSoundCategory = 2, kSoundWater = 10, kSoundClick = 15;
constexpr Vec4 kVolume{1000.0f, 1000.0f, 0.0f, 0.0f};

const char* const kModels[8] = {
    "XFile\\Em\\bal\\bal02.pmd", "XFile\\Em\\bal\\bal01.pmd", "XFile\\Em\\bal\\bal02.pmd", "XFile\\Em\\bal\\bal03.pmd",
    "XFile\\Em\\bal\\bal04.pmd", "XFile\\Em\\bal\\bal05.pmd", "XFile\\Em\\bal\\bal06.pmd", "XFile\\Em\\bal\\bal07.pmd",
};

}  // namespace

// The mask keeps the index inside the table for whatever is passed: 9 gives entry 1 and -1 gives
// entry 7.
const char* ObjCasingModelFile(int choice) { return kModels[choice & 7]; }

ObjCasing* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                           const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity, float size,
                           int32_t lifetime, uint32_t flags, int modelChoice) {
  auto* o = static_cast<ObjCasing*>(g_ObjPool.CreateFromEnd(OBJ_KIND_CASING));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  ModelPmdAttach(ObjCasingModelFile(modelChoice), o, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjSetUp(o, kVolume, OBJ_VOLUME_THROWN, position, rotation);
  o->body.flags |= kCasingBody;
  o->Launch(velocity, gravity, size, lifetime, flags, kTumbleBase, false);
  return o;
}

void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode, int32_t secondBank,
                        int32_t secondNumber, int32_t spare1, int32_t spare2, int32_t waterBank, int32_t waterNumber) {
  auto* o = ObjAs<ObjCasing>(casing, OBJ_KIND_CASING);
  if (!o) return;
  o->endBank = endBank, o->endNumber = endNumber, o->mode = mode;
  o->secondBank = secondBank, o->secondNumber = secondNumber;
  o->spare[0] = spare1, o->spare[1] = spare2;
  o->waterBank = waterBank, o->waterNumber = waterNumber;
}

void ObjCasing::OnEventLock(int) { ObjReleaseOwn(this); }

bool ObjCasing::Step() {
  Fly();
  if (!(control & OBJ_TOSS_COLLIDE)) return false;
  // Read on each colliding step, so the weapon id at that moment decides, not the one at launch.
  // Casings of other variants collide regardless.
  const uint8_t weapon = g_SystemWork->game.weaponId;
  const bool passes = weapon == kPassingWeapons[0] || weapon == kPassingWeapons[1];
  if (passes && (variant == OBJ_CASING_PLAYER || variant == OBJ_CASING_ENEMY)) return false;
  bool first = false;
  if (InWater(&first)) {
    if (first) {
      ObjWaterRipple(&position, 0.5f);
      if (variant == OBJ_CASING_PLAYER) ObjSound(kSoundCategory, kSoundWater, &position, 0);
    }
    // Move does not call Step again once this is 0, so the ripple and sound cannot repeat. The
    // casing is still posed this frame.
    lifetime = 0;
    return false;
  }
  const Vec4 normal = Bounce(kBounce);
  if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) return false;
  if (variant != OBJ_CASING_PLAYER) return false;
  // The bounce may have been off a wall, so the floor is looked up separately, within 500 units
  // straight below.
  const Vec4 below{position.x, position.y - kProbeDepth, position.z, 1.0f};
  Vec4 point;
  const uint32_t hit = HitCheckLineNearest(&HitSysEat, &position, &below, &point, nullptr, 0, 0);
  if ((hit & HIT_ATTR_HIT) && HitAttrRowIndex(hit) == kClickingFloorRow) {
    ObjSound(kSoundCategory, kSoundWater, &position, 0);
    return true;
  }
  // Bounces 1 to 3 click and the fourth is silent.
  if (++bounces <= kClicks) ObjSound(kSoundCategory, kSoundClick, &position, 0);
  return false;
}

void ObjCasing::Move() {
  if (lifetime == 0) {
    // The end pair serves here just as a switch: with either value at -1 the casing fades, with
    // both set it is released at once.
    if (endBank == -1 || endNumber == -1)
      FadeOut();
    else
      ObjReleaseOwn(this);
    return;
  }
  --lifetime;
  // These two bits are also the creator's collide and tumble flags, so motionData is what really
  // decides; while it is null no motion starts.
  if ((control & kMotionControl) && motionData) {
    if (!motion.data) MotSet(this, &motion, motionData, nullptr, 0, motionFlags & 0xFFFFu, 0);
    MotUpdate(this);
  }
  if (Step()) {
    ObjReleaseOwn(this);
    return;
  }
  Pose();
}
