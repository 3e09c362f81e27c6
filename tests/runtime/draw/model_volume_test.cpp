#include "prog/runtime/draw/model_volume.h"

#include <gtest/gtest.h>

#include <cstring>

namespace runtime_draw_model_volume_test {

namespace {

TEST(ModelVolume, RadiusByType) {
  struct Case {
    uint8_t type;
    Vec4 size;
    float radius;
  } cases[] = {{0, {3, 4, 12, 0}, 7}, {1, {3, 4, 12, 0}, 3}, {2, {3, 4, 12, 0}, 13}, {3, {5, 4, 12, 0}, 5},
               {6, {3, 4, 12, 0}, 13}};
  for (const Case& c : cases) {
    ModelVolume v{};
    const Vec4 centre{1, 2, 3, 0};
    v.slots[1] = &v;
    EXPECT_EQ(ModelVolumeSet(&v, c.type, 0, &centre, &c.size, 9), 1);
    EXPECT_FLOAT_EQ(v.radius, c.radius) << int{c.type};
    EXPECT_EQ(v.index, -1);
    EXPECT_EQ(ModelVolumeCount(&v), 0);
  }
  ModelVolume v{};
  v.inverse.m[0] = 5.0f;
  v.radius = 3.0f;
  v.part = 2;
  ModelVolumeClear(&v);
  EXPECT_EQ(v.radius, 0.0f);
  EXPECT_EQ(v.part, 0);
  EXPECT_EQ(v.inverse.m[0], 5.0f);  // the matrix is not part of the clear
}

TEST(ModelVolume, UpdateAndCentreFollowTheModelOrItsPart) {
  ModelFrame model{};
  model.position = Vec4{100, 0, 0, 1};
  model.rotation = Vec4{0, 1.5707964f, 0, 0};  // a quarter turn about y: +z goes to +x
  model.scale = Vec4{2, 2, 2, 0};
  MtxEulerXYZ(&model.matrix, &model.rotation);
  ModelFrame part{};
  part.position = Vec4{0, 50, 0, 1};
  MtxUnit(&part.matrix);
  const ModelFrame* parts[] = {&part};

  ModelVolume v{};
  const Vec4 centre{0, 0, 10, 0}, size{1, 1, 1, 0};
  ModelVolumeSet(&v, 2, 0, &centre, &size, 0);
  ModelVolumeUpdate(&v, &model, parts, 1);
  // The volume's world centre (scaled, turned, moved) is (120, 0, 0); the inverse takes it home.
  const Vec4 world{120, 0, 0, 1};
  Vec4 local;
  MtxApplyPoint(&v.inverse, &world, &local);
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.z, 0, 1e-3f);

  Vec4 out;
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &model);
  EXPECT_NEAR(out.x, 110, 1e-3f);  // the centre is not scaled here
  EXPECT_EQ(out.w, 1.0f);

  v.part = 1;
  ModelVolumeUpdate(&v, &model, parts, 1);
  const Vec4 atPart{20, 50, 0, 1};
  MtxApplyPoint(&v.inverse, &atPart, &local);
  EXPECT_NEAR(local.x, 0, 1e-3f);
  EXPECT_NEAR(local.y, 0, 1e-3f);
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &part);
  EXPECT_NEAR(out.z, 10, 1e-3f);

  // A part the model does not have: the matrix stays, the centre falls back to the model.
  const Mtx44 before = v.inverse;
  v.part = 3;
  ModelVolumeUpdate(&v, &model, parts, 1);
  EXPECT_EQ(std::memcmp(&before, &v.inverse, sizeof before), 0);
  EXPECT_EQ(ModelVolumeCentreWorld(&v, &model, parts, 1, &out), &model);
}

}  // namespace

}  // namespace runtime_draw_model_volume_test
