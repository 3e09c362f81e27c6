// The lookout: its set-up retried until its model binds, the turn toward the way to a far player and
// the stop once he is near (2000 and 1000 apart), at most pi/32 a frame.
#include "prog/player/ride/lookout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "player/companion_fixture.h"
#include "prog/world/maths/game_math.h"

namespace pltest {
namespace player_ride_lookout_test {
namespace {

constexpr float kPi = 3.14159265f;

class LookoutTest : public CompanionTest {
 protected:
  Pl03Lookout* Make(PackDef def) {
    MakePlayer();
    pack_ = CompanionPackage(def);
    // No module row names "rel/pl03.rel": the lookout is built on its package as its creator builds it.
    return dynamic_cast<Pl03Lookout*>(BuildOnPackage(Pl03LookoutCreate, 0x03, pack_));
  }
  std::vector<uint8_t> pack_;
};

TEST_F(LookoutTest, ASetUpWithoutItsModelIsTriedAgainEveryFrame) {
  Pl03Lookout* u = Make(PackDef{{}, {}, {}, 3});  // slots 3 and on absent
  ASSERT_NE(u, nullptr);
  for (int i = 0; i < 3; ++i) {
    u->Move();
    EXPECT_EQ(u->routine[0], EM_ROUTINE_INIT) << "frame " << i;
  }
  Pl03Lookout* v = Make(PackDef{{3}, {4}, {}, 8});
  ASSERT_NE(v, nullptr);
  v->Move();
  EXPECT_EQ(v->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_EQ(v->hp, 1000);
}

TEST_F(LookoutTest, ItTurnsTowardAFarPlayerAndStopsWhenHeIsNear) {
  Pl03Lookout* u = Make(PackDef{{3}, {4}, {}, 8});
  ASSERT_NE(u, nullptr);
  u->Move();  // set up as if the player were far: it faces
  EXPECT_EQ(u->routine[1], LOOKOUT_FACE);
  u->playerDist2 = 900.0f * 900.0f;
  u->Move();
  ASSERT_EQ(u->routine[1], LOOKOUT_IDLE);
  const struct {
    float distance;
    uint8_t sub;  // after the frame
  } steps[] = {{1500, LOOKOUT_IDLE}, {2100, LOOKOUT_FACE}, {1500, LOOKOUT_FACE}, {900, LOOKOUT_IDLE},
               {1500, LOOKOUT_IDLE}, {2001, LOOKOUT_FACE}};
  for (const auto& s : steps) {
    u->playerDist2 = s.distance * s.distance;
    u->Move();
    u->Move();  // the new sub-state's first frame
    EXPECT_EQ(u->routine[1], s.sub) << s.distance;
  }
  // Facing: toward its goal point by at most pi/32 a frame.
  const Vec4 behind{u->position.x, u->position.y, u->position.z - 5000.0f, 1.0f};
  ModelObject* player = g_PlayerUnit;
  ModelSetPosRotY(player, &behind, 0.0f);
  u->rotation.y = 0.0f;
  u->playerDist2 = 5000.0f * 5000.0f;
  float last = u->rotation.y;
  for (int i = 0; i < 10; ++i) {
    u->Move();
    EXPECT_LE(std::fabs(MathWrapAngle(u->rotation.y - last)), kPi / 32.0f + 1e-5f);
    last = u->rotation.y;
  }
  EXPECT_GT(std::fabs(u->rotation.y), kPi / 32.0f * 8.0f) << "it has turned toward the player behind it";
}

}  // namespace
}  // namespace player_ride_lookout_test
}  // namespace pltest
