/*
 * Keeps one borrowed model in a single file-wide state while it is on display. ShowcaseBegin
 * records the model's placement and material values, finds its pose row once and poses it;
 * ShowcaseFrame then advances either the spin or the examine camera and registers the model for
 * drawing. ShowcaseEnd kills the glow and puts the state byte back but keeps the model pointer;
 * ShowcaseRestore writes the other saved values back and clears it. End therefore has to come
 * before Restore, because without a model it returns at once.
 */
#include "prog/scenario/showcase/showcase.h"

#include <algorithm>
#include <cmath>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kShowcased = 0x4000;
constexpr uint32_t kGlowEffect = 0xA001, kGlowGroup = 59;
constexpr int kGlowBank = 213;
constexpr float kZoomStep = 200.0f, kZoomNear = 5000.0f, kZoomFar = 10000.0f;
// The pitch limits are in radians: -22.5 and 60 degrees.
constexpr float kPitchLow = -0.3926991f, kPitchHigh = 1.0471976f;
constexpr uint64_t kZoomIn = 0x400000u, kZoomOut = 0x800000u;
constexpr uint64_t kPitchUp = 0x1000000u, kPitchDown = 0x2000000u, kTurnLeft = 0x4000000u, kTurnRight = 0x8000000u;
// Bounds the saved arrays; save and restore both walk the node list from its head and stop here,
// so entries match nodes by position.
constexpr int kDataNodes = 8;
constexpr int kHiddenLayouts[] = {38, 39};
// The pickup and special views hold the item in front of the game camera, as large as the item
// screens show it at this distance through their field of view (degrees).
constexpr float kViewDistance = 5000.0f, kViewFov = 20.0f;

struct Saved {
  uint32_t flags = 0;
  Vec4 position{}, rotation{};
  uint8_t state = 0;
  uint8_t colours[kDataNodes][4] = {};
  float factors[kDataNodes] = {};
};

struct Showcase {
  int item = -1;
  int mode = 0;
  ModelObject* model = nullptr;
  const ShowcasePose* row = nullptr;
  Saved saved;
  float spin = 0.0f;
  ShowcaseCamera camera;
  int8_t stick[2] = {};  // turn, pitch
  uint8_t zoom[2] = {};  // in, out
};
Showcase g_showcase;

const ShowcasePose* g_main = nullptr;
uint32_t g_mainCount = 0;
const ShowcasePose* g_special = nullptr;
uint32_t g_specialCount = 0;

const ShowcasePose* Find(const ShowcasePose* table, uint32_t count, int item) {
  for (uint32_t i = 0; table && i < count; ++i)
    if (table[i].item == item) return &table[i];
  return nullptr;
}

// Without a row the answer is false. That covers items missing from the tables and the examine
// view, which looks up no row.
bool TurnsAboutOwnAxis() {
  const ShowcasePose* r = g_showcase.row;
  if (!r) return false;
  return (g_showcase.mode == SHOWCASE_SPECIAL ? r->turnMode1 : r->turnMode0) == 1;
}

// The point the pickup and special views hold the item at: on the game camera's line of sight, far
// enough that its field of view shows the item as the item screens' does; the origin when the camera
// has no line of sight.
Vec4 ViewPoint() {
  const CamBlock& c = g_SystemWork->camera;
  const float dx = c.target.x - c.eye.x, dy = c.target.y - c.eye.y, dz = c.target.z - c.eye.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The negated comparison also catches a NaN length, which a plain "length <= 0" would let
  // through to the division below.
  if (!(length > 0.0f) || !std::isfinite(length)) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const float half = c.fov * 0.5f * kMathDegree;
  float distance = kViewDistance;
  // The distance scales by the ratio of the half-angle tangents: a 40 degree camera gives 5000 *
  // 0.1763 / 0.3640, about 2422. A half angle outside 0 to 90 degrees keeps 5000.
  if (half > 0.0f && half < kMathPi * 0.5f) distance *= std::tan(kViewFov * 0.5f * kMathDegree) / std::tan(half);
  const float k = distance / length;
  return Vec4{c.eye.x + dx * k, c.eye.y + dy * k, c.eye.z + dz * k, 1.0f};
}

// The pose rotation with the spin applied about the model's own vertical axis or the world's.
void Pose() {
  Showcase& s = g_showcase;
  const ShowcasePose* r = s.row;
  const Vec4 pose{r ? r->rotation[0] * kMathDegree : 0.0f, r ? r->rotation[1] * kMathDegree : 0.0f,
                  r ? r->rotation[2] * kMathDegree : 0.0f, 0.0f};
  Mtx44 base, spin, both;
  MtxMakeRotXYZ(&base, &pose);
  MtxMakeRotAxis(&spin, 1, s.spin);
  // The two products hold the same rotations; only the order of the factors decides which axis the
  // spin turns about. At spin 0 both give the plain pose.
  if (TurnsAboutOwnAxis())
    MtxMul(&spin, &base, &both);
  else
    MtxMul(&base, &spin, &both);
  Vec4 angles{};
  MtxToEulerXYZ(&both, &angles);
  // Worked out anew on each call, so in the pickup and special views the item follows a moving
  // game camera.
  const Vec4 at = s.mode == SHOWCASE_EXAMINE ? Vec4{0.0f, 0.0f, 0.0f, 1.0f} : ViewPoint();
  ModelSetPos(s.model, &at);
  ModelSetRot(s.model, &angles);
  s.model->Update();
}

void ExamineStep() {
  Showcase& s = g_showcase;
  const uint64_t on = g_PadWork.ON;
  ShowcaseCamera& c = s.camera;
  // Pad bit and zoom byte together still make one step, and in and out cancel. From 7500 the
  // thirteenth step in would reach 4900 and is held at 5000.
  if ((on & kZoomIn) || s.zoom[0]) c.distance -= kZoomStep;
  if ((on & kZoomOut) || s.zoom[1]) c.distance += kZoomStep;
  c.distance = std::clamp(c.distance, kZoomNear, kZoomFar);
  int8_t turn = s.stick[0], pitch = s.stick[1];
  // Held pad bits replace the stick values. 190 as a signed byte is -66, so turning left changes
  // the yaw by -6.2 degrees a frame and turning right by +6.6.
  if (on & kPitchUp) pitch = 62;
  if (on & kPitchDown) pitch = static_cast<int8_t>(190);
  if (on & kTurnLeft) turn = 62;
  if (on & kTurnRight) turn = static_cast<int8_t>(190);
  if (turn) c.yaw = MathWrapAngle(c.yaw + turn * -0.1f * kMathDegree);
  if (pitch) c.pitch = std::clamp(c.pitch + pitch * -0.05f * kMathDegree, kPitchLow, kPitchHigh);
}

}  // namespace

void ShowcasePoseTablesSet(const ShowcasePose* main, uint32_t mainCount, const ShowcasePose* special,
                           uint32_t specialCount) {
  g_main = main, g_mainCount = mainCount;
  g_special = special, g_specialCount = specialCount;
}

// The special cases are tested in order; an item that matches none uses its own item number.
int ShowcaseGlowNumber(int item, int mode) {
  if (item == 137 && g_SystemWork->game.currentRoom == 0x113) return -1;
  if (item == 27) return 150;
  if (mode == SHOWCASE_SPECIAL && item == 10) return 27;
  return item;
}

void ShowcaseBegin(int item, ModelObject* model, int mode) {
  if (!model) return;
  Showcase& s = g_showcase;
  // The fresh state resets spin, stick, zoom and examine camera. It also forgets the values saved
  // for an earlier model, so ShowcaseRestore has to run before the next Begin.
  s = Showcase{};
  s.item = item, s.mode = mode, s.model = model;
  Saved& v = s.saved;
  v.flags = model->flags, v.position = model->position, v.rotation = model->rotation;
  v.state = model->stateBytes[0];
  int i = 0;
  for (ModelData* n = model->dataList; n && i < kDataNodes; n = n->nextNode, ++i) {
    for (int c = 0; c < 4; ++c) v.colours[i][c] = n->colour[c];
    v.factors[i] = n->factor;
  }
  model->flags |= kShowcased;
  if (mode == SHOWCASE_PICKUP)
    s.row = Find(g_main, g_mainCount, item);
  else if (mode == SHOWCASE_SPECIAL)
    s.row = Find(g_special, g_specialCount, item) ? Find(g_special, g_specialCount, item) : Find(g_main, g_mainCount, item);
  Pose();
  if (mode == SHOWCASE_EXAMINE) {
    // Has to follow Pose, which puts the model at the origin. The examine pose has no rotation, so
    // a volume centre of (0, 300, 0) simply becomes position (0, -300, 0).
    const Vec4& c = model->volume.centre;
    const Vec4 centre{-c.x, -c.y, -c.z, 1.0f};
    ModelSetPos(model, &centre);
    model->Update();
  }
  if (mode == SHOWCASE_PICKUP && (item == 30 || item == 31 || item == 57))
    for (ModelData* n = model->dataList; n; n = n->nextNode) n->factor = 1.0f;
  if (mode == SHOWCASE_PICKUP || mode == SHOWCASE_SPECIAL) {
    const int number = ShowcaseGlowNumber(item, mode);
    if (number >= 0)
      SceEffectPortGet().EffSpawn(model, -1, nullptr, nullptr, kGlowBank, number, kGlowEffect, kGlowGroup, model,
                                  nullptr);
  }
}

void ShowcaseFrame() {
  Showcase& s = g_showcase;
  if (!s.model) return;
  if (s.mode == SHOWCASE_EXAMINE) {
    ExamineStep();
  } else {
    // 3 degrees a frame, a full turn in 120 frames; item 147 turns at half that speed.
    s.spin = MathWrapAngle(s.spin + (s.item == 147 ? kMathPi / 120.0f : kMathPi / 60.0f));
    Pose();
  }
  ModelDrawRegister(s.model);
}

void ShowcaseEnd() {
  Showcase& s = g_showcase;
  if (!s.model) return;
  s.model->stateBytes[0] = s.saved.state;
  SceEffectPortGet().EffKill(kGlowEffect, kGlowGroup, s.model);
  for (int set : kHiddenLayouts) SceMessagePortGet().LayoutSetHidden(set, 0);
}

void ShowcaseRestore() {
  Showcase& s = g_showcase;
  ModelObject* model = s.model;
  if (!model) return;
  const Saved& v = s.saved;
  model->flags = v.flags;
  ModelSetPos(model, &v.position);
  ModelSetRot(model, &v.rotation);
  int i = 0;
  // Relies on the node list having the same order as at Begin, since the saved values carry no
  // node identity.
  for (ModelData* n = model->dataList; n && i < kDataNodes; n = n->nextNode, ++i) {
    for (int c = 0; c < 4; ++c) n->colour[c] = v.colours[i][c];
    n->factor = v.factors[i];
  }
  // From here on Frame, Draw, End and a second Restore do nothing until the next Begin.
  s.model = nullptr;
}

void ShowcaseSetParams(uint8_t turn, uint8_t pitch, uint8_t zoomIn, uint8_t zoomOut) {
  Showcase& s = g_showcase;
  // The bytes are read as signed, so 190 means -66. They stay in force until the next call or the
  // next Begin.
  s.stick[0] = static_cast<int8_t>(turn), s.stick[1] = static_cast<int8_t>(pitch);
  s.zoom[0] = zoomIn, s.zoom[1] = zoomOut;
}

void ShowcaseDraw() {
  if (g_showcase.model) ModelDrawRegister(g_showcase.model);
}

const ShowcaseCamera& ShowcaseCameraGet() { return g_showcase.camera; }
