// Room 0x209: the layouts a visit rebuilds from its flags, the entrance through door 4 that closes both
// shutters, door 9's lock and item 163, the runner's death before the courtyard, and the runner's model
// blocks missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "prog/menu/item/item_inventory.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_items.h"
#include "prog/enemy/common/em_common.h"
#include "prog/world/mover/mover.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r209_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x209;
constexpr int kRunnerEntry = 125;

// The scenario ports with the player standing idle (the runner's scene waits for it).
struct Ports : scene_test::Recorder {
  uint32_t PlGetStatus() override { return PL_STATUS_IDLE; }
};

class R209 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ScePortsBindAll(&ports_);
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.enemySetList = 3;
    g_OptionWork->language = 0;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    SysFlagClear(ROOM_SYS_FLAG_SCENE);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 2, 10, 12, 13, 21, 22, 23, 25, 26, 27, 28, 29, 30, 33, 46, 47, 48, 49})
      aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {5, 6, 7}) {  // the streets' inside, seeing the player and the runner
      aev.push_back(PresenceArea(id));
      aev.back().checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
    }
    for (uint8_t id = 38; id <= 45; ++id) {  // the courtyard's zones, seeing the player and the enemies
      aev.push_back(PresenceArea(id));
      aev.back().checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
    }
    scene_test::AreaDef item = ItemArea(130);
    item.kind = AREA_KIND_ITEM;
    scene_test::AreaDef shown = ItemArea(143);
    Build(aev, {item, shown});
    PlayerAway();
  }
  void TearDown() override {
    SysFlagClear(ROOM_SYS_FLAG_SCENE);
    g_ItemInventory = ItemInventory{};
    g_OptionWork->language = 0;
    scene_test::Recorded().answer = 0;
    g_SystemWork->game.enemySetList = 0;
    g_SystemWork->game.enemySet[kRunnerEntry][0] = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ObjPoolClear();
    ObjPoolInit(32);  // the set objects and the runner's model
    SetObjects({{1}, {2}, {3}, {129, 0, 0, 0, 255, 100.0f}, {130, 0, 0, 0, 255, -100.0f}, {131}, {132, 0, 0, 0, 255, 0.0f, 0.0f, 500.0f},
                {161}, {172}, {173, 0, 0, 0, 255, 0.0f, 0.0f, 800.0f}, {178}, {179}, {180}, {181}, {182}, {183}});
    door4_ = static_cast<EmDoor*>(DoorAt(4));
    door9_ = DoorAt(9);
    St2Test::Start(kRoom, flags, room_test::R209File(absent), R209Init);
  }
  // A door (a hinged leaf, far from everything) recorded at a scenery instance.
  EnemyBase* DoorAt(int instance, uint16_t type = kEtcDoor) {
    if (doorData_.empty()) doorData_ = {room_test::ChainModel(2), worldtest::TexturePack()};
    const PlacementData data{doorData_[0].data(), static_cast<uint32_t>(doorData_[0].size()), doorData_[1].data(),
                             static_cast<uint32_t>(doorData_[1].size())};
    const Vec4 far{0.0f, 0.0f, -90000.0f, 1.0f}, still{};
    return EtcAt(instance, type, EmDoorCreate(data, &far, &still, 1, instance));
  }
  static constexpr uint16_t kEtcDoor = 13, kEtcItemBox = 1;
  std::vector<scenario_test::Bytes> doorData_;
  static float Y(int n) { return SetObjGet(n)->position.y; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // Both shutters up: their locks, area 0 and their height.
  static void ExpectShuttersUp(bool up) {
    EXPECT_EQ(RoomDoorUnlockIs(64), up);
    EXPECT_EQ(RoomDoorUnlockIs(54), up);
    EXPECT_EQ(AreaIsEnabled(0) != 0, up);
    EXPECT_FLOAT_EQ(Y(2), up ? 2700.0f : 0.0f);
    EXPECT_FLOAT_EQ(Y(3), up ? 2700.0f : 0.0f);
  }
  // Door 4 opened by the player: the entrance scene plays and closes the shutters.
  void EnterCourtyard() {
    door4_->doorBits |= DOOR_IN_USE;
    ASSERT_TRUE(FramesUntil(R209Frame, "EvtPlay event/evd/r209s00.evd", 10));
    RoomFrames(R209Frame, 3);
  }
  // A common-family character standing for enemy-set entry n, far from every area.
  static EmCommon* Member(int n) {
    EmCommon* u = Fighter(Vec4{0.0f, 0.0f, 90000.0f + 100.0f * n, 1.0f}, false);
    if (!u) return nullptr;
    SetEntry(n, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    u->setNumber = static_cast<uint8_t>(n);
    return u;
  }
  // The courtyard's squad scene played: members 10 and 11 (entries 153 and 154) come in through gates 2
  // and 1, which close behind them.
  void SquadsEntered(EmCommon** m10, EmCommon** m11) {
    Start(Flag(3));
    door4_->doorBits |= DOOR_IN_USE;
    ASSERT_TRUE(FramesUntil(R209Frame, "EvtPlay event/evd/r209s00.evd", 10));
    *m10 = Member(153);
    *m11 = Member(154);
    ASSERT_TRUE(*m10 && *m11);
    RoomFrames(R209Frame, 300);
  }
  // The runner let go by the skipped area-22 scene, the player inside the streets for 149 frames.
  void RunnerLetGoAndPlayerInside(const std::vector<int>& absent) {
    Start(0, absent);
    RoomFrames(R209Frame, 1);
    ASSERT_EQ(AreaTrigger(22), 1);
    RoomFrames(R209Frame, 2);
    EvtSkip();
    RoomFrames(R209Frame, 2);
    PlayerTo(At(6));
    RoomFrames(R209Frame, 149);
  }
  EnemyBase* Door2() {
    EnemyBase* d = nullptr;
    return EtcGetDoor(2, &d) ? d : nullptr;
  }
  Ports ports_;
  EmDoor* door4_ = nullptr;
  EnemyBase* door9_ = nullptr;
};

struct LayoutCase {
  uint32_t flags;
  bool runnerPhase, entrance;
};
class R209Layout : public R209, public testing::WithParamInterface<LayoutCase> {};

TEST_P(R209Layout, EachVisitRebuildsItsLayoutFromTheFlags) {
  const LayoutCase& c = GetParam();
  SetEntry(kRunnerEntry);
  Start(c.flags);
  RoomFrames(R209Frame, 1);
  EXPECT_EQ(Calls("ActorFindEnemy 125") > 0, c.runnerPhase);
  EXPECT_EQ(Traced("BgmPlay"), c.runnerPhase);
  EXPECT_EQ(Shown(172), c.runnerPhase);
  EXPECT_EQ(AreaIsEnabled(12) != 0, c.runnerPhase);
  EXPECT_EQ(Traced("ReadModuleGet"), c.entrance);
  // Up and hidden at every set-up; the entrance script closes them only once door 4 is opened.
  ExpectShuttersUp(true);
  EXPECT_FALSE(Shown(2) || Shown(3));
  EXPECT_TRUE(Traced("EmDoorRelease"));
  EXPECT_FALSE(RoomDoorUnlockIs(78));
  EvtTaskKillAll();
}
INSTANTIATE_TEST_SUITE_P(Flags, R209Layout,
                         testing::Values(LayoutCase{0, true, true}, LayoutCase{Flag(3), false, true},
                                         LayoutCase{Flag(3) | Flag(4), false, false}));

// The statue, gate 173 and the lift at their end places once their flags are set, else at their start.
class R209Done : public R209, public testing::WithParamInterface<bool> {};

TEST_P(R209Done, TheStatueGateAndLiftStandWhereTheirFlagsSay) {
  const bool done = GetParam();
  {
    Start(Flag(3) | Flag(4) | (done ? Flag(5) | Flag(6) | Flag(8) : 0));
    EXPECT_FLOAT_EQ(SetObjGet(132)->position.z, done ? 14530.0f : 500.0f);
    EXPECT_FLOAT_EQ(SetObjGet(129)->position.z, done ? 14030.0f : 0.0f);  // 500 before the centre
    EXPECT_FLOAT_EQ(SetObjGet(129)->position.x, 100.0f);
    EXPECT_FLOAT_EQ(SetObjGet(130)->rotation.y, done ? 3.1415927f : 0.0f);
    EXPECT_FLOAT_EQ(SetObjGet(173)->position.z, done ? 800.0f : 0.0f);
    EXPECT_FLOAT_EQ(Y(1), done ? 0.0f : 4000.0f);
    EXPECT_FLOAT_EQ(Y(183), done ? 0.0f : 1491.0f);
    EXPECT_EQ(AreaIsEnabled(33) != 0, !done);
    EXPECT_FALSE(Faulted());
    EvtTaskKillAll();
  }
}
INSTANTIATE_TEST_SUITE_P(Flags, R209Done, testing::Bool());

// Opening door 4 plays the entrance scene and closes both shutters (door 183 opened on an earlier
// visit leaves area 130's item to raise them again).
TEST_F(R209, TheEntranceThroughDoor4ClosesTheShutters) {
  Start(Flag(3) | Flag(10));
  RoomFrames(R209Frame, 5);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r209s00.evd"));
  EXPECT_TRUE(Traced("Door 183 open"));
  EnterCourtyard();
  EXPECT_TRUE(SysFlagTest(ROOM_SYS_FLAG_SCENE));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  ExpectShuttersUp(false);
  for (int entry : {147, 148, 149, 150, 136, 137}) EXPECT_EQ(Calls("ActorFindEnemy " + std::to_string(entry)), 1) << entry;
  EXPECT_FALSE(RoomFlagIs(4));
  EvtTaskKillAll();
}

// Door 9: the lock's message with or without item 163; the item used opens it for good.
TEST_F(R209, Door9OpensWithItem163) {
  Start(Flag(3) | Flag(4));
  RoomFrames(R209Frame, 2);
  EXPECT_TRUE(Traced("EmDoorClose"));
  EXPECT_FALSE(RoomDoorUnlockIs(53));
  g_ItemInventory.used = 163;
  RoomFrames(R209Frame, 3);
  EXPECT_TRUE(RoomFlagIs(2));
  EXPECT_TRUE(RoomDoorUnlockIs(53));
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EvtTaskKillAll();
  Trace().clear();
  Start(RoomGetState(kRoom)->flags);
  RoomFrames(R209Frame, 2);
  EXPECT_EQ(Calls("RoomTaskStart"), 0);  // no lock watch, no entrance
}

// The runner gone before door 4 is opened: the courtyard phase is on, its model hidden and its effect
// ended; the entrance still plays when door 4 opens.
TEST_F(R209, TheRunnerGoneEndsTheStreetPhaseAndTheEntranceStillPlays) {
  EnemyBase* runner = Placed(kRunnerEntry, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  ASSERT_NE(runner, nullptr);
  Start(0);
  RoomFrames(R209Frame, 2);
  EXPECT_FALSE(RoomFlagIs(3));
  Deactivate(runner);
  RoomFrames(R209Frame, 1);
  EXPECT_TRUE(RoomFlagIs(3));
  EnterCourtyard();
  ExpectShuttersUp(false);
  EvtTaskKillAll();
  ReleaseCharacters();
}

TEST_F(R209, TheRunnersModelBlocksMissingAreOneLineAndTheRoomGoesOn) {
  SetEntry(kRunnerEntry);
  Start(0, {28, 29});
  RoomFrames(R209Frame, 2);
  EXPECT_TRUE(Traced("RoomFault st2/r209.dat: no block 28"));
  EXPECT_EQ(Calls("RoomFault"), 1);
  ExpectShuttersUp(true);
  EvtTaskKillAll();
}

// The statue's menu, answer by answer: 1 to 4 turn the pieces, 5 checks, 6 leaves. Only 1, 2, 3, 4 and
// then 5 solve it; leaving with the right arrangement, or checking a wrong one (message 7), turns the
// pieces back.
struct StatueCase {
  std::vector<int> answers;
  bool solved, message7;
};
class R209Statue : public R209, public testing::WithParamInterface<StatueCase> {};

TEST_P(R209Statue, TheMenuTurnsThePiecesAndOnlyTheRightArrangementChecked) {
  const StatueCase& c = GetParam();
  Start(Flag(3) | Flag(4));
  scene_test::Recorded().answer = static_cast<uint8_t>(c.answers[0]);
  ASSERT_EQ(AreaTrigger(30), 1);
  for (size_t k = 0; k < c.answers.size(); ++k) {
    ASSERT_TRUE(FramesUntil(R209Frame, "Statue answer " + std::to_string(c.answers[k]), 60)) << k;
    if (k + 1 < c.answers.size()) scene_test::Recorded().answer = static_cast<uint8_t>(c.answers[k + 1]);
    Trace().clear();
  }
  RoomFrames(R209Frame, 300);
  EXPECT_EQ(RoomFlagIs(6), c.solved);
  const auto& shown = scene_test::Recorded().messages;
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 7) != shown.end(), c.message7);
  constexpr float kYaw[4] = {0.0f, 3.1415927f, 3.1415927f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    const int n = i < 3 ? 129 + i : 178;
    EXPECT_NEAR(SetObjGet(n)->rotation.y, c.solved ? kYaw[i] : 0.0f, 1e-5f) << n;
  }
  EXPECT_FLOAT_EQ(SetObjGet(132)->position.z, c.solved ? 14530.0f : 500.0f);
  EXPECT_EQ(AreaIsEnabled(46) != 0, !c.solved);
  EXPECT_EQ(Traced("GameSnapshotSave"), c.solved);
  EvtTaskKillAll();
}
INSTANTIATE_TEST_SUITE_P(Answers, R209Statue,
                         testing::Values(StatueCase{{1, 2, 3, 4, 5}, true, false},
                                         StatueCase{{1, 2, 3, 4, 6}, false, false},
                                         StatueCase{{1, 7, 5}, false, true}));

// The hints by each piece's state (piece 1 unturned: message 10), only in language 0.
class R209Language : public R209, public testing::WithParamInterface<uint8_t> {};

TEST_P(R209Language, TheHintsAreArmedOnlyInLanguage0) {
  g_OptionWork->language = GetParam();
  Start(Flag(3) | Flag(4));
  AreaTrigger(47);
  RoomFrames(R209Frame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, GetParam() == 0 ? std::vector<int>{10} : std::vector<int>{});
  EvtTaskKillAll();
}
INSTANTIATE_TEST_SUITE_P(Languages, R209Language, testing::Values(0, 1));

// The lift raised from area 21 (answer 1), played out or skipped: set objects 1 and 183 at their tops,
// room flag 5 and area 21 off; answer 2 leaves it down.
class R209Lift : public R209, public testing::WithParamInterface<int> {};

TEST_P(R209Lift, TheLiftRisesToItsTopPlayedOrSkipped) {
  const int mode = GetParam();  // 0 played, 1 skipped, 2 refused
  Start(Flag(3));
  EnterCourtyard();
  scene_test::Recorded().answer = mode == 2 ? 2 : 1;
  ASSERT_EQ(AreaTrigger(21), 1);
  RoomFrames(R209Frame, 5);
  if (mode == 1) EvtSkip();
  RoomFrames(R209Frame, mode == 0 ? 200 : 5);
  const bool up = mode != 2;
  EXPECT_EQ(RoomFlagIs(5), up);
  EXPECT_FLOAT_EQ(Y(1), up ? 11225.0f : 4000.0f);
  EXPECT_FLOAT_EQ(Y(183), up ? 8716.0f : 1491.0f);
  EXPECT_EQ(AreaIsEnabled(21) != 0, !up);
  if (up) {
    EXPECT_TRUE(Traced("SndSeRequest 6 13"));
    for (int n : {1, 183}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_MOVER_ATTACHED, 0u) << n << " left standing";
  }
  EvtTaskKillAll();
}
INSTANTIATE_TEST_SUITE_P(Modes, R209Lift, testing::Values(0, 1, 2));

// Gate 173's lever: armed once item box 32 is broken, message 6 while the lift is down, then it slides
// to z 3322 and sets room flag 8.
TEST_F(R209, Gate173NeedsTheBrokenBoxAndTheLift) {
  EnemyBase* box = DoorAt(32, kEtcItemBox);
  ASSERT_NE(box, nullptr);
  box->hp = 10;
  Start(Flag(3));
  EnterCourtyard();
  RoomFrames(R209Frame, 3);
  EXPECT_EQ(AreaTrigger(27), 0) << "not armed while the box stands";
  box->hp = 0;
  RoomFrames(R209Frame, 2);
  scene_test::Recorded().messages.clear();
  ASSERT_EQ(AreaTrigger(27), 1);
  RoomFrames(R209Frame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{6});
  EXPECT_FALSE(RoomFlagIs(8));
  RoomGetState(kRoom)->flags |= Flag(5);
  scene_test::Recorded().answer = 1;
  ASSERT_EQ(AreaTrigger(27), 1);
  RoomFrames(R209Frame, 120);
  EXPECT_TRUE(RoomFlagIs(8));
  EXPECT_FLOAT_EQ(SetObjGet(173)->position.z, 3322.0f);
  EXPECT_EQ(SetObjGet(173)->flags & UNIT_MOVER_ATTACHED, 0u) << "left standing";
  EXPECT_EQ(AreaIsEnabled(27), 0);
  EvtTaskKillAll();
}

// The squad scene: each member held at its place while its gate opens, sent to the gate's exit, and the
// gate closed behind it; without the game variant members 9 and 12 stay out.
TEST_F(R209, TheSquadSceneBringsTheMembersThroughTheirGates) {
  EmCommon *m10 = nullptr, *m11 = nullptr;
  SquadsEntered(&m10, &m11);
  EXPECT_TRUE(Traced("ActorFindEnemy 153 made"));
  EXPECT_TRUE(Traced("ActorFindEnemy 154 made"));
  EXPECT_EQ(Calls("ActorFindEnemy 152") + Calls("ActorFindEnemy 155"), 0);
  EXPECT_TRUE(Traced("SndSeRequest 6 26"));  // gate 1 (180) opened
  EXPECT_TRUE(Traced("SndSeRequest 6 28"));  // gate 2 (181)
  EXPECT_NEAR(m11->goalPoint.x, -58390.0f, 1.0f);  // gate 1's exit
  EXPECT_NEAR(m11->goalPoint.z, 628.0f, 1.0f);
  EXPECT_NEAR(m10->goalPoint.x, -74392.0f, 1.0f);
  EXPECT_FLOAT_EQ(SetObjGet(180)->rotation.y, 0.0f);
  EXPECT_FLOAT_EQ(SetObjGet(181)->rotation.y, 0.0f);
  EXPECT_FALSE(Faulted());
  EvtTaskKillAll();
  ReleaseCharacters();
}

// The route builders: the player entering a zone gives each of the two squad members a route by the
// areas it stands in and its target; the walker leads it from point to point.
struct RouteCase {
  int playerArea, area10, area11;
  std::vector<int> route10, route11;
};
class R209Routes : public R209, public testing::WithParamInterface<RouteCase> {};

constexpr float kPoint[16][2] = {
    {-74403.0f, 13395.0f}, {-74170.0f, 14660.0f}, {-75500.0f, 7950.0f},  {-74507.0f, 0.0f},
    {-73985.0f, 1270.0f},  {-66500.0f, 0.0f},     {-58477.0f, 1045.0f},  {-58380.0f, 115.0f},
    {-60500.0f, 7600.0f},  {-57865.0f, 14221.0f}, {-58422.0f, 13990.0f}, {-66500.0f, 15500.0f},
    {-75480.0f, 7465.0f},  {-66790.0f, 15670.0f}, {-57280.0f, 7780.0f},  {-66350.0f, -343.0f}};

TEST_P(R209Routes, EnteringAZoneRoutesEachMemberByItsAreasAndTarget) {
  const RouteCase& c = GetParam();
  EmCommon *m10 = nullptr, *m11 = nullptr;
  SquadsEntered(&m10, &m11);
  Place(m10, At(c.area10));
  Place(m11, At(c.area11));
  PlayerTo(At(c.playerArea));
  std::vector<int> got10, got11;
  auto seen = [](EmCommon* m, std::vector<int>* got) {
    for (int p = 0; p < 16; ++p)
      if (m->orderKind == 1 && std::fabs(m->goalPoint.x - kPoint[p][0]) < 1.0f &&
          std::fabs(m->goalPoint.z - kPoint[p][1]) < 1.0f && (got->empty() || got->back() != p))
        got->push_back(p);
    m->orderKind = 0;  // arrived: the walker gives the next point
  };
  for (int f = 0; f < 6; ++f) {
    RoomFrames(R209Frame, 1);
    seen(m10, &got10);
    seen(m11, &got11);
  }
  EXPECT_EQ(got10, c.route10);
  EXPECT_EQ(got11, c.route11);
  EvtTaskKillAll();
  ReleaseCharacters();
}
INSTANTIATE_TEST_SUITE_P(Zones, R209Routes,
                         testing::Values(RouteCase{38, 38, 39, {13, 14, 6}, {15, 14, 10}},
                                         RouteCase{39, 39, 44, {15, 6}, {14, 10}},
                                         RouteCase{41, 43, 38, {15, 4}, {12, 15, 6}},
                                         RouteCase{42, 43, 42, {15, 12, 0}, {13, 12, 4}},
                                         RouteCase{44, 42, 40, {13, 0}, {10}}));

// A rise of game flag 74 with two of members 0 to 3 down brings the first reinforcement (entries 157 and
// 158) through gate 161, only with the game variant.
class R209Variant : public R209, public testing::WithParamInterface<bool> {};

TEST_P(R209Variant, TheFirstReinforcementComesOnlyWithTheGameVariant) {
  const bool variant = GetParam();
  Start(Flag(3));
  g_SystemWork->game.normalDifficulty = variant ? 1 : 0;
  EnterCourtyard();
  RoomFrames(R209Frame, 5);
  EXPECT_EQ(Calls("ActorFindEnemy 152") > 0, variant);  // the squad scene's entrance 0
  FlagArraySet(74);
  RoomFrames(R209Frame, 5);
  EXPECT_EQ(Calls("ActorFindEnemy 157") == 1 && Calls("ActorFindEnemy 158") == 1, variant);
  EXPECT_EQ(FlagArrayTest(5) != 0, variant);
  EXPECT_EQ(Calls("ActorFindEnemy 159"), 0);
  FlagArrayClear(74);
  FlagArrayClear(5);
  g_SystemWork->game.normalDifficulty = 0;
  EvtTaskKillAll();
}
INSTANTIATE_TEST_SUITE_P(Variant, R209Variant, testing::Bool());

// The area-22 scene skipped: the runner at its far point at once, set object 172 hidden, room flag 1 and
// lock 78 set and the door areas armed.
TEST_F(R209, ASkippedRunnerScenePutsTheRunnerAtItsFarPoint) {
  EmCommon* runner = Member(kRunnerEntry);
  ASSERT_NE(runner, nullptr);
  Start(0);
  RoomFrames(R209Frame, 1);
  ASSERT_EQ(AreaTrigger(22), 1);
  RoomFrames(R209Frame, 3);
  EvtSkip();
  RoomFrames(R209Frame, 3);
  EXPECT_FLOAT_EQ(runner->position.x, -20980.0f);
  EXPECT_FLOAT_EQ(runner->position.y, 6000.0f);
  EXPECT_FLOAT_EQ(runner->position.z, 7828.0f);
  EXPECT_FALSE(Shown(172));
  EXPECT_TRUE(RoomFlagIs(1));
  EXPECT_TRUE(RoomDoorUnlockIs(78));
  EXPECT_EQ(AreaTrigger(25), 1);
  EvtTaskKillAll();
  ReleaseCharacters();
}

// With the player inside the streets for 150 frames and the runner outside, the next door script
// corners it: game flag 10, the four door areas off, and the collider scene starts once. A door
// already opening makes the script do nothing.
TEST_F(R209, TheRunnerIsCorneredAfter150FramesInside) {
  EmCommon* runner = Member(kRunnerEntry);
  ASSERT_NE(runner, nullptr);
  runner->unitClass = EM_UNIT_CLASS_COMMON;  // as its move start makes it
  DoorAt(2);
  auto* door2 = static_cast<EmDoor*>(Door2());
  ASSERT_NO_FATAL_FAILURE(RunnerLetGoAndPlayerInside({}));
  door2->doorBits |= DOOR_IN_USE;
  ASSERT_EQ(AreaTrigger(25), 1);
  RoomFrames(R209Frame, 2);
  EXPECT_NE(AreaIsEnabled(25), 0) << "a busy door's script leaves its areas";
  door2->doorBits &= ~DOOR_IN_USE;
  ASSERT_EQ(AreaTrigger(25), 1);
  RoomFrames(R209Frame, 2);
  EXPECT_TRUE(FlagArrayTest(10));
  for (int a : {25, 26, 28, 29}) EXPECT_EQ(AreaIsEnabled(a), 0) << a;
  EXPECT_TRUE(RoomFlagIs(7));
  EXPECT_TRUE(Traced("CamSetById 17"));
  // The collider made, the runner takes its carry operation with it and the four carry motions.
  EXPECT_NE(runner->carryCollider.Get(), nullptr);
  for (const MotionData& m : runner->carryMotions) EXPECT_NE(m.base, nullptr);
  EvtTaskKillAll();
  ReleaseCharacters();
}

// A carry motion block missing: one line names it and the runner keeps no carry motions; the scene goes on.
TEST_F(R209, AMissingCarryBlockLeavesTheRunnerWithoutItsCarry) {
  EmCommon* runner = Member(kRunnerEntry);
  ASSERT_NE(runner, nullptr);
  runner->unitClass = EM_UNIT_CLASS_COMMON;
  DoorAt(2);
  ASSERT_NO_FATAL_FAILURE(RunnerLetGoAndPlayerInside({36}));
  RoomFrames(R209Frame, 1);
  ASSERT_EQ(AreaTrigger(25), 1);
  RoomFrames(R209Frame, 2);
  EXPECT_TRUE(Traced("CamSetById 17"));
  EXPECT_EQ(Calls("RoomFault"), 1) << "one line";
  EXPECT_TRUE(Traced("RoomFault st2/r209.dat: no block 36"));
  EXPECT_EQ(runner->carryMotions[0].base, nullptr);
  EvtTaskKillAll();
  ReleaseCharacters();
}

// Door 1 open, its scene ends in the runner watch: the runner is held in its hit state every frame.
TEST_F(R209, TheRunnerWatchHoldsTheRunnersHitState) {
  EmCommon* runner = Member(kRunnerEntry);
  ASSERT_NE(runner, nullptr);
  EnemyBase* door1 = DoorAt(1);
  Start(0);
  RoomFrames(R209Frame, 1);
  ASSERT_EQ(AreaTrigger(10), 1);
  static_cast<EmDoor*>(door1)->doorBits |= DOOR_OPEN;
  ASSERT_TRUE(FramesUntil(R209Frame, "CamSetById 2", 10));
  RoomFrames(R209Frame, 5);
  for (int i = 0; i < 3; ++i) {
    runner->hitRecord.timer = 0;
    RoomFrames(R209Frame, 1);
    EXPECT_EQ(runner->hitRecord.timer, 2) << i;
  }
  EvtTaskKillAll();
  ReleaseCharacters();
}

// Door 1 already open when area 10 is taken: the scene reads the door before its wait, so it still
// waits one frame before the lock and camera 3.
TEST_F(R209, TheDoor1SceneWaitsAFrameEvenForAnOpenDoor) {
  ASSERT_NE(Member(kRunnerEntry), nullptr);
  EnemyBase* door1 = DoorAt(1);
  Start(0);
  RoomFrames(R209Frame, 1);
  static_cast<EmDoor*>(door1)->doorBits |= DOOR_OPEN;
  ASSERT_EQ(AreaTrigger(10), 1);
  int frames = 0;
  for (; frames < 5 && !Traced("CamSetById 3"); ++frames) RoomFrames(R209Frame, 1);
  EXPECT_EQ(frames, 2);
  EvtTaskKillAll();
  ReleaseCharacters();
}

}  // namespace

}  // namespace room_st2_r209_test
