// Set objects: the builder's words, mode and moved bit; still ones are left alone by the pass (so a hook
// waits until they move), turning ones turn themselves or only their first part, swaying ones sway
// about the rotation of their first step.
#include "prog/object/set/set_obj_unit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/model/obj_static_model.h"

namespace object_set_set_obj_unit_test {

namespace {

class SetObjects : public objtest::ObjectRoom {
 protected:
  // A set object of SetObjPool as the set-object builder leaves it: the mode, and moved only with one.
  SetObjUnit* Make(uint8_t mode) {
    auto* o = static_cast<SetObjUnit*>(g_SetObjPool.Create(OBJ_KIND_SET_OBJECT));
    const Data d = Model(2);
    ModelSetData(o, d.model, d.modelLength, d.textures, d.textureLength);
    SetObjSetParams(o, nullptr, 0, mode);
    return o;
  }
  static int& Hooked() {
    static int n = 0;
    return n;
  }
  static void Hook(SetObjUnit*) { ++Hooked(); }
};

TEST_F(SetObjects, TheBuilderFillsTheWordsItsBlockHoldsTheModeAndTheMovedBit) {
  SetObjUnit* o = Make(SET_OBJ_STILL);
  EXPECT_FALSE(o->flags & UNIT_ACTIVE);
  // Three words of a longer buffer: the fourth and later stay 0.
  const uint8_t block[16] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  o->routine[0] = 2;
  SetObjSetParams(o, block, 12, SET_OBJ_SWAY);
  EXPECT_EQ(o->params[0], 1u);
  EXPECT_EQ(o->params[2], 3u);
  for (uint32_t n = 3; n < SET_OBJ_PARAMS; ++n) EXPECT_EQ(o->params[n], 0u) << n;
  EXPECT_EQ(o->variant, SET_OBJ_SWAY);
  EXPECT_TRUE(o->flags & UNIT_ACTIVE);
  EXPECT_EQ(o->routine[0], 0) << "a sway starts afresh";
  SetObjSetParams(o, block, sizeof block, SET_OBJ_TURN);
  EXPECT_EQ(o->params[3], 0xFFFFFFFFu);
  EXPECT_TRUE(o->flags & UNIT_ACTIVE);
  SetObjSetParams(o, block, sizeof block, 7);  // no mode of a set object: never moved
  EXPECT_FALSE(o->flags & UNIT_ACTIVE);
  // Anything but a live set object is left alone.
  const Data d = Model(1);
  ModelObject* other = ObjCreateModel(d.model, d.modelLength, d.textures, d.textureLength, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetObjSetParams(other, block, sizeof block, SET_OBJ_STILL);
  EXPECT_TRUE(other->flags & UNIT_ACTIVE);
  SetObjSetParams(nullptr, block, sizeof block, SET_OBJ_TURN);
}

TEST_F(SetObjects, AStillObjectIsNeverMovedSoItsHookWaits) {
  SetObjUnit* o = Make(SET_OBJ_STILL);
  EXPECT_EQ(o->setFlags, 0);
  EXPECT_EQ(o->hook, nullptr);
  Hooked() = 0;
  SetObjSetHook(o, Hook);
  ObjUpdateAll(&g_SetObjPool);
  EXPECT_EQ(Hooked(), 0);
  o->flags |= UNIT_ACTIVE;
  ObjUpdateAll(&g_SetObjPool);
  EXPECT_EQ(Hooked(), 1);
}

TEST_F(SetObjects, ATurnTurnsTheObjectOrOnlyItsFirstPart) {
  SetObjUnit* whole = Make(SET_OBJ_TURN);
  SetObjUnit* part = Make(SET_OBJ_TURN);
  for (SetObjUnit* o : {whole, part}) o->SetParam(0, 0.1f), o->SetParam(1, 0.2f), o->SetParam(2, -0.3f);
  part->params[4] = SET_OBJ_TURN_PART0;
  for (int i = 0; i < 3; ++i) ObjUpdateAll(&g_SetObjPool);
  EXPECT_NEAR(whole->rotation.y, 0.6f, 1e-5f);
  EXPECT_NEAR(whole->rotation.z, -0.9f, 1e-5f);
  EXPECT_FLOAT_EQ(part->rotation.y, 0.0f);
  EXPECT_NEAR(part->parts->rotation.x, 0.3f, 1e-5f);
}

TEST_F(SetObjects, ASwayKeepsTheBaseOfItsFirstStepUntilItsRoutineIsReset) {
  SetObjUnit* o = Make(SET_OBJ_SWAY);
  o->rotation = Vec4{0.1f, 0.2f, 0.3f, 0};
  // x: phase 0, amplitude 0.5, frequency 0.25; y and z still.
  o->SetParam(4, 0.0f), o->SetParam(5, 0.5f), o->SetParam(6, 0.25f);
  ObjUpdateAll(&g_SetObjPool);
  EXPECT_EQ(o->routine[0], 1);
  EXPECT_FLOAT_EQ(o->Param(10), 0.1f);
  EXPECT_NEAR(o->rotation.x, 0.1f + 0.5f * std::sin(0.25f), 1e-5f);
  EXPECT_FLOAT_EQ(o->rotation.y, 0.2f);
  o->rotation.x = 3.0f;  // a script's turn is overwritten
  ObjUpdateAll(&g_SetObjPool);
  EXPECT_NEAR(o->rotation.x, 0.1f + 0.5f * std::sin(0.5f), 1e-5f);
  o->rotation.x = 1.0f;
  o->routine[0] = 0;
  ObjUpdateAll(&g_SetObjPool);
  EXPECT_FLOAT_EQ(o->Param(10), 1.0f);
  EXPECT_FLOAT_EQ(o->Param(3), 3.0f) << "the time counter runs on";
}

}  // namespace

}  // namespace object_set_set_obj_unit_test
