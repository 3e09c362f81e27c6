/*
 * Settles one camera block per frame, derives its matrices and the frustum, and passes it to the
 * renderer. The block helpers share one scheme: they change eye, target or up, then rebuild the
 * axes and camera matrix through SetBasis. The screen functions read the published block in
 * SystemWork, so their answers follow its last rebuild. The frustum tests reduce shapes to points,
 * spheres and segments, and the key helpers evaluate cubic curves without touching the camera.
 */
#include "prog/world/view/camera_view.h"

#include <algorithm>
#include <cmath>

#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/render_handoff.h"

// Borrowed, not copied: it is read at each publish, so the block must stay alive until this is set
// back to null.
const CamBlock* g_EventCameraBlock = nullptr;

namespace {

// Status word bits.
constexpr uint32_t kStatus1ClearColour = 0x40u;

constexpr float kDegToRad = kMathPi / 180.0f;
constexpr float kScreenWidth = 640.0f, kScreenHeight = 480.0f;
constexpr float kConsoleScreenWidth = 512.0f, kConsoleScreenHeight = 448.0f;

const Vec4 kWorldUp{0.0f, -1.0f, 0.0f, 0.0f};

int g_projectionMode = CAM_PROJECTION_PERSPECTIVE;
uint32_t g_clearColour = 0;
CamRendererRecord g_rendererViews[2];

Vec4 Sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
float Dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec4 Cross(const Vec4& a, const Vec4& b) {
  Vec4 c;
  VecCross(&a, &b, &c);
  return c;
}
Vec4 Unit(const Vec4& v, float w) {
  Vec4 n;
  VecNormalizeOrZero(&v, &n);
  n.w = w;
  return n;
}

// The axes and the eye make the camera-to-world matrix. Callers pass perpendicular unit axes,
// since nothing is normalised here.
void SetBasis(CamBlock* b, const Vec4& right, const Vec4& up, const Vec4& back) {
  b->right = Vec4{right.x, right.y, right.z, 0.0f};
  b->up = Vec4{up.x, up.y, up.z, 0.0f};
  b->back = Vec4{back.x, back.y, back.z, 1.0f};
  const Vec4 eye{b->eye.x, b->eye.y, b->eye.z, 1.0f};
  MtxMakeFromAxes(&b->camera, &b->right, &b->up, &b->back, &eye);
}

// Right is world up x back, and up is back x right. With the eye at (0, 0, 10) and the target at
// the origin, right becomes (-1, 0, 0) and up (0, -1, 0).
void BasisWithRoll(CamBlock* b, float roll) {
  const Vec4 back = Sub(b->eye, b->target);
  Vec4 right;
  if (back.x != 0.0f || back.z != 0.0f) {
    right = Cross(kWorldUp, back);
  } else {
    // On a vertical view line the cross product with the world up would be zero, so the present
    // right axis serves, or world X if the block has none yet.
    right = b->right;
    if (right.x == 0.0f && right.y == 0.0f && right.z == 0.0f) right = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  }
  Vec4 up = Cross(back, right);
  if (roll != 0.0f) {
    const float axis[3] = {back.x, back.y, back.z};
    Mtx44 r;
    MtxMakeRotAxisAngle(&r, axis, roll);
    MtxApplyVector(&r, &right, &right);
    MtxApplyVector(&r, &up, &up);
  }
  SetBasis(b, Unit(right, 0.0f), Unit(up, 0.0f), Unit(back, 1.0f));
}

// The block's own axis for a letter, null for another letter.
const Vec4* AxisOf(const CamBlock* b, int letter) {
  switch (letter) {
    case 'x': case 'X': return &b->right;
    case 'y': case 'Y': return &b->up;
    case 'z': case 'Z': return &b->back;
    default: return nullptr;
  }
}

void PublishOne(int view, const CamBlock* b) {
  CamRendererRecord& r = g_rendererViews[view];
  // A field of view of 50 degrees becomes 66 degrees, about 1.152 radians.
  r.fov = b->fov * kCamRendererFovScale * kDegToRad;
  r.eye = Vec4{b->eye.x * kCamRendererUnits, b->eye.y * kCamRendererUnits, b->eye.z * kCamRendererUnits, 1.0f};
  r.target = Vec4{b->target.x * kCamRendererUnits, b->target.y * kCamRendererUnits, b->target.z * kCamRendererUnits,
                  1.0f};
  r.changed = 1;
  RenderViewHandOff(view, &r);
}

// Whether the segment crosses plane i strictly between its ends at a point inside the frustum.
bool CrossesInside(const Vec4& a, const Vec4& b, const FrustumShape* f, int i) {
  const Vec4& n = f->planes[i];
  // A point on the plane is needed to measure distances from it: corner 0 serves planes 0 to 2,
  // corner 6 planes 3 to 5.
  const Vec4& c = f->corners[i < 3 ? 0 : 6];
  const float da = Dot(n, Sub(a, c)), db = Dot(n, Sub(b, c));
  if ((da > 0.0f) == (db > 0.0f) || da == db) return false;
  // The fraction of the way from a to b: distances 3 and -1 give 0.75. An end lying on the plane
  // gives 0 or 1 and is refused below.
  const float s = da / (da - db);
  if (!(s > 0.0f && s < 1.0f)) return false;
  const Vec4 p{a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s, 1.0f};
  return CamPointInView(&p, f);
}

}  // namespace

const CamRendererRecord* CamRendererView(int view) { return &g_rendererViews[view != 0 ? 1 : 0]; }

void CamUpdate() {
  SystemWork& sw = *g_SystemWork;
  CamBlock& b = sw.camera;
  CamControllerPreStep();
  // While the camera is held the block keeps its eye and target, but the matrices, the frustum and
  // the hand-off below still run.
  if (!(sw.room.gameFlags & CAM_GAME_HELD)) {
    CamControllerUpdate();
    if (StatFlagTest(CAM_STAT_PUBLISHED) && !(sw.roomFlags & CAM_FLAGS3_NO_PUBLISH))
      if (const CamBlock* c = CamControllerBlock()) b = *c;
    // Taken after the controller's block, so an override wins. The shake follows both, because
    // either copy would overwrite its shift.
    if (const CamBlock* o = CamControllerTakeOverride()) b = *o;
    if (!(sw.room.gameFlags & CAM_GAME_NO_SHAKE)) CamShakeUpdate();
  }
  // These steps come after the shake so that the distance, the view matrix and the renderer all
  // get the shifted eye and target.
  MtxMakeProjection(&b.projection, b.fov, kCamAspect, g_ViewNear, g_ViewFar);
  b.distance = MathDistance(&b.eye, &b.target);
  MtxLookAt(&b.view, &b.eye, &b.up, &b.target);
  FrustumUpdate();
  CamPublishToRenderer(&b);
}

// The block's up need not be perpendicular to the view line, as it is recomputed from back and
// right. It must not be parallel to it, or the right axis comes out zero.
void CamCalcViewMatrix(CamBlock* b) {
  const Vec4 back = Unit(Sub(b->eye, b->target), 1.0f);
  const Vec4 right = Unit(Cross(b->up, back), 0.0f);
  SetBasis(b, right, Cross(back, right), back);
}

void CamCalcViewMatrixRoll(CamBlock* b) { BasisWithRoll(b, b->roll); }
// Ignores the stored roll without clearing it.
void CamCalcViewMatrixLevel(CamBlock* b) { BasisWithRoll(b, 0.0f); }

// Levels a copy, so the block itself is untouched, then measures where its right axis lies between
// the level right (0) and the level up (a quarter turn). The result is in radians, from -pi to pi.
float CamCalcRoll(const CamBlock* b) {
  CamBlock level = *b;
  CamCalcViewMatrixLevel(&level);
  return std::atan2(Dot(b->right, level.up), Dot(b->right, level.right));
}

void CamRotateAbout(CamBlock* b, const Vec4* axis, const Vec4* point, float angle) {
  Mtx44 r;
  MtxRotateAboutPoint(&r, axis, point, angle);
  MtxApplyPoint(&r, &b->eye, &b->eye);
  MtxApplyPoint(&r, &b->target, &b->target);
  b->eye.w = b->target.w = 1.0f;
  // Up must turn before the rebuild, which takes the basis from it; otherwise a turn about the
  // back axis would leave no trace.
  MtxApplyVector(&r, &b->up, &b->up);
  CamCalcViewMatrix(b);
  b->roll = CamCalcRoll(b);
}

void CamTurn(CamBlock* b, int axis, float angle) {
  if (const Vec4* a = AxisOf(b, axis)) {
    // Copies are needed because CamRotateAbout rewrites the eye and the axes while it still has
    // these pointers in use.
    const Vec4 copy = *a, eye = b->eye;
    CamRotateAbout(b, &copy, &eye, angle);
  }
}

void CamOrbit(CamBlock* b, int axis, float angle) {
  if (const Vec4* a = AxisOf(b, axis)) {
    const Vec4 copy = *a, target = b->target;
    CamRotateAbout(b, &copy, &target, angle);
  }
}

// Moves the eye along the present back axis with the target fixed, so the basis must be current
// and of unit length.
void CamSetEyeDistance(CamBlock* b, float distance) {
  b->eye = Vec4{b->target.x + b->back.x * distance, b->target.y + b->back.y * distance,
                b->target.z + b->back.z * distance, 1.0f};
  b->distance = distance;
  CamCalcViewMatrix(b);
}

// Rebuilds only the axes and the camera matrix. Distance, view and projection keep their old
// values until CamUpdate derives them for the published block.
void CamBlockSet(CamBlock* b, const Vec4* eye, const Vec4* target, float roll, float fov) {
  b->eye = Vec4{eye->x, eye->y, eye->z, 1.0f};
  b->target = Vec4{target->x, target->y, target->z, 1.0f};
  b->roll = roll;
  b->fov = fov;
  CamCalcViewMatrixRoll(b);
}

void CamGetUp(const CamBlock* b, Vec4* out) { *out = b->up; }

void CamResetBlock() {
  const Vec4 eye{0.0f, 1000.0f, 2000.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
  CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
  g_projectionMode = CAM_PROJECTION_PERSPECTIVE;
}

void CamApplyProjection() {
  MtxSetScreenProjection(&g_SystemWork->camera.projection, g_projectionMode == CAM_PROJECTION_ORTHOGRAPHIC ? 1 : 0);
}

int CamProjectPoint(const Vec4* point, Vec4* out) {
  // The screen projection must be set before the point is projected.
  CamApplyProjection();
  const CamBlock& b = g_SystemWork->camera;
  Vec4 screen{0.0f, 0.0f, 0.0f, 1.0f}, view;
  MtxWorldToScreen(point->x, point->y, point->z, &b.view, 0.0f, 0.0f, &screen.x, &screen.y, &screen.z);
  *out = screen;
  MtxApplyPoint(&b.view, point, &view);
  // The back axis points towards the viewer, so points ahead have a negative view z.
  return view.z < 0.0f ? 1 : 0;
}

namespace {

// The display's size in pixels (the camera's screen without one).
void DisplaySize(float* w, float* h) {
  *w = g_Screen2D.displayWidth > 0.0f ? g_Screen2D.displayWidth : kScreenWidth;
  *h = g_Screen2D.displayHeight > 0.0f ? g_Screen2D.displayHeight : kScreenHeight;
}

}  // namespace

void CamScreenToWorldDir(float x, float y, Vec4* out) {
  const CamBlock& b = g_SystemWork->camera;
  float w = 0.0f, h = 0.0f;
  DisplaySize(&w, &h);
  // Places the pixel on a 640 x 480 plane at the depth where 240 units span half the field of
  // view. X is negated because the right axis points to the viewer's left. On a 1280 x 960 display
  // with a field of view of 90 degrees, pixel (1280, 480) gives (-320, 0, -240). The result is not
  // of unit length.
  const Vec4 local{-(x - w / 2.0f) / w * kScreenWidth, (y - h / 2.0f) / h * kScreenHeight,
                   -240.0f / std::tan(b.fov * kDegToRad / 2.0f), 1.0f};
  MtxApplyVector(&b.camera, &local, out);
}

void CamScreenRay(float x, float y, Vec4* out) {
  float w = 0.0f, h = 0.0f;
  DisplaySize(&w, &h);
  // Console point (256, 224) lands on the display's centre, whatever its size, and so gives the
  // straight-ahead direction.
  CamScreenToWorldDir(x * w / kConsoleScreenWidth, y * h / kConsoleScreenHeight, out);
  out->w = 0.0f;
  VecNormalizeOrZero(out, out);
}

void CamPublishToRenderer(const CamBlock* block) {
  PublishOne(0, block);
  if (g_EventCameraBlock) PublishOne(1, g_EventCameraBlock);
}

void CamSetClearColour(uint32_t colour, int) {
  g_SystemWork->game.status1 |= kStatus1ClearColour;
  g_clearColour = colour;
}

void CameraReset() {
  CamResetBlock();
  CamSetClearColour(0, 0);
}

// ---- Frustum tests -----------------------------------------------------------------------------

const FrustumShape* CamGetFrustum() { return &g_ViewFrustum.fullWorld; }

bool CamPointInView(const Vec4* point, const FrustumShape* f) { return FrustumShapeContains(*f, *point, 0.0f); }

bool CamSphereInView(const Vec4* centre, float radius, const FrustumShape* f) {
  return FrustumShapeContains(*f, *centre, radius);
}

bool CamSegmentInView(const Vec4* a, const Vec4* b, const FrustumShape* f) {
  const Vec4 mid{(a->x + b->x) / 2.0f, (a->y + b->y) / 2.0f, (a->z + b->z) / 2.0f, 1.0f};
  // Catches a segment wholly inside, which crosses no plane. One that is only partly inside must
  // pass through a face, which the loop finds.
  if (CamPointInView(&mid, f)) return true;
  for (int i = 0; i < 6; ++i)
    if (CrossesInside(*a, *b, f, i)) return true;
  return false;
}

bool CamCapsuleInView(const Vec4* start, const Vec4* direction, float length, const FrustumShape* f) {
  // The length multiplies the direction, so the direction must be a unit vector for it to be a
  // true distance.
  const Vec4 end{start->x + direction->x * length, start->y + direction->y * length,
                 start->z + direction->z * length, 1.0f};
  return CamSegmentInView(start, &end, f);
}

bool CamCylinderInView(const Vec4* base, float height, const FrustumShape* f) {
  const Vec4 centre{base->x, base->y + height / 2.0f, base->z, 1.0f};
  if (CamPointInView(&centre, f)) return true;
  const Vec4 top{base->x, base->y + height, base->z, 1.0f};
  return CamSegmentInView(base, &top, f);
}

// Splits the offset from the apex into a height along the axis and a distance across it. The
// helper vector switches when the axis is nearly vertical, as a nearly parallel one would give a
// cross product close to zero.
bool CamConeContains(const Vec4* point, float radius, CamCone* cone) {
  const Vec4 y = Unit(cone->axis, 0.0f);
  // Any frame perpendicular to the axis.
  const Vec4 helper = std::fabs(y.y) < 0.9f ? Vec4{0.0f, 1.0f, 0.0f, 0.0f} : Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  const Vec4 x = Unit(Cross(helper, y), 0.0f), z = Cross(x, y);
  const Vec4 d = Sub(*point, cone->apex);
  const float ly = Dot(d, y), lx = Dot(d, x), lz = Dot(d, z);
  // The last test also keeps a zero length from reaching the division below. On this return the
  // base radius is left unwritten.
  if (ly < 0.0f || ly > cone->length || !(cone->length > 0.0f)) return false;
  cone->baseRadius = cone->length * std::sin(cone->halfAngle);
  // The radius grows evenly with height: length 100 and a half angle of 30 degrees give a base of
  // 50, so at height 40 it is 20, widened by the given radius.
  const float r = cone->baseRadius / cone->length * ly + radius;
  return r * r > lx * lx + lz * lz;
}

bool CamConeSees(const Vec4* point, CamCone* cone, float radius, const Vec4* direction, float maxAngle) {
  if (!CamConeContains(point, radius, cone)) return false;
  // Reversed so that a direction pointing straight back along the cone's axis counts as angle 0.
  const Vec4 reversed{-direction->x, -direction->y, -direction->z, 0.0f};
  return VecAngleBetween(&cone->axis, &reversed) < maxAngle;
}

// ---- Key tables --------------------------------------------------------------------------------

float MathHermiteKey(const HermiteKey* a, const HermiteKey* b, float t) {
  const float span = b->time - a->time;
  if (span == 0.0f) return a->value;
  const float s = (t - a->time) / span, s2 = s * s, s3 = s2 * s;
  const float h = 3.0f * s2 - 2.0f * s3;
  // The slopes are per unit of time while s runs from 0 to 1, hence the factor span. With flat
  // slopes, values 0 and 100 over times 0 to 10 give 15.625 at t = 2.5.
  return (1.0f - h) * a->value + h * b->value + span * ((s3 - 2.0f * s2 + s) * a->outSlope + (s3 - s2) * b->inSlope);
}

float MathHermiteKeySlope(const HermiteKey* a, const HermiteKey* b, float t) {
  const float span = b->time - a->time;
  if (span == 0.0f) return a->outSlope;
  const float s = (t - a->time) / span, s2 = s * s;
  const float dh = 6.0f * s - 6.0f * s2;
  // The value term is divided by span to turn a rate per s into a rate per unit of time; in the
  // slope terms the span cancels out.
  return ((b->value - a->value) * dh) / span + (3.0f * s2 - 4.0f * s + 1.0f) * a->outSlope +
         (3.0f * s2 - 2.0f * s) * b->inSlope;
}

// A time shared by two pairs is answered by the earlier pair. A single key forms no pair and gives
// 0.
float MathTableLerp(const HermiteKey* keys, int32_t count, float x) {
  for (int32_t i = 0; i + 1 < count; ++i) {
    const HermiteKey& a = keys[i];
    const HermiteKey& b = keys[i + 1];
    if (!(a.time <= x && x <= b.time)) continue;
    const float span = b.time - a.time;
    const float u = span != 0.0f ? (x - a.time) / span : 0.0f;
    const float values[2] = {a.value, b.value};
    // The slopes go in without the factor span that MathHermiteKey applies, so the two functions
    // are not interchangeable on the same keys.
    const float tangents[2] = {a.outSlope, b.inSlope};
    return MathHermite(values, tangents, u);
  }
  return 0.0f;
}

float MathTableLerpBlock(const uint8_t* table, uint32_t length, float x) {
  if (!table || length < 4) return 0.0f;
  constexpr uint32_t kKeyBytes = sizeof(HermiteKey);
  const int32_t stated = static_cast<int32_t>(DwrLoadLE32(table));
  const uint32_t fits = (length - 4) / kKeyBytes;
  // With a length of 40, (40 - 4) / 16 lets 2 keys through even if the table states 5.
  const uint32_t count = stated <= 0 ? 0 : std::min(static_cast<uint32_t>(stated), fits);
  // Two keys at a time, as MathTableLerp walks them.
  HermiteKey pair[2];
  auto load = [table](uint32_t i, HermiteKey* k) {
    const uint8_t* p = table + 4 + i * kKeyBytes;
    *k = HermiteKey{RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8), RoomBlockLoadF32(p + 12)};
  };
  for (uint32_t i = 0; i + 1 < count; ++i) {
    load(i, &pair[0]);
    load(i + 1, &pair[1]);
    if (pair[0].time <= x && x <= pair[1].time) return MathTableLerp(pair, 2, x);
  }
  return 0.0f;
}

bool MathTableSample(const HermiteKey* keys, int32_t count, float x, float* out) {
  // On false the output is left untouched. A single key is answered directly, because
  // MathTableLerp would return 0 for it, and only when x equals its time.
  if (!keys || !out || count <= 0 || x < keys[0].time || x > keys[count - 1].time) return false;
  *out = count == 1 ? keys[0].value : MathTableLerp(keys, count, x);
  return true;
}
