// The ridden vehicle's journey and deck, the player's turret, the three-section ride cars with the
// player's jump-off and crash, and the motion prop.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "object/kinds/kind_fixtures.h"
#include "enemy/ports_bind.h"
#include "prog/object/rides/obj_motion_prop.h"
#include "prog/object/rides/obj_ride_cars.h"
#include "prog/object/rides/obj_turret.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/script/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace object_kinds_rides_test {

namespace {

using kindtest::Bytes;
using kindtest::Count;
using kindtest::Floor;
using kindtest::SlideMotion;
using kindtest::StillMotion;

// These tests drive objects that run through long sequences of states, so they mostly start a
// ride, run frames until a state or a flag is reached, and then look at what the object did to the
// player, to other units and to the shot lists. Motions are short generated ones whose lengths fix
// when a state can end, which is where most of the frame counts come from. Shots reach the tests
// by two ways: the vehicle and the ride cars are counted from the list in services_, the turret
// from the call log. The player's own routine in the ride-car tests is called by hand, in step
// with the frames.
class Rides : public kindtest::KindTest {
 protected:
  // Frames until the test holds (at most limit); the frames run.
  static int Until(const std::function<bool()>& holds, int limit = 2000) {
    // The condition is tested before the first frame, so a state already reached costs no frame. A
    // return equal to the limit can mean that it was not met, which the caller has to check for
    // itself.
    int n = 0;
    while (!holds() && n < limit) Frames(1), ++n;
    return n;
  }
  size_t Shots(int kind) const {
    size_t n = 0;
    for (const auto& s : services_.shots) n += s.kind == kind;
    return n;
  }
};

// ---- The ridden vehicle --------------------------------------------------------------------------------

class Vehicle : public Rides {
 protected:
  ObjVehicle* Make(int route, const Bytes& motion) {
    ObjVehicle* v = ObjCreateVehicle(Chain(5), nullptr, nullptr, route);
    if (!v) return nullptr;
    // Each motion slot gets its own kept copy of the same data, so whichever state the journey is
    // in, it plays a motion of the same length and movement.
    ObjBlock motions[VEHICLE_MOTIONS];
    for (ObjBlock& m : motions) m = Keep(motion);
    ObjVehicleSetMotions(v, motions);
    return v;
  }
};

TEST_F(Vehicle, RouteTwoBoardsIntoTheHoldAndNothingIsRammedAtTheStop) {
  ObjVehicle* v = Make(2, SlideMotion(10, 4, 100.0f));  // part 4 moves 100 a frame
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->id, 62);
  Frames(3);
  EXPECT_EQ(v->routine[0], 0) << "idle until boarded";
  ObjVehicleBoard(v, 0);
  EXPECT_EQ(v->routine[0], 5);
  EXPECT_TRUE(v->boarded);
  EXPECT_TRUE(StatFlagTest(26));
  // The boarded player is put 1000 above the origin of joint 2, the deck's joint, and only his
  // height is compared.
  const Vec4 deck = ObjJointPoint(v, 2, Vec4{0, 1000, 0, 1});
  EXPECT_FLOAT_EQ(player_->position.y, deck.y);
  // Thirty frames are three lengths of the ten-frame motion, so it is the flag that holds state 5
  // and not a motion still playing.
  Frames(30);
  EXPECT_EQ(v->routine[0], 5) << "held until global flag 4";
  FlagArraySet(4);
  Frames(1);
  EXPECT_EQ(v->routine[0], 6);
  Frames(15);
  EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_AT_STOP));
  EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_STOP_DONE));
  EXPECT_EQ(Shots(18), 0u) << "states 5 and 6 ram nothing";
  // Flag 9 lets the vehicle leave its stop. The remainder test below needs the check for more than
  // 0 shots beside it, as 0 % 5 is also 0.
  FlagArraySet(9);
  Frames(5);
  EXPECT_EQ(v->routine[0], 7);
  EXPECT_FALSE(ObjVehicleTest(v, VEHICLE_AT_STOP));
  EXPECT_GT(Shots(18), 0u) << "moving on, it rams";
  EXPECT_EQ(Shots(18) % 5, 0u) << "five points a frame";
}

TEST_F(Vehicle, TheAlternativeEndCountsOnlyWhileTheLastMotionPlays) {
  // The same request is made in state 10 and in state 11, and only the later one may change how
  // the journey ends.
  for (int when : {10, 11}) {
    ObjVehicle* v = Make(4, StillMotion(3));
    ASSERT_NE(v, nullptr);
    ObjVehicleBoard(v, 1);
    EXPECT_EQ(v->routine[0], 9);
    Until([&] { return v->routine[0] == when; });
    Frames(1);  // the state has begun
    ObjVehicleTakeAlternativeEnd(v);
    Until([&] { return ObjVehicleTest(v, VEHICLE_ALT_END_DONE | VEHICLE_PLAIN_END); }, 200);
    // Ten more frames give the other end flag time to appear, so the checks below also show that
    // the two ends do not both get set.
    Frames(10);
    EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_LAST_LEG));
    if (when == 11) {
      EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_ALT_END_DONE));
      EXPECT_FALSE(ObjVehicleTest(v, VEHICLE_PLAIN_END)) << "0x80 never with the alternative end";
    } else {
      EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_PLAIN_END)) << "a request before state 11 is forgotten";
      EXPECT_FALSE(ObjVehicleTest(v, VEHICLE_ALT_END_DONE));
    }
    EXPECT_TRUE(ObjVehicleTest(v, VEHICLE_LOOPS_M8));
    ObjRelease(&g_ObjPool, v);
  }
}

TEST_F(Vehicle, TheDeckCarriesWhatStandsInItsBoxAndNothingElse) {
  ObjVehicle* v = Make(1, SlideMotion(20, 2, 100.0f));  // the deck moves 100 a frame along z
  // The two units differ only in x: 0 is over the deck and 3000 is beside it.
  ASSERT_NE(v, nullptr);
  EnemyBase* rider = enemy_test::Plain(0x10, Vec4{0, 100, 200, 1});
  EnemyBase* outside = enemy_test::Plain(0x10, Vec4{3000, 100, 200, 1});
  ObjVehicleBoard(v, 1);
  Frames(1);
  // The starting points are taken after the first frame, so only the steps from then on are
  // compared and not the moment the rider is picked up.
  const float riderZ = rider->position.z, deckZ = ObjJointPoint(v, 2, Vec4{0, 0, 0, 1}).z;
  Frames(5);
  EXPECT_TRUE(rider->flags & EM_FLAG_ON_PLATFORM);
  const float moved = ObjJointPoint(v, 2, Vec4{0, 0, 0, 1}).z - deckZ;
  EXPECT_GT(moved, 100.0f);
  EXPECT_NEAR(rider->position.z - riderZ, moved, 1.0f) << "carried by the deck's steps";
  EXPECT_FALSE(outside->flags & EM_FLAG_ON_PLATFORM);
  EXPECT_FLOAT_EQ(outside->position.z, 200.0f);
  // The deck takes a dropped item in its own frame.
  const Vec4 onDeck = ObjJointPoint(v, 2, Vec4{100, 500, 0, 1});
  Vec4 rest{};
  int slot = -1;
  EXPECT_EQ(EmPortsBind().ObjTakesDrop(62, &onDeck, &rest, &slot), v);
  // The slot handed back is the joint the item is to rest on, here 2, the same joint that carries
  // the rider.
  EXPECT_EQ(slot, 2);
  const Vec4 far{9000, 0, 0, 1};
  EXPECT_EQ(EmPortsBind().ObjTakesDrop(62, &far, &rest, &slot), nullptr);
}

TEST_F(Vehicle, ItsCollisionObjectsComeFromTheRoomFileOrAreNamedOnce) {
  ObjVehicle* v = Make(1, StillMotion(5));
  ASSERT_NE(v, nullptr);
  // No room file is loaded yet, so the vehicle is made without its pieces and the failure is found
  // in the last error text. Loading the file afterwards does not help this vehicle; only one made
  // later finds the table.
  EXPECT_EQ(v->meshes[0], nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("room data block 38"), std::string::npos);
  RoomFile({{38, kindtest::MeshTable({Floor(), Floor(), Floor(), Floor(), Floor(), Floor()})}});
  Frames(2);
  EXPECT_EQ(v->meshes[0], nullptr) << "an absent piece stays left out";
  ObjVehicle* w = Make(1, StillMotion(5));
  ASSERT_NE(w, nullptr);
  EXPECT_NE(w->meshes[0], nullptr);
  EXPECT_NE(w->meshes[1], nullptr);
  EXPECT_EQ(w->meshes[2], nullptr) << "C only once the journey runs";
  // Pieces 0 and 1 are there from the creation, while piece 2 needs the boarding and one frame of
  // the journey.
  ObjVehicleBoard(w, 1);
  Frames(1);
  EXPECT_NE(w->meshes[2], nullptr);
}

// Each room names the block of its collision-mesh table; with none named it is block 38.
TEST_F(Vehicle, ItsCollisionObjectsComeFromTheBlockTheRoomNames) {
  const Bytes table = kindtest::MeshTable({Floor(), Floor(), Floor(), Floor(), Floor(), Floor()});
  struct Case {
    int tableBlock;
    uint32_t named;
    bool made;
  };
  for (const Case& c : {Case{42, 42, true}, Case{38, VEHICLE_MESH_BLOCK, true}, Case{42, VEHICLE_MESH_BLOCK, false}}) {
    SCOPED_TRACE(testing::Message() << "table in " << c.tableBlock << ", named " << c.named);
    // The block that does not hold the table holds a motion instead of being absent. In the third
    // case the vehicle is pointed at that motion, and no collision object may come from it.
    const int other = c.tableBlock == 42 ? 38 : 42;
    RoomFile({{c.tableBlock, table}, {other, StillMotion(5)}});
    ObjVehicle* v = ObjCreateVehicle(Chain(5), nullptr, nullptr, 1, c.named);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->meshes[0] != nullptr, c.made);
    EXPECT_EQ(v->meshes[1] != nullptr, c.made);
  }
}

// ---- The turret ----------------------------------------------------------------------------------------

class Turret : public Rides {
 protected:
  void SetUp() override {
    Rides::SetUp();
    // The turret takes its motions from these room blocks, so the file has to be in place before a
    // turret is made. Blocks 50 and 54 last 4 frames, the others 20.
    RoomFile({{49, StillMotion(20)}, {50, StillMotion(4)}, {51, StillMotion(20)}, {52, StillMotion(20)},
              {53, StillMotion(20)}, {54, StillMotion(4)}});
  }
  static int ShotCount(int kind) {
    // Only the first number of a logged shot, its kind, is compared; its flags are ignored.
    int n = 0;
    for (const auto& p : kindtest::Pairs(OBJ_CALL_SHOT)) n += p.first == kind;
    return n;
  }
};

TEST_F(Turret, ABurstFiresEveryThirdFrameWhileHeldAndFiveFramesLonger) {
  ObjPlayerTurret* t = ObjCreateTurret(Chain(3), nullptr, nullptr, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->id, 67);
  Frames(2);
  Pad(true, true);
  Frames(1);
  EXPECT_EQ(t->routine[1], 2);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 16), 1);
  std::vector<int> frames;
  for (int f = 0; f < 30; ++f) {
    // Frame 0 here is the one after the press, with the button held but not freshly pressed. With
    // 12 held frames and 5 more the turret fires on frames 0 to 16, so a shot on frame 18 would be
    // one too many.
    Pad(false, f < 12);
    const int before = ShotCount(15);
    Frames(1);
    if (ShotCount(15) > before) frames.push_back(f);
  }
  // Firing on the 12 held frames and 5 more: shots on its frames 0, 3, ... 15.
  EXPECT_EQ(frames, (std::vector<int>{0, 3, 6, 9, 12, 15}));
  EXPECT_EQ(t->routine[1], 3);
  EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ROOM, 15), 6);
}

TEST_F(Turret, TheSingleShotFollowsEveryFreshPress) {
  ObjPlayerTurret* t = ObjCreateTurret(Chain(3), nullptr, nullptr, 1);
  ASSERT_NE(t, nullptr);
  Frames(1);
  EXPECT_EQ(g_ActionPrompts.count, 1);
  EXPECT_EQ(g_ActionPrompts.entries[0].caption, 65);
  EXPECT_EQ(g_ActionPrompts.entries[0].kind, 5);
  Pad(true, true);
  Frames(1);
  // The button stays down without a new press. Ten frames outlast a four-frame motion, so a turret
  // that took holding for pressing would have had time to fire again.
  Pad(false, true);
  Frames(10);
  EXPECT_EQ(ShotCount(13), 1) << "holding fires no more";
  EXPECT_EQ(t->routine[1], 1) << "the shot's motion ended: ready again";
  Pad(true, true);
  Frames(1);
  EXPECT_EQ(ShotCount(13), 2);
}

TEST_F(Turret, TheYawStopsAtItsLimitWithNoSpeedAndInvertedAimTurnsThePitchTheOtherWay) {
  ObjPlayerTurret* t = ObjCreateTurret(Chain(3), nullptr, nullptr, 0);
  ASSERT_NE(t, nullptr);
  // A stick pushed to the negative side turns the yaw in the positive direction, and 200 frames
  // are enough to reach the limit. The speed must be 0 there as well as the angle being held.
  g_PadWork.STICK_X = -127;
  Frames(200);
  EXPECT_FLOAT_EQ(t->yaw, kMathHalfPi);
  EXPECT_FLOAT_EQ(ObjTurretAim().yawSpeed, 0.0f);
  Frames(1);
  EXPECT_FLOAT_EQ(t->yaw, kMathHalfPi) << "pushed further, it stays";
  g_PadWork.STICK_X = 0;
  float pitch[2];
  for (int inverted : {0, 1}) {
    g_OptionWork->optionBits = inverted ? uint32_t{OPTION_INVERT} : 0u;
    // The speed is kept outside the turret and would carry over from the first run, so both it and
    // the pitch start from 0 for each setting.
    t->pitch = 0.0f;
    ObjTurretAim().pitchSpeed = 0.0f;
    g_PadWork.STICK_Y = -60;
    Frames(5);
    pitch[inverted] = t->pitch;
  }
  // The options are global, so the inversion is switched off again before the test ends.
  g_OptionWork->optionBits = 0;
  EXPECT_GT(pitch[0], 0.0f);
  EXPECT_FLOAT_EQ(pitch[1], -pitch[0]);
}

TEST_F(Turret, TheTargetsTakeHitsUntilTheyAreDisabledOrReleased) {
  ObjPlayerTurret* t = ObjCreateTurret(Chain(3), nullptr, nullptr, 0);
  ASSERT_NE(t, nullptr);
  EnemyBase* target = t->targets[2].Get();
  ASSERT_NE(target, nullptr);
  EXPECT_FLOAT_EQ(target->hitShape.radius, 1500.0f);
  // An argument of 1 switches the hit shapes off and 2 switches them on again, with the target
  // units alive throughout. The shut-down further below is what ends them.
  ObjTurretDisableTargets(t, 1);
  EXPECT_FALSE(target->hitShape.kind & HIT_SHAPE_ACTIVE);
  ObjTurretDisableTargets(t, 2);
  EXPECT_TRUE(target->hitShape.kind & HIT_SHAPE_ACTIVE);
  // The result is the address of the joint's own matrix and not a copy, so a caller who keeps it
  // sees later movements of the joint.
  EXPECT_EQ(ObjTurretMuzzleMatrix(t), &ModelGetJoint(t, 1)->world);
  t->routine[0] = TURRET_SHUT_DOWN;
  Frames(1);
  EXPECT_EQ(target->hp, 0);
  EXPECT_EQ(t->targets[2].Get(), nullptr);
  EXPECT_FALSE(ObjDrawn(t));
}

// ---- The ride cars ---------------------------------------------------------------------------------------

class RideCars : public Rides {
 protected:
  ObjRideCars* Make(float legStep) {
    ObjRideCars* c = ObjRideCarsCreate(Chain(9), nullptr, nullptr);
    if (!c) return nullptr;
    ObjBlock motions[RIDE_MOTIONS];
    // The first leg lasts 6 frames and moves part 0 by legStep a frame, the second stands still
    // for 2900, and the endings last 8 frames each.
    motions[RIDE_LEG1] = Keep(SlideMotion(6, 0, legStep));
    motions[RIDE_LEG2] = Keep(StillMotion(2900));
    for (int i = RIDE_END_JUMP; i < RIDE_MOTIONS; ++i) motions[i] = Keep(StillMotion(8));
    ObjRideCarsSetMotions(c, motions);
    return c;
  }
  // The ride to its prompt (true when the prompt showed).
  bool ToThePrompt(ObjRideCars* c) {
    ObjRideCarsStart(c);
    Until([&] { return ObjRideCarsFirstLegDone(c); }, 100);
    ObjRideCarsContinue(c);
    // The bound lies above the 2900 frames of the second leg. The prompts are cleared before each
    // frame, so one that is found was raised by the frame just run.
    for (int f = 0; f < 3000; ++f) {
      ActionPromptReset(g_ActionPrompts);
      Frames(1);
      for (int i = 0; i < g_ActionPrompts.count; ++i)
        if (g_ActionPrompts.entries[i].callback == ObjRideCarsPrompt) return true;
    }
    return false;
  }
  // The player's handed routine for frames, pressing the mash button on every other frame `presses`
  // times.
  void RunPlayer(int frames, int presses) {
    for (int f = 0; f < frames && player_->ownRoutine; ++f) {
      // A press counts only in the player's step 3 and comes on even frames, with the button up in
      // between so that each is a fresh press. Ten presses thus take about twenty of the ninety
      // frames. The loop ends early once his routine is taken back.
      const bool press = player_->routine[1] == 3 && presses > 0 && f % 2 == 0;
      if (press) --presses;
      Pad(press, press);
      player_->ownRoutine(player_);
      Frames(1);
    }
    Pad(false, false);
  }
};

TEST_F(RideCars, RunOverShotsGoOnlyWhileTheFirstSectionMovesFiftyAFrame) {
  for (float step : {40.0f, 60.0f}) {
    ObjRideCars* c = Make(step);
    ASSERT_NE(c, nullptr);
    // The recorded shots outlive a ride, so they are cleared before each step size is tried.
    services_.shots.clear();
    ObjRideCarsStart(c);
    Frames(6);
    EXPECT_EQ(Shots(18) > 0, step >= 50.0f) << step;
    if (step >= 50.0f) {
      EXPECT_EQ(Shots(18) % 3, 0u);
      EXPECT_FLOAT_EQ(services_.shots[0].radius, 400.0f);
    }
    ObjRelease(&g_ObjPool, c);
  }
}

TEST_F(RideCars, TenPressesInNinetyFramesLandAndFewerEndTheGame) {
  for (int presses : {10, 9}) {
    // Rank, status and hp are global and the failed ride changes the last two, so each run sets
    // them again. The fixed rank keeps the two runs comparable.
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.status1 = 0;
    g_SystemWork->game.playerHp = 1000;
    services_.playerReleases = 0;
    ObjRideCars* c = Make(10.0f);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(ToThePrompt(c));
    // The prompt's callback is called directly, as if the player had answered it.
    ObjRideCarsPrompt(c, 0);
    EXPECT_EQ(player_->ownRoutine, PlRideJumpOff);
    EXPECT_EQ(c->routine[0], RIDE_ENDING);
    EXPECT_EQ(c->routine[3], 1);
    // The 150 frames cover the ninety-frame window and leave 60 for the steps before and after it.
    RunPlayer(150, presses);
    if (presses == 10) {
      EXPECT_EQ(services_.playerReleases, 1) << "landed, he gets his routines back";
      EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
      EXPECT_FALSE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
    } else {
      EXPECT_EQ(services_.playerReleases, 0);
      EXPECT_EQ(g_SystemWork->game.playerHp, 0);
      EXPECT_TRUE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
    }
    // After a failed ride the player still has the jump-off routine, so it is taken from him
    // before the cars are released.
    player_->ownRoutine = nullptr;
    ObjRelease(&g_ObjPool, c);
  }
}

TEST_F(RideCars, NoAnswerToThePromptCrashesAndTheEnemiesStillAliveDie) {
  ObjRideCars* c = Make(10.0f);
  ASSERT_NE(c, nullptr);
  EnemyBase* rider = enemy_test::Plain(0x10, Vec4{0, 100, 0, 1});
  ASSERT_TRUE(ToThePrompt(c));
  // The prompt is left unanswered and the ride has to reach its ending by itself within 100
  // frames.
  Until([&] { return c->routine[0] == RIDE_ENDING; }, 100);
  EXPECT_EQ(player_->ownRoutine, PlRideCrash);
  Frames(1);
  EXPECT_EQ(rider->hp, 0);
  EXPECT_EQ(rider->routine[0], 2);
  EXPECT_EQ(rider->routine[1], 7);
  // The player's crash routine is called once by hand. That single call takes all his hp and puts
  // him at a fixed place along z, wherever the cars stand.
  player_->ownRoutine(player_);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_FLOAT_EQ(player_->position.z, 87300.0f);
}

// ---- The motion prop ------------------------------------------------------------------------------------

TEST_F(Rides, TheMotionPropPlaysItsMotionOnceWhenStarted) {
  ObjMotionProp* p = ObjMotionPropCreate(Chain(2), nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->id, 57);
  ObjMotionPropStart(p);
  EXPECT_EQ(p->motion.data, nullptr) << "nothing stored yet";
  ObjMotionPropSetMotion(p, Keep(StillMotion(10)));
  ObjMotionPropStart(p);
  EXPECT_NE(p->motion.data, nullptr);
  // Twelve frames outlast the ten-frame motion. The prop then has no motion playing but keeps the
  // stored one, so the next start needs no new SetMotion.
  Frames(12);
  EXPECT_EQ(p->motion.data, nullptr);
  ObjMotionPropStart(p);
  EXPECT_NE(p->motion.data, nullptr) << "told again, it plays again";
}

}  // namespace

}  // namespace object_kinds_rides_test
