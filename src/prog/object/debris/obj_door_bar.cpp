/*
 * Keeps a held object on a part of its holder until it is scattered, then lets its pieces fall and
 * fades it out. ObjSetFollow names the holder, and Move places the bar in that part's frame and
 * copies the holder's look. ObjScatter cuts the tie and starts the fall and the fade together,
 * after which ScatterStep carries the pieces from frame to frame. ObjScatterSetSound has to come
 * after ObjScatter, which resets the landing sound.
 */
#include "prog/object/debris/obj_door_bar.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/object/debris/obj_bolt.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_cast.h"
#include "prog/object/common/obj_frame.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/common/obj_scatter.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr Vec4 kVolume{500.0f, 500.0f, 500.0f, 0.0f};
constexpr int32_t kScatterDelay = 90;
constexpr float kFadeStep = 0.1f;
constexpr float kTenths = 10.0f;
// Rooms whose scattering bars go at once.
constexpr uint16_t kNoScatterRooms[2] = {0x30f, 0x334};

// Tenths of a unit in 16 bits, held to their range (a faster piece keeps the fastest speed there is).
int16_t Tenths(float units) {
  // Truncates towards zero, then clamps: 12.37 is stored as 123, and 4000 would be 40000 but is
  // held at 32767.
  const float t = std::trunc(units * kTenths);
  constexpr float lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(std::clamp(t, lo, hi));
}

}  // namespace

ObjDoorBar* ObjCreateDoorBar(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                             const Vec4* position, const Vec4* rotation) {
  auto* o = static_cast<ObjDoorBar*>(g_ObjPool.CreateFromEnd(OBJ_KIND_DOOR_BAR));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  ObjSetUp(o, kVolume, OBJ_VOLUME_HELD, position, rotation);
  o->scale = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  return o;
}

void ObjSetFollow(ModelObject* bar, ModelObject* holder, int part, int keepAxes) {
  // A hand-held bolt (the boat's harpoon) rides the holder's part as a bolt does.
  if (ObjAs<ObjBolt>(bar, OBJ_KIND_BOLT)) return ObjBoltHold(bar, holder, part, keepAxes);
  auto* o = ObjAs<ObjDoorBar>(bar, OBJ_KIND_DOOR_BAR);
  if (!o) return;
  o->holder.Set(holder);
  o->part = part;
  o->control &= ~(OBJ_BAR_FOLLOW_CLEARS | OBJ_BAR_KEEP_AXES);
  if (keepAxes) o->control |= OBJ_BAR_KEEP_AXES;
}

void ObjScatter(ModelObject* bar, const Vec4* velocity, int variant) {
  auto* o = ObjAs<ObjDoorBar>(bar, OBJ_KIND_DOOR_BAR);
  if (!o) return;
  o->control |= OBJ_BAR_SCATTERING;
  // Needed for the fade: with a live holder Move would overwrite factors[0] with the holder's
  // value in each frame.
  o->holder.Clear();
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i) {
    int16_t* p = o->pieces[i];
    if (!velocity) {
      p[0] = Tenths(10.0f * MathRandSF());
      p[1] = Tenths(50.0f + 10.0f * MathRandSF());
      p[2] = Tenths(10.0f * MathRandSF());
      continue;
    }
    const float spread = i == 0 ? 1.0f : 2.0f;
    const float v[3] = {velocity->x, velocity->y, velocity->z};
    // Half the given velocity is the base and the random share comes on top, doubled for pieces
    // after the first. With v = 20 and a random 0.5, piece 0 gets 20 and the others 30.
    for (int axis = 0; axis < 3; ++axis) p[axis] = Tenths(MathRandF() * spread * v[axis] + v[axis] / 2.0f);
  }
  o->landingSound[0] = 255, o->landingSound[1] = 255, o->landingSound[2] = 0;
  o->landingPlayed = 0;
  o->scatterVariant = static_cast<uint8_t>(variant);
  o->delay = kScatterDelay;
  o->control |= OBJ_BAR_FADE;
}

void ObjScatterSetSound(ModelObject* bar, int category, int index, int subBank) {
  auto* o = ObjAs<ObjDoorBar>(bar, OBJ_KIND_DOOR_BAR);
  if (!o) return;
  o->landingSound[0] = static_cast<uint8_t>(category);
  o->landingSound[1] = static_cast<uint8_t>(index);
  o->landingSound[2] = static_cast<uint8_t>(subBank);
  o->landingPlayed = 0;
}

void ObjDoorBar::ScatterStep() {
  Vec4 v[OBJ_SCATTER_PIECES];
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i)
    v[i] = Vec4{pieces[i][0] / kTenths, pieces[i][1] / kTenths, pieces[i][2] / kTenths, 0.0f};
  const uint32_t result = ObjScatterStep(this, v, scatterVariant);
  if ((result & OBJ_SCATTER_LANDED) && !landingPlayed) {
    landingPlayed = 1;
    ObjSound(landingSound[0], landingSound[1], &position, landingSound[2]);
  }
  // Storing back in tenths drops the finer part of the speed after each step: 1.27 goes on as 1.2.
  for (uint32_t i = 0; i < OBJ_SCATTER_PIECES; ++i)
    pieces[i][0] = Tenths(v[i].x), pieces[i][1] = Tenths(v[i].y), pieces[i][2] = Tenths(v[i].z);
  // The fade bit stays set, so a bar that has come to rest still disappears.
  if (result & OBJ_SCATTER_SETTLED) control &= ~OBJ_BAR_SCATTERING;
}

void ObjDoorBar::Move() {
  if (motion.data) motionResult = MotUpdate(this);
  if (!(control & OBJ_BAR_OWN_MATRIX_OFF)) CalcMatrix();
  // Separates a holder that has gone, which ends the bar, from having none, as after ObjScatter,
  // which lets it carry on.
  if (holder.Held() && !holder.Get()) {
    ObjReleaseOwn(this);
    return;
  }
  ModelObject* unit = holder.Get();
  // Has to follow CalcMatrix, which would otherwise undo the placement, and precede the linking of
  // the parts.
  if (unit && unit->parts) ObjPlaceInFrame(this, ObjJointFrame(unit, part, !(control & OBJ_BAR_KEEP_AXES)));
  if (control & OBJ_BAR_SCATTERING) ScatterStep();
  if (!motion.data) ModelCalcPartMatrices(this);
  ModelLinkPartMatrices(this);
  // The bar fades and hides together with its holder.
  if (unit) {
    factors[0] = unit->factors[0], factors[1] = unit->factors[1];
    flags = (flags & ~OBJ_FLAG_DRAWN) | (unit->flags & OBJ_FLAG_DRAWN);
  }
  const uint16_t room = g_SystemWork->game.currentRoom;
  if ((control & OBJ_BAR_SCATTERING) && (room == kNoScatterRooms[0] || room == kNoScatterRooms[1])) {
    ObjReleaseOwn(this);
    return;
  }
  if (control & OBJ_BAR_FADE) {
    // The 90 frames run from the ObjScatter call, not from the landing, so a long fall can fade in
    // the air. After them factors[0] loses 0.1 a frame, and the bar is released once it drops
    // below 0.
    if (delay > 0) {
      --delay;
    } else {
      factors[0] -= kFadeStep;
      if (factors[0] < 0.0f) {
        flags &= ~OBJ_FLAG_DRAWN;
        ObjReleaseOwn(this);
      }
    }
  }
}

ModelObject* ObjCreateDoorBar(const EmBlock& model, const EmBlock& texture, const Vec4* offset, const Vec4* rotation) {
  return ObjCreateDoorBar(model.data, model.length, texture.data, texture.length, offset, rotation);
}
