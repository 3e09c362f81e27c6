// Screen shake: up to 16 requests at once; each frame the strongest live one sets the amplitude, and the
// published camera's eye and target move together along the camera's own axes by a fixed 16-step
// pattern. CamUpdate runs it after the camera block is published.
#pragma once

#include <cstdint>

enum : uint8_t { CAM_SHAKE_X = 0x01, CAM_SHAKE_Y = 0x02, CAM_SHAKE_Z = 0x04 };
enum : uint32_t { CAM_SHAKE_SLOTS = 16 };

struct CamShakeSlot {
  uint8_t flags;  // 0x01 in use
  uint8_t id;
  uint16_t delay;     // frames before it starts
  uint16_t duration;  // frames of shaking left
  float amplitude;
  uint8_t axes;       // CAM_SHAKE_*
};

void CamShakeReset();
// The first slot not in use takes the request; with all 16 in use it is dropped.
void CamShakeStart(uint8_t id, uint16_t delay, uint16_t duration, float amplitude, uint8_t axes);
void CamShakeStop(uint8_t id);
void CamShakeStep();
void CamShakeApply();
void CamShakeUpdate();

// The slots and the state of the current frame, for inspection.
const CamShakeSlot* CamShakeSlots();
float CamShakeAmplitude();
uint32_t CamShakeAxes();
