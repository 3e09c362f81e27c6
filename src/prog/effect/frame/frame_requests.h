// The frame draw: once a frame, after the layouts and the message windows have registered, the draw
// requests run bucket by bucket (ordering tables 0 to 15), each bucket's drawables adding their nodes
// to that bucket's game node list; between the buckets the frame puts its own nodes: the main view's
// environment with this frame's camera and fog at the head of list 0 (the first drawn), the special
// vision mode's lookup nodes, the display viewport for the screen layer, and the screen camera around
// bucket 14.
#pragma once

#include <cstdint>

#include "prog/effect/light/light_table.h"  // the fog fields of a light environment (LIGHT_ENV_FOG_*)
#include "prog/runtime/memory/work.h"

class DwrRenderEnv;

// Rooms whose fog stays off whatever their light environment says.
enum : uint16_t { ROOM_NO_FOG_A = 515, ROOM_NO_FOG_B = 535, ROOM_NO_FOG_C = 797 };
// Fog modes of a light environment.
enum : uint32_t { LIGHT_FOG_LINEAR = 2, LIGHT_FOG_EXP = 4, LIGHT_FOG_EXP2 = 5 };
inline constexpr float kFogDistanceScale = 0.005f;
inline constexpr float kFogDensityFactor = 1.0f;

// The environment fog on a render environment from a light environment header (null: off): only
// while the fog filter is enabled and the room is not one of the fogless rooms; start and end are
// near and far x 0.005 x 128 / (A + 1), mode 2 linear, 4 exponential with density ln 2 / the mean
// distance, 5 squared with density ln 2 / (start + end); any other mode switches fog off. The colour
// is (R, G, B) / 256.
void FrameFogApply(DwrRenderEnv* env, const uint8_t* header, uint16_t room, bool fogFilterOn);
// The camera block bucket 14 (the screen models) is drawn with: eye (0, 0, 5000) toward the origin,
// field of view 20, with the view's near and far distances.
CamBlock FrameScreenCamera();

// The frame draw: the frame's draw requests bucket by bucket (ordering tables 0 to 15), with the
// environment fog and the screen passes; once a frame after the message windows.
void FrameDrawRequests();
