// CamLineCheck: the camera's line test against walls and bodies, used by the orbit mode, the follow
// camera and the movers.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

// The nearest obstacle on the segment a -> b: the bodies of the characters (the player only with
// unitFlags 0x4) and of the room objects, the walls of the main collision system, and the partner's
// body. True with the hit point (and the wall's normal, else zero) when any was hit.
enum : uint32_t { CAM_LINE_UNITS = 0x3, CAM_LINE_WITH_PLAYER = 0x4 };
bool CamLineCheck(Vec4* hit, Vec4* normal, const Vec4* a, const Vec4* b, uint32_t unitFlags = CAM_LINE_UNITS);

