// What the runtime asks of the world core: the model cache released at the view set-up, the floor below a
// point for the floor shadows, and whether a room block's area shape holds a point. The world installs its
// form at start-up (WorldRuntimePortInstall); tests bind their own. The least form is an empty world.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class RtWorldPort {
 public:
  virtual ~RtWorldPort() = default;
  // The cached models and portraits released.
  virtual void ModelPmdCacheReset() = 0;
  // The height of the floor below a point, searched between the two ranges.
  virtual float WorldFloorHeight(const Vec4* position, float rangeLow, float rangeHigh) = 0;
  // 1 when the 48-byte area shape (quad or cylinder) holds the point, else 0.
  virtual int AreaShapeContains(const uint8_t* shape, const Vec4* point) = 0;
};

// Without the world there is no model to release, no floor (-100000) and no area holds a point.
class RtWorldLeast : public RtWorldPort {
 public:
  // Without the PC models (prog/world/model).
  void ModelPmdCacheReset() override {}
  // Without the collision (prog/world/collision).
  float WorldFloorHeight(const Vec4*, float, float) override { return -100000.0f; }
  // Without the area shapes (prog/world/areas).
  int AreaShapeContains(const uint8_t*, const Vec4*) override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtWorldPort& RtWorldPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtWorldPort& RtWorldPortInstalled();
void RtWorldPortInstall(RtWorldPort* owner);
// A test's form; null: the installed one again.
void RtWorldPortBind(RtWorldPort* port);
