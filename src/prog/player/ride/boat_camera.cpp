// The lake boat's cameras: every view writes eye, target, field of view and the up vector (0, -1, 0)
// into the boat's own camera block, builds its view and makes it the camera of the frame.
#include <cmath>

#include "prog/player/base/pl_effects.h"
#include "prog/player/base/player_base.h"
#include "prog/player/ride/lake_boat.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

// Turns a view number from the rider's steps into the camera of the current frame. BoatView picks
// eye and target points around the boat or the rider, blends them with the published camera or
// writes them directly, and passes the block on to be published. The boat's main block and its
// water block last from frame to frame, so several views continue from what an earlier one left
// there. The water view also runs a small state machine in the rider's state words, which the
// overboard step has to reset first.
constexpr float kPi = 3.14159265f;
constexpr float kFov = 40.0f;
enum : uint32_t { kStatHideRope = 76, kStatWaterView = 75, kStatSplash = 43 };
constexpr uint32_t kGroupPlayer = 52;

// Moves a tenth of the way to 40 per call, since 0.9 * 40 + 4 = 40: from 30 it goes to 31, then
// 31.9. A zero or negative value starts from 40.
float Eased(const CamBlock& c) { return 0.9f * (c.fov > 0.0f ? c.fov : kFov) + 4.0f; }

// Eye and target must be final before this runs, because the distance and the view matrix are
// taken from them.
void Finish(CamBlock& c, float fov) {
  c.fov = fov;
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.distance = MathDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}

// Eye and target blended from the published camera's (weights of the new values).
void Blend(CamBlock& c, const Vec4& eye, const Vec4& target, float eyeWeight, float targetWeight) {
  // Starting from the published camera makes repeated calls close in on a moving goal; a weight of
  // 1 is a cut.
  const CamBlock& now = g_SystemWork->camera;
  VecLerp(&now.eye, &eye, &c.eye, eyeWeight);
  VecLerp(&now.target, &target, &c.target, targetWeight);
  c.eye.w = c.target.w = 1.0f;
}

Vec4 Root(ModelObject* u) {
  if (const ModelPart* r = ModelGetJoint(u, 0)) return r->jointWorld;
  return u->position;
}

// The locked view on the creature (replaces the normal and the aiming view).
void Locked(LakeBoat* b, const EnemyBase* m, bool aiming) {
  CamBlock& c = b->camera;
  Vec4 eye, target;
  if (!aiming) {
    const Vec4 base = RideYawPoint(b, -1200.0f, 1400.0f, 0.0f);
    Vec4 look = b->monsterTrail[b->trailIndex % 10];
    look.y = b->position.y - 500.0f;
    Vec4 d;
    VecSub(&base, &look, &d);
    VecNormalizeOrZero(&d, &d);
    // The eye sits 5000 from base on the side away from the look point, and at least 1400 above
    // the boat.
    eye = Vec4{base.x + d.x * 5000.0f, std::fmax(base.y + d.y * 5000.0f, b->position.y + 1400.0f), base.z + d.z * 5000.0f,
               1.0f};
    target = Vec4{(look.x + b->position.x) * 0.5f, (look.y + b->position.y) * 0.5f, (look.z + b->position.z) * 0.5f, 1.0f};
    c.fov = Eased(c);
  } else {
    Vec4 look{m->position.x, b->position.y + 1300.0f, m->position.z, 1.0f};
    const Vec4 local{-400.0f, 0.0f, 0.0f, 1.0f};
    Vec4 base;
    MtxApplyPoint(&b->world, &local, &base);
    const float heading = MathYawTo(&base, &look);
    // The look point is held within 45 degrees of the boat's heading at an unchanged horizontal
    // distance: a creature 70 degrees off is viewed as if it were at 45.
    const float off = MathWrapAngle(heading - b->rotation.y);
    if (std::fabs(off) > kPi / 4.0f) {
      const float keep = b->rotation.y + (off > 0.0f ? kPi / 4.0f : -kPi / 4.0f);
      const float dx = look.x - base.x, dz = look.z - base.z, r = std::sqrt(dx * dx + dz * dz);
      look.x = base.x + std::sin(keep) * r;
      look.z = base.z + std::cos(keep) * r;
    }
    const Vec4 raised{base.x, base.y + 1600.0f, base.z, 1.0f};
    Vec4 d;
    VecSub(&raised, &look, &d);
    VecNormalizeOrZero(&d, &d);
    eye = Vec4{raised.x + d.x * 1800.0f, std::fmax(raised.y + d.y * 1800.0f, b->position.y + 1600.0f),
               raised.z + d.z * 1800.0f, 1.0f};
    target = Vec4{look.x, std::fmax(look.y, b->position.y - 1000.0f), look.z, 1.0f};
    c.fov = 0.9f * (c.fov > 0.0f ? c.fov : kFov) + 3.0f;
  }
  // The target back on the line of sight at its distance, the pitch held to 15 degrees.
  Vec4 sight;
  VecSub(&target, &eye, &sight);
  const float distance = VecLength(&sight);
  // A goal 1000 away and 30 degrees down becomes one about 259 below and 966 ahead. The limit
  // applies to the goal, before blending.
  const float pitch = std::fmax(-0.2618f, std::fmin(0.2618f, MathPitch(&sight)));
  const float yaw = std::atan2(sight.x, sight.z);
  target = Vec4{eye.x + std::sin(yaw) * std::cos(pitch) * distance, eye.y + std::sin(pitch) * distance,
                eye.z + std::cos(yaw) * std::cos(pitch) * distance, 1.0f};
  Blend(c, eye, target, 0.5f, 0.1f);
  // The field of view was already eased in the branch taken above; calling Eased here would step
  // it twice.
  Finish(c, c.fov);
}

// The normal and the aiming view: eased, blended, the eye kept out of the walls.
void BoatViewOf(LakeBoat* b, const Vec4& eyeLocal, const Vec4& targetLocal) {
  CamBlock& c = b->camera;
  const Vec4 eye = RideYawPoint(b, eyeLocal.x, eyeLocal.y, eyeLocal.z);
  const Vec4 target = RideYawPoint(b, targetLocal.x, targetLocal.y, targetLocal.z);
  Blend(c, eye, target, 0.5f, 0.3f);
  Vec4 d;
  VecSub(&c.target, &c.eye, &d);
  VecNormalizeOrZero(&d, &d);
  // The sphere is swept back to the eye from 1500 ahead of it, so a wall on that stretch stops it
  // on the target's side. The corrected eye is published and so becomes the start of the next
  // blend.
  const Vec4 from{c.eye.x + d.x * 1500.0f, c.eye.y + d.y * 1500.0f, c.eye.z + d.z * 1500.0f, 1.0f};
  Vec4 moved = c.eye, normal;
  HitMoveSphere(&HitSysEat, &normal, &from, &moved, 500.0f, 0x2001, 0);
  c.eye = moved;
  Finish(c, Eased(c));
}

// The water-entry state (word 3 of the overboard step).
void WaterEntry(LakeBoat* b, PlayerBase* p) {
  // Cleared on each call and set again by the states below, so the flag drops by itself when no
  // water height is found or the last state is reached.
  StatFlagClear(kStatWaterView);
  CamBlock& c = b->waterCamera;
  float surface = 0.0f;
  if (!PlEffectPortGet().EffWaterHeight(&c.eye, &surface)) return;
  int32_t& state = p->stateWork[3];
  int32_t& wait = p->stateWork[4];
  switch (state) {
    case 0:
      if (surface > c.eye.y) {
        PlEffectPortGet().EffSpawn(nullptr, 254, &p->position, nullptr, 15, 10, 0, kGroupPlayer, p, nullptr);
        StatFlagSet(kStatWaterView);
        wait = 10;
        state = 1;
      }
      break;
    case 1:
      // For ten calls after the eye goes under, the flag stays off; then it is on while the eye
      // comes up to 300 above the surface.
      if (wait > 0) {
        --wait;
        break;
      }
      StatFlagSet(kStatWaterView);
      if (c.eye.y >= surface + 300.0f) state = 2;
      break;
    case 2:
      StatFlagSet(kStatWaterView);
      if (surface > c.eye.y) {
        PlKillEffectGroup(p, kGroupPlayer);
        StatFlagClear(kStatSplash);
        state = 3;
      }
      break;
    default: break;
  }
}

}  // namespace

// The blend argument is a weight for the boarding and scripted views and part of the first-frame
// test of the top view; the other views ignore it.
void BoatView(LakeBoat* b, PlayerBase* p, int view, float blend) {
  CamBlock& c = b->camera;
  const EnemyBase* m = b->monster.Get();
  const bool down = g_SystemWork->game.playerHp <= 0;
  switch (view) {
    case BOAT_VIEW_NORMAL:
    case BOAT_VIEW_AIMING:
      if (p->playerFlags & PL_FLAG_VIEW_LOCK) return;
      if (b->lockView && m) return Locked(b, m, view == BOAT_VIEW_AIMING);
      if (view == BOAT_VIEW_NORMAL)
        BoatViewOf(b, Vec4{-1000.0f, 1500.0f, -5000.0f, 1.0f}, Vec4{0.0f, 1000.0f, 5000.0f, 1.0f});
      else
        BoatViewOf(b, Vec4{-500.0f, 1900.0f, -1500.0f, 1.0f}, Vec4{0.0f, 1500.0f, 5000.0f, 1.0f});
      return;
    case BOAT_VIEW_BOARDING: {
      // Root reads a joint's world position, so the rider's matrices are rebuilt before it is
      // called.
      p->CalcMatrix();
      ModelCalcPartMatrices(p);
      ModelLinkPartMatrices(p);
      Blend(c, RideYawPoint(b, -1000.0f, 1500.0f, -5000.0f), Root(p), blend, blend);
      return Finish(c, kFov);
    }
    case BOAT_VIEW_SCRIPTED_AIM:
      Blend(c, RideFramePoint(p->position, b->rotation.y, -500.0f, 1850.0f, -1800.0f),
            RideFramePoint(p->position, b->rotation.y, 0.0f, -200.0f, 10000.0f), blend, blend);
      return Finish(c, Eased(c));
    case BOAT_VIEW_SCRIPTED_STAND:
      Blend(c, RideFramePoint(p->position, b->rotation.y, -300.0f, 1700.0f, -2500.0f),
            RideFramePoint(p->position, b->rotation.y, 0.0f, 1600.0f, 10000.0f), blend, blend);
      return Finish(c, kFov);
    case BOAT_VIEW_FALL:
      c.eye = (MathRand() & 1) ? RideYawPoint(p, 1500.0f, 0.0f, -9000.0f) : RideYawPoint(p, 8000.0f, 0.0f, -4000.0f);
      c.target = p->position;
      return Finish(c, kFov);
    case BOAT_VIEW_WATER_ENTRY: {
      CamBlock& w = b->waterCamera;
      // Takes x and z from the main block, where the fall view put them. Writing to a separate
      // block keeps those two unchanged for the following frames.
      w.eye = Vec4{c.eye.x, p->position.y + 1000.0f, c.eye.z, 1.0f};
      w.target = p->position;
      Finish(w, kFov);
      return WaterEntry(b, p);
    }
    case BOAT_VIEW_FAR:
      c.eye = RideYawPoint(p, 0.0f, -2000.0f, -40000.0f);
      c.target = p->position;
      return Finish(c, kFov);
    case BOAT_VIEW_CLOSING: {
      const float dx = p->position.x - c.eye.x, dz = p->position.z - c.eye.z, d = std::sqrt(dx * dx + dz * dz);
      // Closes in by 260 per call at a constant height; the distance test prevents both an
      // overshoot and a division by zero.
      if (d > 260.0f) c.eye.x += dx / d * 260.0f, c.eye.z += dz / d * 260.0f;
      c.target = p->position;
      StatFlagSet(kStatHideRope);
      return Finish(c, Eased(c));
    }
    case BOAT_VIEW_BOAT_SIDE:
      c.eye = RideYawPoint(b, -3500.0f, 2000.0f, -2000.0f);
      c.target = RideYawPoint(b, 5000.0f, -500.0f, 500.0f);
      return Finish(c, kFov);
    case BOAT_VIEW_HELD:
      if (down) {
        c.eye = g_SystemWork->camera.eye;
        c.target = m ? [m] {
          if (const ModelPart* part = ModelGetJoint(const_cast<EnemyBase*>(m), 7)) return part->jointWorld;
          return m->position;
        }()
                     : g_SystemWork->camera.target;
      }
      StatFlagSet(kStatHideRope);
      return Finish(c, Eased(c));
    case BOAT_VIEW_TOP: {
      const bool firstFrame = blend >= 1.0f && p->stateWork[0] == 0;
      const Vec4 at = firstFrame ? p->position : Root(p);
      c.eye = Vec4{at.x, firstFrame ? 23000.0f : 14000.0f, at.z, 1.0f};
      c.target = at;
      if (!firstFrame) StatFlagSet(kStatHideRope);
      c.fov = kFov;
      // The eye is straight above the target, so a vertical up vector would be parallel to the
      // line of sight and give no usable view matrix. The rider's heading replaces it, which is
      // why Finish is not used.
      c.up = Vec4{std::sin(p->rotation.y), 0.0f, std::cos(p->rotation.y), 0.0f};
      c.distance = MathDistance(&c.eye, &c.target);
      CamCalcViewMatrix(&c);
      CamSetOverride(&c);
      return;
    }
    default: return;
  }
}
