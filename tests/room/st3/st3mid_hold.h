// The camera of the st3mid room tests held in a script move that does not end (no frame of the room
// fixture steps it), so that a scene's skip can come while it waits for its camera; or let go.
#pragma once

#include <cstdint>

#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_movers.h"
#include "prog/world/motion/motion_data.h"

namespace room_test {

inline void HoldCamera(bool on) {
  static const MotionData still{};
  CamMoverDestroy();
  if (on) CamMoverBuild<CamMotionMover>(&still, uint8_t{0}, uint16_t{0}, 0.0f);
  g_CamController.mode = on ? CAM_MODE_SCRIPT : CAM_MODE_STILL;
}

}  // namespace room_test
