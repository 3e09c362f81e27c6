// A set object's placement record read back: the record's place and turn after the object moved, the
// first record of an index, and no record for an index the room lacks.
#include "prog/scenario/setobj/set_object_place.h"

#include <gtest/gtest.h>

#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "scenario/scene_fixture.h"
#include "world/world_fixtures.h"

namespace scenario_setobj_set_object_place_test {

namespace {

using scene_test::SetRecord;

class SetObjectPlaceTest : public scene_test::SceneTest {
 protected:
  void TearDown() override {
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    scene_test::SceneTest::TearDown();
  }
  scenario_test::Bytes smd_;
};

TEST_F(SetObjectPlaceTest, TheRecordsPlaceAndTurnOfTheFirstRecordOfAnIndex) {
  SetRecord a, b;
  a.index = 5, a.x = 10.0f, a.y = -20.0f, a.z = 30.0f, a.ry = 1.25f;
  b.index = 5, b.x = 99.0f;
  smd_ = scene_test::SmdBlock({a, b}, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
  SetObjLoad(smd_.data(), static_cast<uint32_t>(smd_.size()), nullptr, 0, nullptr, 0);
  ASSERT_EQ(SetObjSetupAll(-1), 0);
  const Vec4 away{500.0f, 500.0f, 500.0f, 1.0f};
  ModelSetPos(SetObjGet(5), &away);

  SetObjPlacement p;
  ASSERT_TRUE(SetObjGetPlacement(5, &p));
  EXPECT_FLOAT_EQ(p.position.x, 10.0f);
  EXPECT_FLOAT_EQ(p.position.y, -20.0f);
  EXPECT_FLOAT_EQ(p.position.z, 30.0f);
  EXPECT_FLOAT_EQ(p.position.w, 1.0f);
  EXPECT_FLOAT_EQ(p.rotation.y, 1.25f);
  EXPECT_FLOAT_EQ(p.rotation.w, 0.0f);

  SetObjPlacement untouched{{7.0f, 7.0f, 7.0f, 7.0f}, {}};
  EXPECT_FALSE(SetObjGetPlacement(6, &untouched));
  EXPECT_FLOAT_EQ(untouched.position.x, 7.0f);
}

}  // namespace

}  // namespace scenario_setobj_set_object_place_test
