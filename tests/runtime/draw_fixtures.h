// Shared by the drawing tests: a camera at a known place, and a node that records what it draws.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dwr/render/dwr_node.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"

namespace drawtest {

// The camera of SystemWork at eye, looking down -z with no rotation, fov in degrees; the frustum is
// built around it.
inline void CameraAt(float x, float y, float z, float fov = 60.0f) {
  CamBlock& c = g_SystemWork->camera;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  MtxUnit(&c.camera);
  c.camera.at(3, 0) = x, c.camera.at(3, 1) = y, c.camera.at(3, 2) = z;
  MtxInverseRigid(&c.camera, &c.view);
  c.right = Vec4{1, 0, 0, 0};
  c.up = Vec4{0, 1, 0, 0};
  c.back = Vec4{0, 0, 1, 1};
  c.eye = Vec4{x, y, z, 1};
  c.target = Vec4{x, y, z - 100.0f, 1};
  c.fov = fov;
  g_ViewNear = 100.0f;
  g_ViewFar = 1000000.0f;
  FrustumInit(&c);
}

// A render node that appends its name to a shared log when drawn.
class RecordingNode : public DwrNode {
 public:
  RecordingNode(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
  uint32_t Phase0(uint32_t) override { return 0; }
  uint32_t Phase1(uint32_t) override { return 0; }
  uint32_t Phase2(uint32_t) override { return 0; }
  uint32_t Phase3(uint32_t) override {
    log_->push_back(name_);
    return 0;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

}  // namespace drawtest

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"

namespace drawtest {

// The tests' stand-in for the world core's area shapes: a box written into the 48 bytes as
// min x, max x, min y, max y, min z, max z (floats from byte 4); byte 0 = 1 marks it live.
inline void BoxShape(uint8_t* shape, float x0, float x1, float y0, float y1, float z0, float z1) {
  std::memset(shape, 0, 48);
  shape[0] = 1;
  const float v[6] = {x0, x1, y0, y1, z0, z1};
  for (int i = 0; i < 6; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &v[i], 4);
    DwrStoreLE32(shape + 4 + 4 * i, bits);
  }
}

inline int BoxContains(const uint8_t* shape, const Vec4* p) {
  if (shape[0] != 1) return 0;
  float v[6];
  for (int i = 0; i < 6; ++i) v[i] = RoomBlockLoadF32(shape + 4 + 4 * i);
  return p->x >= v[0] && p->x < v[1] && p->y >= v[2] && p->y < v[3] && p->z >= v[4] && p->z < v[5];
}

// Installs the box test for the lifetime of the object.
struct BoxAreas {
  BoxAreas() { RoomAreaTestSet(BoxContains); }
  ~BoxAreas() { RoomAreaTestSet(nullptr); }
};

}  // namespace drawtest
