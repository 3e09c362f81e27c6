// The blocks every room file of the demo data and of the room tests is built from: the limits, a hall
// of floor and walls, camera views and areas, lights, messages, script areas, scenes, scenery set
// objects and small models and motions. Free of the test framework (the demo-data builder links it).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "prog/runtime/memory/vecmath.h"
#include "prog/world/camera/cam_data.h"
#include "scenario/scene_builders.h"

namespace demo {

using Bytes = std::vector<uint8_t>;

// A "CNS" block: the limits given as (index, value); the others keep their defaults.
Bytes Limits(const std::vector<std::pair<uint32_t, uint32_t>>& values);
// The limits the demo's rooms take: 24 characters, 32 room objects, 16 lights, a 4 KB work block.
Bytes RoomLimits();
// A hall: the floor over [x0, x1] x [z0, z1] at height y (group 0, facing up) and its four walls,
// `height` high, facing in (group 2), in one leaf.
Bytes Hall(float x0, float z0, float x1, float z1, float y, float height);

// A camera view of a stretch of the room: its area (corners in the order the area test takes them)
// and a camera of the type from the eye toward the target (heights above the floor in y); a rail
// camera has `keys` keys, each `step` on from the one before; a look offset (w 1) moves the point the
// camera looks at (and a rail locates itself by) from the player.
struct View {
  std::vector<Vec4> area;
  uint8_t type;
  Vec4 eye, target;
  int keys = 1;
  Vec4 step{};
  Vec4 look{};
};

// The views, tested first in their order (each of both the calm and the alert set, so that an
// enemy's alert changes no camera); then, when `halves` is given, two areas split at x = split, each
// watched by a camera that tracks the player from the eye given (about 3000 above the floor), of the
// sets in `flags`. A place in no area is seen through the follow camera, which the second stick (the
// arrow keys) turns.
struct Halves {
  float x0, z0, x1, z1, split;
  Vec4 westEye, eastEye;
  uint8_t flags = CAM_AREA_CALM;
};
Bytes Cameras(float y, const std::vector<View>& views, const Halves* halves);

// One environment: a dim ambient light, a cool light from above, a warm lamp over (x, y, z) and a cold
// one toward the far wall.
Bytes Lights(float x, float y, float z);
// A room's messages ("MDT"): the given numbers with their texts, each staying until a press closes
// it, the others empty.
Bytes Messages(const std::vector<std::pair<size_t, std::string>>& texts);
// A script area (kind 2) numbered id: a cylinder at (x, z) from y up, fired by touch.
scene_test::AreaDef ScriptArea(uint8_t id, float x, float z, float y, float radius = 1500.0f);
// The same fired once (the area switches itself off): the areas whose events show a message or play
// a scene, which would start again every frame the player stands in them.
scene_test::AreaDef ScriptAreaOnce(uint8_t id, float x, float z, float y, float radius = 1500.0f);
// A scene of cuts of the given frame counts.
Bytes Scene(const std::string& name, const std::vector<uint32_t>& cuts);
// The scenery's set objects ("SMD"): records 0 to n - 1, record k drawn by "xScr\r<room>\r<room>_<k>.pmd"
// (models.cpp) where one is made, each at its place (the others at `rest`), all on a one-joint model.
Bytes Scenery(uint32_t n, const std::vector<std::pair<uint8_t, Vec4>>& placed, Vec4 rest);
// A model of `joints` joints in a chain `step` apart.
Bytes Chain(int joints, float step);
// A motion of `frames` frames that sways joint 1 about y.
Bytes Sway(uint16_t frames, float amount);

}  // namespace demo
