/*
 * Works out where the held weapon points and shows it. WepAimRayOf takes a segment from
 * WepAimSegment, tests it against units and walls, draws the dot and beam, and leaves the results
 * in the weapon and the status flags. The last segment and its hold-fire mark stay in g_aim
 * between calls, so a call with skipTest redraws from them and needs an earlier tested call to be
 * meaningful. There is one such record for the whole program, shared by whichever weapon calls.
 */
#include "prog/weapon/base/weapon_aim.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"

namespace {

constexpr float kRayReach = 50000.0f;
constexpr float kNearSq = 250000.0f;         // 500 squared
constexpr float kHoldFireSq = 400000000.0f;  // 20000 squared
constexpr float kMuzzleClear = 500.0f;
constexpr float kBeamStrong = 3.0f;
enum : uint32_t { kMarkedUnitBit = 10, kSurfaceHoldFire = 0x2 };
enum : int { kRayWall = 1, kRayUnit = 2 };
enum : int { kDotBank = 0, kDotNumber = 80 };
enum : uint32_t { kLaserTable = 11, kLaserPriority = 1023 };

// The rooms whose beam is drawn twice at three times the scale and whose dot takes the near formula.
bool BeamRoom(uint16_t room) { return room == 0x22C || room == 0x228; }

struct AimRecord {
  Vec4 start{0.0f, 0.0f, 0.0f, 1.0f}, end{0.0f, 0.0f, 0.0f, 1.0f};
  bool holdFire = false;
};
AimRecord g_aim;

struct LaserLine {
  Vec4 start{}, end{};
  uint32_t a = 0, b = 0;
};
LaserLine g_laser;
void LaserDraw(void*) {}

}  // namespace

Vec4 WeaponMuzzleTable(uint32_t n) {
  struct Row {
    uint8_t number;
    float x, y, z;
  };
  static constexpr Row kRows[] = {
      {1, 262, -24, 32},         {2, 228, -24, 29},   {3, 156, -6, 90},           {4, 231, -24, 30.5f},
      {5, 378.5f, -1.7f, 61.7f}, {6, 192, -24, 134},  {7, -116, -21, 32},         {8, -129, -23, 62},
      {9, 228, -24, 29},         {10, 228, -24, 29},  {11, 206, -24, 33.4f},      {12, 4, -24, 85},
      {13, 265.7f, 130, 73.3f},  {14, -97, 7, -18},   {15, 87.7f, -23.1f, 72.6f}, {17, 225.6f, -24, 40.1f},
      {28, -400, -6.2f, 163.7f}, {33, -300, -21, 33}, {46, -57.3f, 0, 46.8f},     {48, -12, 28, 134}};
  for (const Row& r : kRows)
    if (r.number == n) return Vec4{r.x, r.y, r.z, 1.0f};
  // Numbers without a row, such as 0 or 16, also end up here.
  return Vec4{500.0f, 0.0f, 0.0f, 1.0f};
}

void WepAimSegment(WeaponBase* w, Vec4* start, Vec4* end) {
  const SystemWorkGame& g = g_SystemWork->game;
  const uint8_t n = g.weaponId;
  // These weapons take the event camera's line whole, so neither the muzzle table nor the model's
  // matrices play a part.
  if (n == 9 || n == 10 || n == 13 || (n == 14 && g.weaponVariant == 1)) {
    CamEventGetEye(start, end);
    start->w = end->w = 1.0f;
    return;
  }
  const int partIndex = (n == 14 || n == 46) ? 1 : 0;
  const FrameObject* part = ModelGetPart(w, partIndex);
  // A model without that part falls back to the weapon's own matrix.
  const Mtx44& m = part ? part->world : w->world;
  const Vec4 offset = WeaponMuzzleTable(n);
  MtxApplyPoint(&m, &offset, start);
  // The ray runs along the part's negative x axis, except for number 28, which fires along
  // positive x. With w 0 this is a direction, turned by the matrix and then added to the
  // transformed muzzle point.
  const Vec4 reach{n == 28 ? kRayReach : -kRayReach, 0.0f, 0.0f, 0.0f};
  Vec4 direction{};
  MtxApplyVector(&m, &reach, &direction);
  *end = Vec4{start->x + direction.x, start->y + direction.y, start->z + direction.z, 1.0f};
  start->w = 1.0f;
}

void WepAimRayOf(WeaponBase* w, int drawBeam, int skipTest, int strong) {
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (!skipTest) {
    g_aim.holdFire = false;
    // The part matrices are linked first because WepAimSegment reads a part's world matrix.
    ModelLinkPartMatrices(w);
    WepAimSegment(w, &g_aim.start, &g_aim.end);
    // Stored before the start is pushed forward below, so muzzle keeps the true muzzle point while
    // the beam begins further out.
    w->muzzle = g_aim.start;
    EnemyBase* unit = nullptr;
    uint32_t attribute = 0;
    const int result = EmHitTestLine(&g_aim.start, &g_aim.end, 0, &unit, &attribute);
    // Written on a miss too, which clears the unit of the previous ray.
    w->aimHitUnit = unit;
    // A marked unit holds fire at whatever distance it is hit, whereas a wall surface does so only
    // below the 20000 limit.
    if (unit && EmFlagTest(unit, kMarkedUnitBit)) g_aim.holdFire = true;
    const float dx = g_aim.end.x - g_aim.start.x, dy = g_aim.end.y - g_aim.start.y, dz = g_aim.end.z - g_aim.start.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (result == kRayWall) {
      const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, HitAttrRowIndex(attribute));
      if (row && (row->lead & kSurfaceHoldFire) && d < kHoldFireSq) g_aim.holdFire = true;
    } else if (result == kRayUnit && drawBeam && d > kNearSq) {
      WepAimDot(&g_aim.end);
    }
    // Distances are compared squared, so a length of 499 leaves here and 500 goes on. Leaving here
    // also passes over the status flag at the end.
    if (d < kNearSq) return;
    const float length = std::sqrt(d);
    if (length > 0.0f) {
      const float k = kMuzzleClear / length;
      // Moves the start 500 units along the ray: for a length of 2000, k is 0.25 and the start
      // advances a quarter of the way. The moved start stays in g_aim, so a skipTest call does not
      // move it again.
      g_aim.start.x += dx * k, g_aim.start.y += dy * k, g_aim.start.z += dz * k;
    }
  }
  if (drawBeam) {
    const bool doubled = BeamRoom(room) || strong == 1;
    const float scale = doubled ? kBeamStrong : 1.0f;
    WepEffectPortGet().EffBulletTrail(&g_aim.start, &g_aim.end, scale);
    if (doubled) WepEffectPortGet().EffBulletTrail(&g_aim.start, &g_aim.end, scale);
  }
  // The flag is only raised here; a ray that finds nothing to hold fire for does not clear it.
  if (g_aim.holdFire) StatFlagSet(WEP_STAT_HOLD_FIRE);
  w->aimPoint = g_aim.end;
}

// Both formulas grow linearly up to a cap. At distance 3000 the near one gives about 2.0 and the
// other 1.175; they level off at about 15000 with 6 and at 17600 with 3.
float WepAimDotFactor(float distance, bool nearRange) {
  if (nearRange) return std::min(distance * 0.0003333333f + 1.0f, 6.0f);
  return std::min(distance / 8000.0f + 0.8f, 3.0f);
}

void WepAimDot(const Vec4* point) {
  const Mtx44& camera = g_SystemWork->camera.camera;
  const float dx = point->x - camera.m[12], dy = point->y - camera.m[13], dz = point->z - camera.m[14];
  const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  const bool nearRange = StatFlagTest(WEP_STAT_DOT_NEAR) || BeamRoom(g_SystemWork->game.currentRoom);
  WepEffectPortGet().EffParticleAtPoint(kDotBank, kDotNumber, 0, point, WepAimDotFactor(distance, nearRange),
                                        StatFlagTest(WEP_STAT_DOT_PLAIN));
}

void WepLaserLineRegister(const Vec4* start, const Vec4* end, uint32_t a, uint32_t b) {
  if (!start || !end) return;
  // The line is copied into file-level storage because DrawRegister is given its address. There is
  // a single slot, so a second call overwrites the first line.
  g_laser = LaserLine{*start, *end, a, b};
  DrawRegister(&g_laser, LaserDraw, kLaserTable, kLaserPriority);
}
