// Set objects: the table and its special indexes, multi-part objects, the scenery-room table, and the
// liveness of what SetObjGet answers.
#include "prog/scenario/setobj/set_object.h"

#include <gtest/gtest.h>

#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/draw/room_block.h"
#include "scenario/scene_fixture.h"
#include "world/world_fixtures.h"

namespace scenario_setobj_set_object_test {

namespace {

using scene_test::SetRecord;

class SetObjectTest : public scene_test::SceneTest {
 protected:
  // All records share one model and one texture pack, so a record can only name model 0. The
  // ASSERT leaves just this helper: the calling test runs on after a failed set-up.
  void Load(const std::vector<SetRecord>& records) {
    smd_ = scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
    parts_ = SetObjLoad(smd_.data(), static_cast<uint32_t>(smd_.size()), nullptr, 0, nullptr, 0);
    ASSERT_EQ(SetObjSetupAll(-1), 0);
  }
  static int Live() {
    int n = 0;
    for (BaseObject* u = SetObjPoolGet()->LiveHead(); u; u = u->next) n += UnitIsLive(u) ? 1 : 0;
    return n;
  }
  // A member rather than a local, since the last test patches these bytes and loads them again.
  scenario_test::Bytes smd_;
  uint32_t parts_ = 0;
};

TEST_F(SetObjectTest, TableIndexesTheFirstOfEachAndHidesTwoFiftyFour) {
  SetRecord a, b, hidden, none;
  a.index = 3, a.x = 10.0f, b.index = 3, b.x = 20.0f, hidden.index = 254, none.index = 255;
  Load({a, b, hidden, none});
  EXPECT_EQ(parts_, 4u);
  EXPECT_EQ(Live(), 3);
  ASSERT_NE(SetObjGet(3), nullptr);
  EXPECT_FLOAT_EQ(SetObjGet(3)->position.x, 10.0f);
  // Neither 254 nor 255 takes one of the 250 slots. Slot 0 is therefore empty too, and the
  // comparison for index 300 below is between two nulls.
  for (int i = 0; i < 250; ++i) EXPECT_EQ(SetObjGetInRange(i) != nullptr, i == 3) << i;
  // An index outside 0 to 249 reads slot 0.
  EXPECT_EQ(SetObjGet(300), SetObjGet(0));
}

TEST_F(SetObjectTest, HidingAMultiPartObjectHidesEveryPart) {
  SetRecord first, middle, last;
  first.index = 254, middle.index = 254, middle.options = SET_OBJ_LINKED_PART;
  // Only the last record carries the object's own index. Each linked part leads back to the record
  // before it, so the walk from 7 goes last, middle, first and ends at the record without the
  // option.
  last.index = 7, last.options = SET_OBJ_LINKED_PART;
  Load({first, middle, last});
  std::vector<ModelObject*> parts;
  for (ModelObject* o = SetObjGet(7); o; o = SetObjGetPrevPart(o)) parts.push_back(o);
  ASSERT_EQ(parts.size(), 3u);
  SetObjShow(7, 0);
  // Hiding clears a flag and keeps the units, so the collected pointers stay good for showing them
  // again.
  for (ModelObject* o : parts) EXPECT_EQ(o->flags & UNIT_DATA_BOUND, 0u);
  SetObjShow(7, 1);
  for (ModelObject* o : parts) EXPECT_NE(o->flags & UNIT_DATA_BOUND, 0u);
}

TEST_F(SetObjectTest, AnObjectGoneFromItsSlotIsNoLongerAnswered) {
  SetRecord r;
  r.index = 2;
  Load({r});
  ModelObject* o = SetObjGet(2);
  ASSERT_NE(o, nullptr);
  SetObjPoolGet()->Release(o);
  EXPECT_EQ(SetObjGet(2), nullptr);
  SetObjPoolGet()->Sweep();  // the pool frees a released slot at its second sweep
  SetObjPoolGet()->Sweep();
  ModelObject* later = SetObjPoolCreate();
  ASSERT_EQ(later, o);  // the same slot, another unit
  // The table still holds the old address, as the raw read below shows, so a matching pointer is
  // not enough to answer the new unit.
  EXPECT_EQ(SetObjGet(2), nullptr);
  EXPECT_EQ(SetObjGetRaw(2), o);
}

TEST_F(SetObjectTest, RoomsThatReuseAnotherRoomsScenery) {
  EXPECT_EQ(SetObjSceneryRoom(0x50C), 0x206);
  EXPECT_EQ(SetObjSceneryRoom(0x405), 0x300);
  EXPECT_EQ(SetObjSceneryRoom(0x51A), 0x325);
  // A room that borrows no scenery answers itself.
  EXPECT_EQ(SetObjSceneryRoom(0x105), 0x105);
}

TEST_F(SetObjectTest, RecordsPastTheTablesAreRefusedAndTheOthersStay) {
  SetRecord slot251, model1, ok;
  // 251 is past the 250 slots without being a special index, and model 1 is past the block's
  // single model.
  slot251.index = 251, model1.index = 4, model1.model = 1, ok.index = 5;
  Load({slot251, model1, ok});
  EXPECT_EQ(Live(), 1);
  EXPECT_NE(SetObjGet(5), nullptr);
  EXPECT_EQ(SetObjGet(4), nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("SMD block: record 1: model index 1"), std::string::npos);
  // A count past the block refuses the whole block.
  scene_test::PutLE16(smd_, 2, 400);
  EXPECT_EQ(SetObjLoad(smd_.data(), static_cast<uint32_t>(smd_.size()), nullptr, 0, nullptr, 0), 0u);
  // The refused load also drops the object that the earlier load had placed.
  EXPECT_EQ(SetObjGet(5), nullptr);
}

}  // namespace

}  // namespace scenario_setobj_set_object_test
