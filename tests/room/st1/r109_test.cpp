// Room 0x109 on recording fakes: the set-up's two turned set objects, six collision objects at their
// three places (an absent mesh block makes none of its trio), the breakable props of EtcModel 0 to 2
// put broken and the swap of visible set objects.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/objem/em57/em57.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r109_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x109;

class R109 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<uint8_t> objects{33, 34, 44};
    for (uint8_t n = 1; n <= 9; ++n) objects.push_back(n);
    for (uint8_t n = 38; n <= 43; ++n) objects.push_back(n);
    SetObjectsAt(objects);
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9}) SetObjShow(n, 0);  // the swap shows these
    for (int n = 0; n < 4; ++n) props_.push_back(Em57At(n));
  }
  void TearDown() override {
    for (int n = 0; n < 4; ++n) *RoomGetEtcWord(n, kRoom) = 0;
    St2Test::TearDown();
  }
  // The places of the main collision system's live objects, in creation order.
  static std::vector<Vec4> Collision() {
    std::vector<Vec4> at;
    for (BaseObject* o = HitSysSat.LiveHead(); o; o = o->next) {
      const auto* h = static_cast<HitObject*>(o);
      at.push_back({h->world.at(3, 0), h->world.at(3, 1), h->world.at(3, 2), 1.0f});
    }
    return at;
  }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  std::vector<EnemyBase*> props_;
};

TEST_F(R109, TheSetUpTurnsBreaksCollidesAndSwapsTheScenery) {
  Start(kRoom, 0, room_test::R109File(), R109Init);
  EXPECT_EQ(Calls("RoomFault"), 0);
  const Vec4 a = SetObjGet(33)->rotation, b = SetObjGet(34)->rotation;
  EXPECT_FLOAT_EQ(a.x, -0.21598f);
  EXPECT_FLOAT_EQ(a.y, -1.4628f);
  EXPECT_FLOAT_EQ(a.z, -2.12058f);
  EXPECT_FLOAT_EQ(b.x, -1.25922f);
  EXPECT_FLOAT_EQ(b.y, 1.5708f);
  EXPECT_FLOAT_EQ(b.z, 1.25922f);

  // Each trio of each block at the three places.
  const std::vector<Vec4> at = Collision();
  ASSERT_EQ(at.size(), 6u);
  const float xs[3] = {112971.0f, 117073.0f, 121549.0f}, zs[3] = {16941.0f, 17411.0f, 15823.0f};
  int found[3] = {};
  for (const Vec4& p : at)
    for (int k = 0; k < 3; ++k)
      if (std::fabs(p.x - xs[k]) < 1.0f && std::fabs(p.y - 2262.0f) < 1.0f && std::fabs(p.z - zs[k]) < 1.0f) ++found[k];
  EXPECT_EQ(found[0], 2);
  EXPECT_EQ(found[1], 2);
  EXPECT_EQ(found[2], 2);

  for (int n = 0; n < 3; ++n) EXPECT_EQ(props_[n]->routine[1], EM57_BROKEN) << n;
  EXPECT_NE(props_[3]->routine[1], EM57_BROKEN) << "EtcModel 3 is not the room's";

  for (int n = 1; n <= 9; ++n) EXPECT_TRUE(Shown(n)) << n;
  for (int n = 38; n <= 44; ++n) EXPECT_FALSE(Shown(n)) << n;
}

TEST_F(R109, AnAbsentMeshBlockSkipsItsTrioAndTheRestStands) {
  Start(kRoom, 0, room_test::R109File({28}), R109Init);
  EXPECT_TRUE(Traced("RoomFault collision block 28"));
  EXPECT_EQ(Collision().size(), 3u);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(props_[n]->routine[1], EM57_BROKEN) << n;
  EXPECT_FALSE(Shown(44));
}

}  // namespace

}  // namespace room_st1_r109_test
