/*
 * Holds the movers that place a camera block by themselves: one watching a joint of the player,
 * one framing nearby doors and panels, fixed views, and two played from motion data. Each fills
 * the block's eye, target, roll and fov, and several then pull the eye in front of obstacles. The
 * end of the file converts the keys of a setting into the binary motion format, so that
 * CamMotionMover can play settings and ready-made motions alike. Those conversions share one
 * static buffer, so only the latest one is valid.
 */
#include "prog/world/camera/cam_movers.h"

#include <cmath>
#include <cstring>

#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/world/camera/cam_line.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_menu_port.h"
#include "prog/world/seam/world_objem_port.h"
#include "prog/world/seam/world_scenario_port.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kRadToDeg = 57.295776f;
constexpr float kDegToRad = 0.017453292f;
constexpr float kFocusFov = 45.0f;

// The object view.
constexpr uint8_t kDoorId = 0x51, kPanelIdA = 0x54, kPanelIdB = 0x56;
constexpr float kObjectRange = 4000.0f;
const Vec4 kObjectEye{0.0f, 2000.0f, -2000.0f, 1.0f};
const Vec4 kObjectTarget{0.0f, 1250.0f, -300.0f, 1.0f};

// The unit-motion camera keeps its eye beside an owner it looks across.
constexpr float kOwnerHalfWidth = 400.0f;
constexpr float kOwnerHeld = 0.9f * kOwnerHalfWidth;

// The preset view's layout: core data slot 40 as layout set 53.
constexpr uint32_t kPresetLayoutSlot = 40;
constexpr int kPresetLayoutSet = 53, kOverlayArea = 13, kLayoutMode = 5;
const CamViewPreset kPresets[2] = {
    {{0.0f, 600.0f, -1020.0f, 1.0f}, {0.0f, 0.0f, 10000.0f, 1.0f}, 0.0f, 40.0f},
    {{0.0f, 600.0f, -1020.0f, 1.0f}, {0.0f, 0.0f, 10000.0f, 1.0f}, 0.0f, 40.0f},
};

// The build buffer of setting motions: header and offsets, four tracks of three channels.
constexpr uint32_t kMotionHeader = 36;
// A channel of n keys takes 2 bytes of count, 2 per time and 12 per key, so 2 + 14n. Eye and
// target tracks have three such channels, roll and fov tracks one plus two empty ones, and each
// track may need 3 bytes of alignment. Two keys give 36 + 186 + 74 = 296 bytes.
constexpr uint32_t BuildBytes(uint32_t n) { return kMotionHeader + 2 * (3 * (2 + 14 * n) + 3) + 2 * (6 + 14 * n + 3); }
uint8_t g_buildBuffer[BuildBytes(CAM_MOTION_MAX_KEYS)];
MotionData g_buildMotion;

void KeepOutOfWalls(CamBlock* b, const Vec4& from) {
  Vec4 hit, normal;
  // The line starts at the point that must stay visible, so the eye lands on the obstacle's near
  // side.
  if (CamLineCheck(&hit, &normal, &from, &b->eye)) b->eye = hit;
}

Mtx44 RecordMatrix(const MotCameraRecord* r) {
  // Without a source matrix the identity is used, so the record's vectors then count as world
  // positions.
  if (r->matrixSource) return *r->matrixSource;
  Mtx44 m;
  MtxUnit(&m);
  return m;
}

// A channel of one camera track: count, times, then per key the value and its two equal slopes.
void WriteChannel(uint8_t* b, uint32_t& at, const float* v, const uint16_t* t, int32_t n) {
  DwrStoreLE16(b + at, static_cast<uint16_t>(n)), at += 2;
  for (int32_t k = 0; k < n; ++k) DwrStoreLE16(b + at, t[k]), at += 2;
  for (int32_t l = 0; l < n; ++l) {
    // The first and last key stand in for their own missing neighbour, which gives an interval of
    // 0 on that side.
    const int32_t e = l > 0 ? l - 1 : 0, c = l + 1 < n ? l + 1 : n - 1;
    const float dp = static_cast<float>(t[l]) - static_cast<float>(t[e]);
    const float dn = static_cast<float>(t[c]) - static_cast<float>(t[l]);
    // Equal times and single keys give flat slopes instead of a division by zero.
    float g = dn != 0.0f ? (v[c] - v[l]) / dn : 0.0f;
    if (l > 0) {
      const float h = dp != 0.0f ? (v[l] - v[e]) / dp : 0.0f;
      // Inside the channel each neighbouring slope is weighted by the other side's interval. Times
      // 0, 10, 30 with values 0, 20, 30 give slopes 2 and 0.5 around the middle key, so (10 * 0.5
      // + 20 * 2) / 30 = 1.5.
      g = l == n - 1 ? h : (dp + dn != 0.0f ? (dp * g + dn * h) / (dp + dn) : 0.0f);
    }
    // The stored slope is scaled by the interval before the key, 15 in that example; the first key
    // has no such interval and gets 0.
    const float slope = dp * g;
    const float key[3] = {v[l], slope, slope};
    for (float f : key) {
      uint32_t w;
      std::memcpy(&w, &f, 4);
      DwrStoreLE32(b + at, w), at += 4;
    }
  }
}

}  // namespace

// ---- The low camera ----------------------------------------------------------------------------------

CamLowMover::CamLowMover(const CamBlock& from) {
  // The joint is drawn once, 1 or 2 with equal chance, and kept for the mover's whole life.
  part = ModelGetJoint(CamPlayer(), (MathRand() & 1) ? 1 : 2);
  CamViewInto(&block, CamViewOf(from));
  KeepOutOfWalls(&block, block.target);
}

void CamLowMover::Update() {
  // Only the target follows the joint. The eye stays where it was, and once an obstacle has pulled
  // it in it does not move out again.
  if (part) block.target = Vec4{part->world.at(3, 0), part->world.at(3, 1), part->world.at(3, 2), 1.0f};
  KeepOutOfWalls(&block, block.target);
}

// ---- The object view -----------------------------------------------------------------------------------

void CamObjectMover::Update() {
  const Mtx44 pm = CamPlayerMatrix();
  const Vec4 player = CamPlayerPosition();
  const ModelObject* nearest = nullptr;
  float best = kObjectRange;
  if (g_CharacterPool)
    for (BaseObject* u = g_CharacterPool->LiveHead(); u; u = u->next) {
      const auto* unit = static_cast<const ModelObject*>(u);
      if ((unit->flags & UNIT_LIVENESS_MASK) != UNIT_LIVE) continue;
      if (unit->id != kDoorId && unit->id != kPanelIdA && unit->id != kPanelIdB) continue;
      // Objects behind the player's own plane do not count, however near they are.
      if (CamToLocal(pm, unit->position).z < 0.0f) continue;
      const float d = MathDistance(&player, &unit->position);
      if (d <= best) best = d, nearest = unit;  // a later one of equal distance wins
    }
  Vec4 eye = kObjectEye, target = kObjectTarget;
  if (nearest) {
    Vec4 axis{nearest->world.at(2, 0), nearest->world.at(2, 1), nearest->world.at(2, 2), 0.0f};
    Vec4 stored;
    if (nearest->id == kDoorId && WorldObjemPortGet().EmDoorDirection(nearest, &stored)) axis = stored;
    const Vec4 forward{pm.at(2, 0), pm.at(2, 1), pm.at(2, 2), 0.0f};
    const float angle = VecAngleBetween(&axis, &forward);
    // Between 45 and 135 degrees the player stands sideways to the object, so the view swings a
    // quarter turn to the side the object is on. The eye, 1700 behind the target, ends up 1700
    // beside it at the same height; the target lies on the axis and does not move.
    if (angle > kMathPi / 4.0f && angle < 3.0f * kMathPi / 4.0f) {
      const float turn = CamToLocal(pm, nearest->position).x > 0.0f ? kMathHalfPi : -kMathHalfPi;
      const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
      Mtx44 r;
      MtxRotateAboutPoint(&r, &up, &kObjectTarget, turn);
      eye = CamToWorld(r, eye);
      target = CamToWorld(r, target);
    }
  }
  block.eye = CamToWorld(pm, eye);
  block.target = CamToWorld(pm, target);
  block.roll = 0.0f;
  block.fov = kFocusFov;
  KeepOutOfWalls(&block, block.target);
}

// ---- The focus view and the preset view -------------------------------------------------------------

CamFocusMover::CamFocusMover(ModelObject* unit, const Vec4& eye) {
  part = ModelGetJoint(unit, 2);
  block.eye = eye;
  block.target = CamPartPosition(unit, 2);
  block.roll = 0.0f;
  block.fov = kFocusFov;
}

CamPresetMover::CamPresetMover(const Mtx44* m, int32_t index, uint8_t layout)
    : matrix(m), preset(index), layoutSwitch(layout) {
  // Filling the block here gives a valid view before the first frame. The matrix is kept as a
  // pointer and read again on each update, so it must outlive the mover.
  Update();
  if (layoutSwitch)
    LayoutLoadPackSlot(g_SystemWork->coreData, WorldScenarioPortGet().CoreDataSize(), kPresetLayoutSlot, LAYOUT_ALL,
                       kPresetLayoutSet, kOverlayArea, kLayoutMode);
}

CamPresetMover::~CamPresetMover() {
  // The same switch guards loading and unloading, so a mover that loaded no layout leaves the set
  // alone.
  if (layoutSwitch) WorldMenuPortGet().LayoutUnload(LAYOUT_ALL, kPresetLayoutSet);
}

void CamPresetMover::Update() {
  // Any index other than 1 falls back to the first preset, so the table is never read out of
  // range.
  const CamViewPreset& p = kPresets[preset == 1 ? 1 : 0];
  Mtx44 m;
  if (matrix) m = *matrix; else MtxUnit(&m);
  block.eye = CamToWorld(m, p.eye);
  block.target = CamToWorld(m, p.target);
  block.roll = p.roll;
  block.fov = p.fov;
}

// ---- The camera of a unit's motion ------------------------------------------------------------------

void CamUnitMotionMover::Update() {
  const MotCameraRecord* r = owner ? owner->motion.camera : nullptr;
  // Without an owner or a camera record the block keeps its last view.
  if (!r) return;
  const Mtx44 m = RecordMatrix(r);
  // A slot of 255 marks a value the motion does not drive, which keeps what the block already
  // holds. Roll and fov are carried in y, the fov in radians.
  if (r->slots[0] != 255) block.eye = CamToWorld(m, r->vectors[0]);
  if (r->slots[1] != 255) block.target = CamToWorld(m, r->vectors[1]);
  if (r->slots[2] != 255) block.roll = r->vectors[2].y;
  if (r->slots[3] != 255) block.fov = r->vectors[3].y * kRadToDeg;
  Vec4 from = block.target;
  if (!(r->flags & MOT_CAMERA_NO_CLAMP)) {
    const Vec4 eye = CamToLocal(owner->world, block.eye), target = CamToLocal(owner->world, block.target);
    // When the view crosses the owner from back to front, the wall test starts where the line
    // meets the owner's z = 0 plane instead of at the target, so obstacles beyond the owner do not
    // pull the eye in. Eye (0, -1000) and target (1500, 500) in x and z cross at x = 1000, which
    // is brought in to 360.
    if (target.z > 0.0f && eye.z < 0.0f) {
      const float s = -eye.z / (target.z - eye.z);
      Vec4 p{eye.x + s * (target.x - eye.x), eye.y + s * (target.y - eye.y), 0.0f, 1.0f};
      if (p.x > kOwnerHalfWidth) p.x = kOwnerHeld;
      else if (p.x < -kOwnerHalfWidth) p.x = -kOwnerHeld;
      from = CamToWorld(owner->world, p);
    }
  }
  KeepOutOfWalls(&block, from);
  CamCalcViewMatrixRoll(&block);
}

// ---- Camera motions -----------------------------------------------------------------------------

CamMotionMover::CamMotionMover(const MotionData* m, uint8_t blendByte, uint16_t flags, float startFrame) {
  if (m) motion = *m;
  // The low 14 bits hold the last frame number, so a last key at 30 gives a count of 31.
  frameCount = static_cast<float>(motion.frameWord & 0x3FFF) + 1.0f;
  frame = startFrame;
  playFlags = flags;
  blend = blendByte;
}

void CamMotionMover::Update() {
  // Starting from the present view means that a value without a track keeps its place.
  CamView v = View();
  float roll = v.roll, fov = v.fov * kDegToRad;
  for (uint32_t i = 0; i < motion.trackCount; ++i) {
    const uint8_t kind = MotTrackJoint(&motion, i);
    // Besides skipping foreign tracks, this keeps the index into the caches within range.
    if (kind >= CAM_MOTION_TRACKS) continue;
    float out[3];
    switch (kind) {
      case CAM_TRACK_EYE: out[0] = v.eye.x, out[1] = v.eye.y, out[2] = v.eye.z; break;
      case CAM_TRACK_TARGET: out[0] = v.target.x, out[1] = v.target.y, out[2] = v.target.z; break;
      case CAM_TRACK_ROLL: out[0] = out[2] = 0.0f, out[1] = roll; break;
      default: out[0] = out[2] = 0.0f, out[1] = fov; break;
    }
    const MotEvalState s{frame, static_cast<float>(motion.frameWord), 0, MotTrackKind(&motion, i),
                         MotTrackAddress(&motion, i)};
    MotEvalTrack(&s, out, caches[kind], false);
    switch (kind) {
      case CAM_TRACK_EYE: v.eye = Vec4{out[0], out[1], out[2], 1.0f}; break;
      case CAM_TRACK_TARGET: v.target = Vec4{out[0], out[1], out[2], 1.0f}; break;
      case CAM_TRACK_ROLL: roll = out[1]; break;
      default: fov = out[1]; break;
    }
  }
  v.roll = roll;
  v.fov = fov * kRadToDeg;
  CamViewInto(&block, v);
  CamCalcViewMatrixRoll(&block);
  // The roll is already contained in the up vector by now, so the attached camera turns that
  // vector into the world and rebuilds the basis from it instead of applying the roll again.
  if (attach) {
    block.eye = CamToWorld(*attach, block.eye);
    block.target = CamToWorld(*attach, block.target);
    block.up = CamDirToWorld(*attach, block.up);
    block.up.w = 0.0f;
    CamCalcViewMatrix(&block);
  }
  // A frozen motion has still been evaluated above, so it keeps following its attach matrix while
  // the frame stands still.
  if (playFlags & MOT_PLAY_FROZEN) return;
  if (frame >= frameCount) {
    if (playFlags & MOT_PLAY_LOOP) {
      frame = 0.0f;
      status = MOT_STATUS_WRAPPED;
    } else {
      status = MOT_STATUS_AT_END;
      done = 1;
    }
  } else {
    frame += 1.0f;
  }
}

uint32_t CamMotionBuild(const CamData* d, const CamSetting& s, uint8_t* b, uint32_t capacity) {
  const int32_t n = s.keyCount < 0 ? 0 : s.keyCount;
  // Returns 0 before anything is written when there are too many keys or the buffer is too small.
  if (n > CAM_MOTION_MAX_KEYS || BuildBytes(static_cast<uint32_t>(n)) > capacity) return 0;
  std::memset(b, 0, BuildBytes(static_cast<uint32_t>(n)));
  uint16_t times[CAM_MOTION_MAX_KEYS];
  float channels[8][CAM_MOTION_MAX_KEYS];
  for (int32_t k = 0; k < n; ++k) {
    times[k] = CamKeyTime(d, s, k);
    const Vec4 e = CamKeyEye(d, s, k), t = CamKeyTarget(d, s, k);
    channels[0][k] = e.x, channels[1][k] = e.y, channels[2][k] = e.z;
    channels[3][k] = t.x, channels[4][k] = t.y, channels[5][k] = t.z;
    channels[6][k] = CamKeyRoll(d, s, k);
    channels[7][k] = CamKeyFov(d, s, k) * kDegToRad;
  }
  DwrStoreLE16(b, n > 0 ? times[n - 1] : 0);
  b[2] = CAM_MOTION_TRACKS;
  const uint8_t targets[CAM_MOTION_TRACKS] = {MOT_TARGET_TRANSLATION, MOT_TARGET_TRANSLATION, MOT_TARGET_ROTATION,
                                              MOT_TARGET_ROTATION};
  for (uint32_t i = 0; i < CAM_MOTION_TRACKS; ++i) {
    b[3 + 2 * i] = targets[i];
    b[4 + 2 * i] = MOT_CODE_CAMERA_FOLLOW;  // key kind 0
    b[3 + 2 * CAM_MOTION_TRACKS + i] = static_cast<uint8_t>(i);
  }
  // The 15 bytes before it round up to 16 and 4 more are left free, so the offset table starts at
  // 20 and the first track at 36, which has to agree with kMotionHeader.
  const uint32_t table = ((3 + 3 * CAM_MOTION_TRACKS + 3) & ~3u) + 4;
  uint32_t at = table + 4 * CAM_MOTION_TRACKS;
  for (uint32_t i = 0; i < CAM_MOTION_TRACKS; ++i) {
    DwrStoreLE32(b + table + 4 * i, at);
    for (uint32_t c = 0; c < 3; ++c) {
      if (i < 2) WriteChannel(b, at, channels[3 * i + c], times, n);
      else if (c == 1) WriteChannel(b, at, channels[6 + (i - 2)], times, n);
      else WriteChannel(b, at, nullptr, times, 0);
    }
    at = (at + 3) & ~3u;
  }
  return at;
}

const MotionData* CamMotionBuildSetting(const CamData* d, const CamSetting& s) {
  const uint32_t size = CamMotionBuild(d, s, g_buildBuffer, sizeof g_buildBuffer);
  // On failure the motion is emptied, so the caller gets a pointer that is never null. The next
  // call overwrites both the buffer and the binding.
  if (!size || !MotionDataBind(&g_buildMotion, g_buildBuffer, size, "camera motion")) g_buildMotion = MotionData{};
  return &g_buildMotion;
}
