// The mounted gun's operators, the cabin stomp, the ride and the turret gunner, against a gun, a cabin
// and a turret of the stand-in.
#include "enemy/common/move/move_fixtures.h"

#include <algorithm>

#include "prog/enemy/common/move/em_move_gunner.h"
#include "prog/enemy/common/move/em_move_staged.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/victims.h"

namespace enemy_common_move_staged_test {

namespace {

using move_test::MoveTest;
using move_test::TestGun;

class StagedTest : public MoveTest {
 protected:
  // An operator of the start kind on the gun at the place, walked in and mounted (step 3 reached).
  EmCommon* Operator(uint8_t startKind, const Vec4& gunAt) {
    gun_.at = gunAt;
    moves.gun = &gun_;
    EmCommon* u = Placed(startKind, 0, {gunAt.x, gunAt.y - 1000.0f, gunAt.z + 2000.0f, 1});
    return u;
  }
  float MaxAbs(const std::vector<float>& v) {
    float m = 0.0f;
    for (float x : v) m = std::max(m, std::fabs(x));
    return m;
  }
  TestGun gun_;
};

// Below rank 4 the vertical aim input stays within 25 and the gun turns at pi/4096 a frame; from rank 4
// the limits double.
TEST_F(StagedTest, TheGunnersAimLimitsByRank) {
  for (uint8_t rank : {3, 4}) {
    SCOPED_TRACE(int(rank));
    SetRank(rank);
    gun_ = TestGun{};
    PlayerAt({8000, 3000, 9000, 1});
    EmCommon* u = Operator(39, {0, 0, 0, 1});
    ASSERT_EQ(u->routine[1], 82);
    EXPECT_EQ(moves.gunKinds.back(), 0);
    u->routine[2] = 2;
    Frames(60);
    ASSERT_FALSE(gun_.vertical.empty());
    EXPECT_FLOAT_EQ(MaxAbs(gun_.vertical), rank < 4 ? 25.0f : 50.0f);
    EXPECT_NEAR(MaxAbs(gun_.turns), rank < 4 ? 0.0007669904f : 0.001533981f, 1e-7f);
    u->Vanish();
  }
}

// A player 45 degrees off the operator's facing draws no burst from 82 (30 degrees) but does from 84
// (64 degrees, in its sector beyond X -53000).
TEST_F(StagedTest, FortyFiveDegreesOffFiresOnlyFromThePost) {
  for (uint8_t kind : {39, 41}) {
    SCOPED_TRACE(int(kind));
    gun_ = TestGun{};
    const Vec4 gunAt{-60000, 0, 0, 1};
    // The player 45 degrees off the operator's facing, level with the barrel's aim (local y -2000).
    PlayerAt({gunAt.x + 6000, -2000, 2000 + 6000, 1});
    EmCommon* u = Operator(kind, gunAt);
    u->routine[2] = kind == 39 ? 2 : 0;
    Frames(300);
    EXPECT_EQ(gun_.sweeps.empty(), kind == 39);
    u->Vanish();
  }
}

// Sub-state 83 holds its fire while the player's X is above -32000: silent at -31000, firing at -33000.
TEST_F(StagedTest, TheBlindSideGunnerFiresOnlyBeyondItsLine) {
  for (float x : {-31000.0f, -33000.0f}) {
    SCOPED_TRACE(x);
    gun_ = TestGun{};
    const Vec4 gunAt{x, 0, 0, 1};
    PlayerAt({x, -2000, 12000, 1});
    EmCommon* u = Operator(40, gunAt);
    ASSERT_EQ(u->routine[1], 83);
    u->routine[2] = 2;
    Frames(300);
    EXPECT_EQ(gun_.sweeps.empty(), x > -32000.0f);
    u->Vanish();
  }
}

// Without a gun the operator runs its timers and motions only; killed, it falls to one side into damage
// sub-state 7.
TEST_F(StagedTest, AGunnerWithoutAGunRunsItsTimersAndFallsWhenKilled) {
  PlayerAt({0, 0, 9000, 1});
  moves.gun = nullptr;
  EmCommon* u = Placed(39);
  const Vec4 at = u->position;
  Frames(200);
  EXPECT_EQ(u->routine[1], 82);
  EXPECT_EQ(u->position.x, at.x);
  u->hp = 0;
  EmMoveGunner(u);
  EXPECT_EQ(Bytes4(u), "2 7 0 1");
  EXPECT_NEAR(std::fabs(u->fallYaw - u->rotation.y), 1.5707964f, 1e-4f);
}

// The cabin cues the stomp only in a frame at exactly 682.0 (start kind 44); then four stamps shake it,
// the fifth makes it fall and leaves the enemy untouchable.
TEST_F(StagedTest, TheCabinStompStartsAtItsCueFrameAndStampsFiveTimes) {
  PlayerAt({0, 0, 9000, 1});
  g_SystemWork->game.partnerHp = 600;
  EmCommon* cabin = Placed(0, 0, {0, 5000, 0, 1});
  moves.cabin = cabin;
  EmCommon* u = Placed(44);
  ASSERT_EQ(u->routine[1], 86);
  u->SetScriptMotions(PackMotion(0xc00), PackMotion(0xc0c), PackMotion(0xc08), nullptr);
  for (float f : {681.5f, 682.5f, 681.9f}) {
    moves.cabinFrame = f;
    Frames(1);
    EXPECT_EQ(u->routine[2], 1) << f;
  }
  moves.cabinFrame = 682.0f;
  Frames(1);
  EXPECT_EQ(u->routine[2], 2);
  Frames(300);
  EXPECT_EQ(u->routine[2], 7);
  EXPECT_EQ(std::count(moves.calls.begin(), moves.calls.end(), "shake"), 4);
  EXPECT_EQ(std::count(moves.calls.begin(), moves.calls.end(), "fall"), 1);
  EXPECT_EQ(u->hitRecord.timer, 0x80);
  EXPECT_EQ(std::count(moves.calls.begin(), moves.calls.end(), "player rides"), 2) << "the jolt and the fall";
  EXPECT_EQ(static_cast<EnemyBase*>(g_PlayerUnit)->ownRoutine, &VictimRoutineScripted)
      << "the scripted pair's routine rides it out";
}

// The rider sits at local x -604.1 of its link's joint 0 with stateWord 0, at 465.71 otherwise; when
// killed it plays its fall and records the kill at its end.
TEST_F(StagedTest, TheRiderSitsOnItsSideAndFallsWhenKilled) {
  PlayerAt({0, 0, 90000, 1});
  for (int32_t side : {0, 1}) {
    SCOPED_TRACE(side);
    EmCommon* link = Placed(0, 0, {1000, 0, 2000, 1});
    Frames(1);
    EmCommon* u = Placed(52);
    ASSERT_EQ(u->routine[1], 92);
    u->SetScriptRide(PackMotion(0xc00), PackMotion(0xc04), link, side);
    Frames(3);
    EXPECT_EQ(u->routine[2], 3);
    const ModelPart* joint = ModelGetJoint(link, 0);
    Mtx44 inverse;
    MtxInverseAffine(joint ? &joint->world : &link->world, &inverse);  // the link is scaled
    Vec4 local;
    MtxApplyPoint(&inverse, &u->position, &local);
    EXPECT_NEAR(local.x, side == 0 ? -604.1f : 465.71f, 0.5f);
    u->hp = 0;
    Frames(25);
    EXPECT_EQ(u->routine[2], 6);
    EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
    u->Vanish();
    link->Vanish();
  }
}

// The turret gunner starts the turret's fire on the trigger, reloads it when spent, flinches for 90
// frames of the ride-hit timer, and goes down with it when it is wrecked.
TEST_F(StagedTest, TheTurretGunnerFiresReloadsFlinchesAndGoesDownWithIt) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* turret = Placed(0, 0, {0, 0, 3000, 1});
  EmCommon* u = Placed(0);
  u->RideObject(turret, PackMotion(0xc00), PackMotion(0xc0c), PackMotion(0xc0c), PackMotion(0xc0c));
  Frames(5);
  EXPECT_EQ(Bytes4(u), "1 95 0 0") << "waits for the trigger";
  u->placeFlags |= 0x1;
  Frames(1);
  EXPECT_EQ(u->routine[2], 1);
  EXPECT_EQ(moves.calls.back(), "turret fires");
  moves.spent = true;
  Frames(2);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_EQ(moves.calls.back(), "reload");
  moves.spent = false;
  Frames(20);
  u->routine[2] = 4;
  Frames(1);
  EXPECT_EQ(u->rideHitTimer, 90);
  EXPECT_EQ(u->routine[2], 5);
  moves.wrecked = true;
  Frames(2);
  EXPECT_EQ(u->hp, 0);
  Frames(20);
  EXPECT_EQ(u->routine[2], 8);
  EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
}

// The jolt hands the player his ride only while the partner's hit points are above 0 too.
TEST_F(StagedTest, TheJoltRideWaitsForThePartnersHitPoints) {
  for (int16_t partnerHp : {600, 0}) {
    SCOPED_TRACE(partnerHp);
    moves.calls.clear();
    PlayerAt({0, 0, 9000, 1});
    g_SystemWork->game.partnerHp = partnerHp;
    EmCommon* cabin = Placed(0, 0, {0, 5000, 0, 1});
    moves.cabin = cabin;
    moves.cabinFrame = 1286.0f;
    EmCommon* u = Placed(49);
    ASSERT_EQ(u->routine[1], 86);
    u->SetScriptMotions(PackMotion(0xc00), PackMotion(0xc0c), PackMotion(0xc08), nullptr);
    for (int i = 0; i < 40 && u->routine[2] < 5; ++i) Frames(1);
    ASSERT_EQ(u->routine[2], 5);
    EXPECT_EQ(std::count(moves.calls.begin(), moves.calls.end(), "jolt"), 1);
    EXPECT_EQ(std::count(moves.calls.begin(), moves.calls.end(), "player rides"), partnerHp > 0 ? 1 : 0);
    u->Vanish();
    cabin->Vanish();
  }
}

}  // namespace

}  // namespace enemy_common_move_staged_test
