/*
 * Places the cameras for the scenes in which an enemy holds or attacks the player, and fires the
 * enemy's aimed shot. Each camera function works out an eye and a target from points in the
 * enemy's or the player's frame, may blend them with the current camera or shake them, and moves
 * the eye clear of walls. All of them end in Take, which fills the enemy's own camera record and
 * makes it the override. They have to be called again on each frame to follow a moving pair. The
 * shot is separate and shares only the helpers.
 */
#include "prog/enemy/family/cameras.h"

#include <cmath>

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/runtime/maths/random.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"

namespace {

enum : uint8_t { kHitHeld = 0x80 };
enum : int { kShotKind = 12, kShotFlags = 3 };
constexpr float kShotRange = 6000.0f;

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Length(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// The point moved along the line from `from` by d (toward `to` for d > 0).
Vec4 Along(const Vec4& from, const Vec4& to, float d) {
  // Normalises and scales in one go: from the origin toward (0, 0, 1000), d = 250 gives (0, 0,
  // 250) and d = -250 gives (0, 0, -250), behind the start.
  const Vec4 v = Sub(to, from);
  const float n = Length(v);
  // Two equal points give no direction, and dividing by n would fail.
  if (n <= 0.0f) return from;
  return Vec4{from.x + v.x * d / n, from.y + v.y * d / n, from.z + v.z * d / n, 1.0f};
}

ModelObject* Player() { return g_PlayerUnit; }
Vec4 PlayerPoint(const Vec4& p) {
  ModelObject* player = Player();
  // Without a player the offset is returned as it stands, in place of a world point.
  return player ? EmFramePoint(player, p.x, p.y, p.z) : p;
}

void Shake(Vec4* eye, Vec4* target) {
  // One offset serves both points, so the picture jumps while the viewing direction stays the
  // same.
  const Vec4 d{MathRandSF() * 10.0f, MathRandSF() * 10.0f, MathRandSF() * 10.0f, 0.0f};
  eye->x += d.x, eye->y += d.y, eye->z += d.z;
  target->x += d.x, target->y += d.y, target->z += d.z;
}

// Writes the view into the enemy's record and makes it the current camera.
void Take(EmCommon* u, const Vec4& eye, const Vec4& target, float fov) {
  CamBlock& c = u->camera;
  c.eye = Vec4{eye.x, eye.y, eye.z, 1.0f};
  c.target = Vec4{target.x, target.y, target.z, 1.0f};
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.distance = Length(Sub(c.eye, c.target));
  c.fov = fov;
  CamCalcViewMatrix(&c);
  // The override receives the address of the enemy's record, so the view matrix has to be computed
  // before this.
  CamSetOverride(&c);
}

Vec4 Blend(const Vec4& from, const Vec4& to, float t) {
  return Vec4{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t, 1.0f};
}

}  // namespace

void EmCommonCamPullIn(Vec4* eye, const Vec4& target) {
  // An eye almost on its target has no usable direction and is left alone.
  if (Length(Sub(*eye, target)) <= 10.0f) return;
  // The line is tested to 250 behind the eye, and the eye then goes 250 in front of its end. With
  // no wall it returns to its place. With the eye 2000 from the target and a wall at 1200, the eye
  // lands at 950.
  Vec4 far = Along(*eye, target, -EM_CAM_PULL);
  Vec4 hit;
  if (HitCheckLine(EmSecondSystem(), &target, &far, &hit, nullptr, 0, EM_CAM_PULL_MASK)) far = hit;
  *eye = Along(far, target, EM_CAM_PULL);
}

void EmCommonCamShoulder(EmCommon* u) {
  Take(u, EmFramePoint(u, 250.0f, 579.0f, -2530.0f), EmFramePoint(u, 0.0f, 1075.0f, 0.0f), EM_CAM_FOV);
}

void EmCommonCamPair(int kind, float blend, int shake, EmCommon* u) {
  ModelObject* player = Player();
  if (!player) return;
  // Stored in the unit because EmCommonCamFollow continues from this base.
  u->camEyeBase = PlayerPoint(kind == 1 ? Vec4{1500, 1600, 500, 1} : Vec4{500, 1600, -2000, 1});
  const Vec4 a = EmPartPosition(player, 4), b = EmPartPosition(u, 4);
  const Vec4 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
  const CamBlock& now = g_SystemWork->camera;
  Vec4 nowTarget = now.target;
  // A target far along the view would swing the blend widely, so it is first brought to within
  // 3000 of the eye on the same line.
  if (Length(Sub(nowTarget, now.eye)) > 3000.0f) nowTarget = Along(now.eye, nowTarget, 3000.0f);
  // A blend of 1 cuts straight to the new view; smaller values cover that share of the remaining
  // way on each call.
  Vec4 eye = Blend(now.eye, u->camEyeBase, blend), target = Blend(nowTarget, mid, blend);
  if (shake) Shake(&eye, &target);
  EmCommonCamPullIn(&eye, target);
  Take(u, eye, target, EM_CAM_FOV);
}

void EmCommonCamSide(EmCommon* u) {
  ModelObject* player = Player();
  if (!player) return;
  // The side is drawn anew on each call, so repeated calls can jump from one side to the other.
  Vec4 eye = EmFramePoint(u, (MathRand() & 1) ? 1300.0f : -1300.0f, 500.0f, 0.0f);
  const Vec4 target = EmPartPosition(player, 4);
  float surface = 0.0f;
  // An eye under the water surface is lifted to 1500 above the enemy's position.
  if (EmEffectPortGet().EffWaterHeight(&u->position, &surface) && eye.y < surface) eye.y = u->position.y + 1500.0f;
  Vec4 hit;
  // The eye goes 250 from the wall back toward the player, so it does not sit in the surface.
  if (HitCheckLine(EmSecondSystem(), &target, &eye, &hit, nullptr, 0, 0)) eye = Along(hit, target, EM_CAM_PULL);
  Take(u, eye, target, EM_CAM_FOV);
}

void EmCommonCamFollow(EmCommon* u) {
  ModelObject* player = Player();
  if (!player) return;
  const Vec4 head = EmPartPosition(player, 4);
  Vec4& base = u->camEyeBase;
  const float flat = std::sqrt(EmFlatDist2(base, head));
  if (flat > 1700.0f) {
    // Beyond 1700 on the flat the base closes a fifth of the excess per call, at unchanged height:
    // 2700 away becomes 2500, then 2340.
    const float k = 1700.0f / flat;
    const Vec4 near{head.x + (base.x - head.x) * k, base.y, head.z + (base.z - head.z) * k, 1.0f};
    base = Blend(base, near, 0.2f);
  }
  // The wall correction works on a copy, so the stored base does not creep inward along walls.
  Vec4 eye = base;
  EmCommonCamPullIn(&eye, head);
  Take(u, eye, head, EM_CAM_FOV);
}

EmCamPoints EmCommonCamPresetPoints(int kind) {
  // Only kinds 1 and 3 have a second set of points for this setting.
  const bool other = g_OptionWork->language2 != 0;  // the language copy byte
  switch (kind) {
    case 1:
      return other ? EmCamPoints{{-651.2f, 2688.1f, 147.3f, 1}, {174, 887.6f, -17.1f, 1}, 50}
                   : EmCamPoints{{762, 1953, 263, 1}, {-110, 1083, 212, 1}, 50};
    case 2: return {{120, 1689.9f, 1118.5f, 1}, {9.2f, 1518.8f, -149.1f, 1}, 30};
    case 3:
      return other ? EmCamPoints{{-87.3f, 1451.2f, -543.1f, 1}, {15.6f, 1250.6f, 293.6f, 1}, 50}
                   : EmCamPoints{{-1120, 1269, -494.1f, 1}, {-16, 1288, 90, 1}, 50};
    case 4: return {{-957.6f, 1741.7f, -87, 1}, {104.5f, 1234.5f, 120.06f, 1}, 50};
    default: return {{1716.6f, 3074.7f, 266.8f, 1}, {-124.6f, 748.4f, -23.5f, 1}, 50};
  }
}

EmCamPoints EmCommonCamPresetBPoints(int kind) {
  switch (kind) {
    case 1: return {{-1105, 1590.1884f, -686, 1}, {-114, 1589, 54, 1}, 50};
    case 2: return {{-1665, 1750.1f, 1387.4f, 1}, {-39.4f, 1339.7f, 376.8f, 1}, 50};
    case 3: return {{1563, 976.6f, -693.4f, 1}, {-71.6f, 1339.7f, 318, 1}, 50};
    default: return {{957, 1872, 676, 1}, {-122, 1622, 49, 1}, 50};
  }
}

void EmCloseCamera(int kind, EmCommon* u, int shake) {
  const EmCamPoints p = EmCommonCamPresetPoints(kind);
  // A hard cut to the preset, with no blending from the current camera as in EmCommonCamPresetB.
  Vec4 eye = PlayerPoint(p.eye), target = PlayerPoint(p.target);
  if (shake) Shake(&eye, &target);
  EmCommonCamPullIn(&eye, target);
  Take(u, eye, target, p.fov);
}

void EmCommonCamPresetB(int kind, EmCommon* u) {
  const EmCamPoints p = EmCommonCamPresetBPoints(kind);
  const CamBlock& now = g_SystemWork->camera;
  // Each call covers a fifth of the way left: a gap of 1000 becomes 800, then 640. The field of
  // view is not blended and changes at once.
  Vec4 eye = Blend(now.eye, PlayerPoint(p.eye), 0.2f);
  const Vec4 target = Blend(now.target, PlayerPoint(p.target), 0.2f);
  EmCommonCamPullIn(&eye, target);
  Take(u, eye, target, p.fov);
}

int EmCommonFireShot(EmCommon* u) {
  EmEffectSpawn(u, -1, nullptr, nullptr, 208, 0, 0, u->effectGroups[0], u);
  SndSeRequest(6, 9, &u->position.x, 0, 0, &u->flags);
  const Vec4 from = EmPartPoint(u, 10, 0.0f, 0.0f, -80.0f);
  // Drawn before the call so that their order is fixed. The shot runs along the part's negative x
  // axis, and a draw of 1 moves its end by 500 over 50000, about 0.6 degrees.
  const float r1 = MathRandSF(), r2 = MathRandSF();
  const Vec4 to = EmPartPoint(u, 10, -50000.0f, r1 * 500.0f, r2 * 500.0f);
  // The shooter is out of its own shot while it is tested; a held timer (0x80) comes back afterwards.
  const uint8_t timer = u->hitRecord.timer;
  u->hitRecord.timer = 1;
  EmShotPortGet().WepShoot(nullptr, &from, &to, kShotKind, kShotFlags, kShotRange);
  // The end starts as the far point and the normal as zero, so both are defined even if the test
  // finds no surface.
  Vec4 end = to, normal{};
  uint32_t wall = 0;
  HitShape* hit = PlHitTestShot(&from, &to, &end, &normal, &wall);
  if (timer & kHitHeld) u->hitRecord.timer = timer;
  if (hit) {
    ModelObject* player = Player();
    EmVibrate(7);
    if (player) {
      const Vec4 root = EmRootJointPosition(player);
      SndSeRequest(EM_SOUND_CATEGORY, 129, &root.x, u->id, 0, &player->flags);
    }
    CamShakeStart(0, 0, 5, 22.0f, CAM_SHAKE_Y);
    PlSpawnHitEffect(kShotKind, 208, 2);
    const EmAttackParam attack{EM_SHOT_REACH, 0, EM_SHOT_DAMAGE, 0, 0, 0};
    PlTakeAttack(u, &attack, &from, &to);
    return 1;
  }
  // Lifted 30 off the surface so the impact effect does not sink into it.
  const Vec4 at{end.x + normal.x * 30.0f, end.y + normal.y * 30.0f, end.z + normal.z * 30.0f, 1.0f};
  // Pitch and yaw of the normal: a floor normal (0, 1, 0) gives a pitch of pi/2 and a yaw of 0. A
  // zero normal gives 0 for both.
  const Vec4 turn{std::atan2(normal.y, std::sqrt(normal.x * normal.x + normal.z * normal.z)),
                  std::atan2(normal.x, normal.z), 0.0f, 0.0f};
  EmEffectSpawn(nullptr, -1, &at, &turn, 208, 1, 0, 0, u);
  const Vec4 direction = Sub(at, from);
  EmEffectPortGet().EffSpawnRay(&from, &direction);
  SndSeRequest(6, 10, &at.x, 0, 0, nullptr);
  return 0;
}
