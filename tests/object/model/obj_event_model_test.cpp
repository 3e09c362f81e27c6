// Event models and pickup models: the draw masks by variant and scenario, the chain presets of their
// variants, the companion of variant 11 (nothing without its two event files), following a part (a
// unit that goes is dropped), the event word; and the pickup's drawing model by item, and the
// breakable prop an item hides in.
#include "prog/object/model/obj_event_model.h"

#include <gtest/gtest.h>

#include "fuzz/model_fuzz.h"
#include "object/object_room.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/model/obj_pickup_model.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

namespace object_model_obj_event_model_test {

namespace {

constexpr uint32_t kChainFlags = 0xE00000;  // what the chain sets' steps clear

class EventModels : public objtest::ObjectRoom {
 protected:
  void TearDown() override {
    ModelPmdReleaseAll();
    ObjectRoom::TearDown();
  }
  ObjEventModel* Make(int variant, const Vec4* at = nullptr) {
    const Data d = Model(3);
    return static_cast<ObjEventModel*>(
        ObjCreateEventModel(d.model, d.modelLength, d.textures, d.textureLength, at, nullptr, variant));
  }
};

TEST_F(EventModels, TheDrawMaskFollowsTheVariantAndTheScenario) {
  const struct {
    int variant;
    uint8_t scenario, mask;
  } rows[] = {{0, 0, 4},  {14, 0, 4},  {1, 0, 1},  {1, 1, 64},  {2, 1, 1},   {2, 0, 64}, {3, 2, 1}, {23, 0, 64},
              {4, 0, 64}, {7, 0, 2},   {18, 0, 2}, {24, 0, 2},  {15, 0, 16}, {16, 0, 1}, {17, 0, 8}, {21, 0, 32},
              {99, 0, 4}};
  for (const auto& r : rows) {
    g_SystemWork->game.scenarioByte = r.scenario;
    EXPECT_EQ(ObjEventModelDrawMask(r.variant), r.mask) << r.variant << " " << int(r.scenario);
  }
  g_SystemWork->game.scenarioByte = 0;
  ObjEventModel* m = Make(17);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->volume.flags, 8);
  EXPECT_EQ(m, g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)) << "from the end";
}

TEST_F(EventModels, Variant11WithoutItsFilesMakesNothingAndChainVariantsSetUpTwoChains) {
  EXPECT_EQ(Make(11), nullptr);
  EXPECT_FALSE(UnitIsLive(g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)));
  ObjEventModel* m = Make(8);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->chainCount, OBJ_EVENT_CHAINS);
  EXPECT_EQ(Make(0)->chainCount, 0);
}

// Variants 1, 2 and 4 swing the player's, the partner's and the room objects' chain sets: their step
// clears the three model flags every frame; a variant without chains leaves them.
TEST_F(EventModels, ThePlayersAndPartnersModelsSwingThePlayersChainSets) {
  for (int variant : {1, 2, 4, 0}) {
    ObjEventModel* m = Make(variant);
    ASSERT_NE(m, nullptr) << variant;
    m->flags |= kChainFlags;
    m->Move();
    EXPECT_EQ(m->flags & kChainFlags, variant ? 0u : kChainFlags) << variant;
    ObjRelease(&g_ObjPool, m);
  }
}

TEST_F(EventModels, AFollowedUnitIsFollowedUntilItGoes) {
  EnemyBase* unit = Character(0x10, {1000, 0, 0, 1}, 4);
  ObjEventModel* m = Make(0);
  ObjEventModelFollow(m, unit, 2);
  Frames(1);
  const ModelPart* part = ModelGetJoint(unit, 2);
  EXPECT_NEAR(m->world.at(3, 0), part->world.at(3, 0), 1e-3f);
  EXPECT_NEAR(m->world.at(3, 1), part->world.at(3, 1), 1e-3f);
  ModelObject* out = nullptr;
  EXPECT_EQ(ObjEventModelGetFollowed(m, &out), 1);
  EXPECT_EQ(out, unit);
  g_EnemyPool.ReleaseNow(unit);
  Frames(1);
  EXPECT_TRUE(Live(m)) << "the model stays where the event put it";
  EXPECT_EQ(ObjEventModelGetFollowed(m, &out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST_F(EventModels, TheEventWordBelongsToLiveEventModelsOnly) {
  ObjEventModel* m = Make(0);
  ObjEventModelSetWord(m, 0x1234);
  EXPECT_EQ(ObjEventModelGetWord(m), 0x1234u);
  ModelObject* other = static_cast<ModelObject*>(g_ObjPool.Create(0));
  ObjEventModelSetWord(other, 7);
  EXPECT_EQ(ObjEventModelGetWord(other), 0u);
  ObjRelease(&g_ObjPool, m);
  EXPECT_EQ(ObjEventModelGetWord(m), 0u);
  ObjEventModelEnd(nullptr);
}

TEST_F(EventModels, APickupDrawsItsIdModelWhenThereIsOneElseItsItemModel) {
  const std::vector<uint8_t> pmd = PmdBytes(DwrModel());
  Put("XFile/Obj/id/idm006.pmd", pmd);  // item 6 never looks for it
  Put("XFile/Obj/id/idm007.pmd", pmd);
  Put("XFile/Obj/item/itm06.pmd", pmd);
  Put("XFile/Obj/item/itm08.pmd", pmd);
  const Data d = Model(1);
  const Vec4 at{1, 2, 3, 1};
  ModelObject* seven = ObjCreatePickupModel(7, d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
  ModelObject* six = ObjCreatePickupModel(6, d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
  ModelObject* eight = ObjCreatePickupModel(8, d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
  for (ModelObject* p : {seven, six, eight}) {
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->drawModel, nullptr);
    EXPECT_TRUE(p->flags & UNIT_PAUSE_RUNNER);
    EXPECT_EQ(p->volume.flags, OBJ_VOLUME_PICKUP);
  }
  EXPECT_EQ(ModelPmdCacheCount(), 3u) << "idm007, itm06 and itm08";
}

// An item whose drawing model is missing is still made, and the line names the file it lacks.
TEST_F(EventModels, APickupModelWithoutItsDrawingModelSaysWhichFileItLacks) {
  const Data d = Model(1);
  const Vec4 at{1, 2, 3, 1};
  testing::internal::CaptureStderr();
  ModelObject* p = ObjCreatePickupModel(0x2A, d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->drawModel, nullptr);
  EXPECT_EQ(said, "XFile\\Obj\\item\\itm2a.pmd: the drawing model of item 42 could not be loaded; the item is not drawn\n");
}

TEST_F(EventModels, AnItemInAPropMakesTheBreakablePropWithTheItemsModel) {
  Put("XFile/Obj/item/itm33.pmd", PmdBytes(DwrModel()));
  const Data d = Model(1);
  const Vec4 at{100, 0, -50, 1};
  ModelObject* prop = ObjCreateItemProp(0x133, d.model, d.modelLength, d.textures, d.textureLength, &at, nullptr);
  ASSERT_NE(prop, nullptr);
  EXPECT_TRUE(g_EnemyPool.Holds(prop)) << "an object enemy of the character pool";
  EXPECT_EQ(prop->id, OBJEM_BREAK_PROP);
  EXPECT_TRUE(prop->flags & OBJ_FLAG_DRAWN);
  EXPECT_FLOAT_EQ(prop->position.z, -50.0f);
  EXPECT_NE(prop->drawModel, nullptr) << "itm33, the id's low byte";
  EXPECT_EQ(ObjCreateItemProp(0x33, nullptr, 0, d.textures, d.textureLength, &at, nullptr), nullptr);
}

}  // namespace

}  // namespace object_model_obj_event_model_test
