// The attachment record: the room object hung on a character's part is attached to it, and the room
// frame's area shading hands the player's shading on to it; a put-down or released object is not.
#include "prog/enemy/lib/em_attach.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "enemy/enemy_fixtures.h"
#include "prog/runtime/draw/area_shading.h"
#include "prog/runtime/draw/room_block.h"
#include "runtime/draw_fixtures.h"
#include "world/model_object_pool.h"

namespace enemy_lib_em_attach_test {

namespace {

class AttachTest : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    objects_.Init(4);
    g_RoomObjectPool = &objects_;
    player_ = enemy_test::Plain(0);
    g_PlayerUnit = player_;
    player_->shading.flags = SHADING_TAKES_PART;
    // The player's body: its root, and the hand on it.
    root_.parent = player_;
    hand_.parent = &root_;
    player_->parts = &root_;
  }
  void TearDown() override {
    // The parts are the test's, not the pools'. A released object's storage holds a root object.
    for (ModelObject* o : made_)
      if (UnitIsLive(o)) o->parts = nullptr;
    // A released object destroyed its part in place (leaving a root object), so each part is ended
    // by the destructor of what its storage holds now.
    for (BaseObject* part : parts_) std::launder(part)->~BaseObject();
    player_->parts = nullptr;
    SarAreaClear();
    g_RoomObjectPool = nullptr;
    EnemyTest::TearDown();
  }
  // A room object whose root part hangs on a frame.
  ModelObject* Object(FrameObject* on) {
    auto* o = static_cast<ModelObject*>(objects_.Create(0));
    auto* part = new (partStore_[parts_.size()].bytes) ModelPart();
    part->parent = on;
    parts_.push_back(part);
    o->parts = part;
    made_.push_back(o);
    return o;
  }

  worldtest::ModelObjectPool objects_;
  EnemyBase* player_ = nullptr;
  ModelPart root_, hand_;
  struct PartStore {
    alignas(ModelPart) unsigned char bytes[sizeof(ModelPart)];
  };
  PartStore partStore_[4];  // the objects' parts, in place
  std::vector<BaseObject*> parts_;
  std::vector<ModelObject*> made_;
};

TEST_F(AttachTest, TheObjectInTheHandTakesThePlayersShading) {
  ModelObject* down = Object(nullptr);  // put down: its root on itself
  down->parts->parent = down;
  ModelObject* elsewhere = Object(&root_);
  g_RoomObjectPool->Release(elsewhere);  // released: no longer attached
  ModelObject* weapon = Object(&hand_);
  EXPECT_EQ(EmAttachedUnit(player_), weapon);
  EXPECT_EQ(EmAttachedUnit(weapon), nullptr);

  drawtest::BoxAreas boxes;
  std::vector<uint8_t> block(SAR_HEADER_SIZE + SAR_ENTRY_SIZE, 0);
  DwrStoreLE32(block.data(), 1);
  uint8_t* e = block.data() + SAR_HEADER_SIZE;
  e[2] = 4;    // the player's index
  e[56] = 50;  // to half
  drawtest::BoxShape(e + 4, -100, 100, 0, 1000, -100, 100);
  ASSERT_EQ(SarAreaSet(block.data(), static_cast<uint32_t>(block.size())), ROOM_BLOCK_TAKEN);
  SarAreaUpdate();
  EXPECT_EQ(player_->shading.index, 4);
  EXPECT_EQ(weapon->shading.index, 4);
  EXPECT_FLOAT_EQ(weapon->shading.factor, player_->shading.factor);
  EXPECT_TRUE(weapon->shading.flags & SHADING_ACTIVE);
  EXPECT_EQ(down->shading.index, 0);
  EXPECT_FLOAT_EQ(down->shading.factor, 1.0f);
}

}  // namespace

}  // namespace enemy_lib_em_attach_test
