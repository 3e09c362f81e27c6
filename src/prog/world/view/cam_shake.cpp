/*
 * Turns shake requests held in slots into a small per-frame shift of the published camera.
 * CamShakeUpdate steps the slots first, which rebuilds the frame's amplitude and axes from zero,
 * and shifts the camera only if a slot was live. The pattern index carries over between frames
 * until a reset.
 */
#include "prog/world/view/cam_shake.h"

#include "prog/runtime/memory/work.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr uint8_t kSlotInUse = 0x01;
constexpr int8_t kPattern[16] = {0, -1, 1, 2, -1, 0, 1, -1, 1, -1, 0, 1, -1, -2, 0, 1};

CamShakeSlot g_slots[CAM_SHAKE_SLOTS];
int32_t g_anyLive = 0;
float g_amplitude = 0.0f;
uint32_t g_axes = 0;
uint8_t g_patternIndex = 0;

}  // namespace

void CamShakeReset() {
  for (CamShakeSlot& s : g_slots) s = CamShakeSlot{};
  g_patternIndex = 0;
}

void CamShakeStart(uint8_t id, uint16_t delay, uint16_t duration, float amplitude, uint8_t axes) {
  for (CamShakeSlot& s : g_slots)
    if (!(s.flags & kSlotInUse)) {
      s = CamShakeSlot{kSlotInUse, id, delay, duration, amplitude, axes};
      return;
    }
}

void CamShakeStop(uint8_t id) {
  for (CamShakeSlot& s : g_slots)
    if ((s.flags & kSlotInUse) && s.id == id) s = CamShakeSlot{};
}

void CamShakeStep() {
  g_anyLive = 0;
  g_amplitude = 0.0f;
  g_axes = 0;
  for (CamShakeSlot& s : g_slots) {
    if (!(s.flags & kSlotInUse)) continue;
    // With delay 2 and duration 3, steps 1 and 2 wait, steps 3 to 5 shake, and step 6 frees the
    // slot.
    if (s.delay > 0) {
      --s.delay;
    } else if (s.duration == 0) {
      s = CamShakeSlot{};
    } else {
      g_anyLive = 1;
      if (s.amplitude > g_amplitude) {
        g_amplitude = s.amplitude;
        g_axes |= s.axes;
      }
      --s.duration;
    }
  }
}

void CamShakeApply() {
  CamBlock& b = g_SystemWork->camera;
  float offset[3] = {0.0f, 0.0f, 0.0f};
  const uint8_t bits[3] = {CAM_SHAKE_X, CAM_SHAKE_Y, CAM_SHAKE_Z};
  for (int axis = 0; axis < 3; ++axis) {
    if (!(g_axes & bits[axis])) continue;
    // The index advances once per shaken axis, so axes in one frame take successive entries: after
    // a reset, X and Y at amplitude 2 move by -2 and 2.
    g_patternIndex = static_cast<uint8_t>((g_patternIndex + 1) % 16);
    offset[axis] = kPattern[g_patternIndex] * g_amplitude;
  }
  const Vec4 local{offset[0], offset[1], offset[2], 0.0f};
  Vec4 world;
  MtxApplyVector(&b.camera, &local, &world);
  b.eye = Vec4{b.eye.x + world.x, b.eye.y + world.y, b.eye.z + world.z, 1.0f};
  b.target = Vec4{b.target.x + world.x, b.target.y + world.y, b.target.z + world.z, 1.0f};
  // The camera matrix holds the eye, so it must be rebuilt after the shift.
  CamCalcViewMatrix(&b);
}

void CamShakeUpdate() {
  CamShakeStep();
  if (g_anyLive) CamShakeApply();
}

const CamShakeSlot* CamShakeSlots() { return g_slots; }
float CamShakeAmplitude() { return g_amplitude; }
uint32_t CamShakeAxes() { return g_axes; }
