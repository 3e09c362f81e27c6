// Room 0x311: the control's answers by the partner's route distance and status flag 66; the machine's
// three uses (the third finishes the job: flag 1, lock 98, areas 2 and 0 swapped); the respawns by rank
// and the five after the job; the gate lifted while the partner, lifted, stands at area 9; the first
// visit's entrance played out or skipped; status flag 85 by the player's side; the fight music.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/seam/world_player_port.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3g_files.h"
#include "room/st3/st3g_ports.h"

namespace room_st3_r311_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x311;
constexpr uint32_t kEntrance = Flag(0), kJobDone = Flag(1);


class R311 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    WorldPlayerPortBind(&follow_);
    InRoom(kRoom);
    for (uint32_t n = 0; n < 2; ++n) FlagArrayClear(n);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    for (uint32_t n = 0; n < 2; ++n) FlagArrayClear(n);
    for (uint32_t n : {66u, 85u, 101u}) StatFlagClear(n);
    RoomDoorUnlockOff(98);
    g_SystemWork->game.rank = 0;
    WorldPlayerPortBind(nullptr);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  // The room's areas and set objects, the last case's scripts and characters gone.
  void Room() {
    g_PartnerUnit = nullptr;
    ClearScene();
    std::vector<scene_test::AreaDef> aev{ScriptArea(1, false)};
    for (uint8_t id : {0, 2, 4, 5, 9, 10, 12, 13}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerTo(Vec4{0.0f, 0.0f, -20000.0f, 1.0f});
    std::vector<scene_test::SetRecord> records(1);
    records[0].index = 156, records[0].x = -3000.0f, records[0].z = -9000.0f;
    SetObjects(records);
  }
  // The room entered with its flags; a partner at the player (or at `partnerAt`) or none.
  void Start(uint32_t flags, bool partner = false, const Vec4& partnerAt = Vec4{0.0f, 0.0f, -20000.0f, 1.0f}) {
    scene_test::Recorded() = scene_test::Calls{};
    partner_ = partner ? Partner(partnerAt) : nullptr;
    St3Test::Start(kRoom, flags, room_test::R311File(), R311Init);
  }
  static void Frames(int n) { RoomFrames(R311Frame, n); }
  // The control used with an answer; frames until its steps are over.
  static void Use(uint8_t answer, int frames = 120) {
    scene_test::Recorded().answer = answer;
    AreaTrigger(1);
    Frames(frames);
  }
  // The machine once it works (the one set object with a motion).
  static ModelObject* Working() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (auto* o = static_cast<ModelObject*>(u); o->motion.data) return o;
    return nullptr;
  }
  static std::vector<int>& Messages() { return scene_test::Recorded().messages; }
  // A fighter of the common family placed for entry n, gone from the fight (its revival ready).
  static EmCommon* Vanished(int n) {
    EmCommon* u = Fighter(At(30 + n - 247), false);
    if (!u) return nullptr;
    u->setNumber = static_cast<uint8_t>(n);
    SetEntry(n, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    u->vanished = 1;
    return u;
  }

  room_test::St3gPorts ports_;
  room_test::St3gFollow follow_;
  EnemyBase* partner_ = nullptr;
};

// The control's answers. With the partner within a route distance of 4000 and status flag 66 clear,
// message 1: answer 1 works the machine, 2 hands the work to the partner (command 5), who works it. Otherwise message 0,
// where only answer 1 works it. After the job, message 3 alone.
TEST_F(R311, TheControlsAnswersByThePartnersDistanceAndFlag66) {
  struct Case {
    const char* name;
    bool partner;
    float partnerZ;
    bool flag66;
    uint8_t answer;
    int message;
    bool works, partnerWorks;
  };
  for (const Case& c : {Case{"near, 1", true, -20000.0f, false, 1, 1, true, false},
                        Case{"near, 2", true, -20000.0f, false, 2, 1, true, true},
                        Case{"near, flag 66", true, -20000.0f, true, 1, 0, true, false},
                        Case{"far, 1", true, -24100.0f, false, 1, 0, true, false},
                        Case{"far, 2", true, -24100.0f, false, 2, 0, false, false},
                        Case{"alone, 0", false, 0.0f, false, 0, 0, false, false}}) {
    SCOPED_TRACE(c.name);
    Room();
    if (c.flag66) StatFlagSet(66);
    else StatFlagClear(66);
    Start(kEntrance, c.partner, Vec4{0.0f, 0.0f, c.partnerZ, 1.0f});
    Use(c.answer, 5);
    EXPECT_EQ(Messages(), std::vector<int>{c.message});
    EXPECT_EQ(Traced("Machine use 1"), c.works);
    EXPECT_EQ(Traced("PartnerCommand 5"), c.partnerWorks);
  }
  Room();
  Start(kEntrance | kJobDone);
  EXPECT_EQ(AreaFind(1)->callback, nullptr) << "after the job the control is not armed again";
  EXPECT_EQ(AreaIsEnabled(2), 0);
}

// Three uses: the first shows camera 4, the second fires the strike, the third sets game flag 9 for 30
// frames, shows camera 5, finishes the job (flag 1, lock 98) and swaps areas 2 and 0 with the machine's
// effects ended; then the control shows message 3. A use while the machine works is refused (message 2).
TEST_F(R311, TheThirdUseFinishesTheMachinesJob) {
  Room();
  Start(kEntrance);
  EXPECT_EQ(AreaIsEnabled(0), 0);
  EXPECT_EQ(AreaIsEnabled(2), 1);
  Use(1, 5);
  EXPECT_TRUE(Traced("CamSetById 4"));
  ModelObject* machine = Working();
  ASSERT_NE(machine, nullptr);
  Use(1, 5);
  EXPECT_EQ(Messages(), (std::vector<int>{0, 2})) << "refused while the machine works";
  for (int use = 2; use <= 3; ++use) {
    machine->motion.status |= MOT_STATUS_AT_END;  // the object pass is not run here
    Frames(100);
    Use(1, 20);
    EXPECT_TRUE(Traced("Machine use " + std::to_string(use)));
    EXPECT_EQ(GameFlagTest(9) != 0, use == 3);
  }
  EXPECT_TRUE(Traced("EffSpawn 1 1"));
  EXPECT_FALSE(RoomDoorUnlockIs(98));
  Frames(60);
  EXPECT_FALSE(GameFlagTest(9));
  EXPECT_TRUE(Traced("CamSetById 5"));
  EXPECT_NE(RoomGetState(kRoom)->flags & kJobDone, 0u);
  EXPECT_TRUE(RoomDoorUnlockIs(98));
  machine->motion.status |= MOT_STATUS_AT_END;
  Frames(80);
  EXPECT_TRUE(Traced("SndSeRequest 6 3"));
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(0), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
  Use(1, 5);
  EXPECT_EQ(Messages().back(), 3);
}

// After the entrance the four reinforcements come in two by two; they respawn (when their revival is
// ready) while the count, 4 after them, is below the rank's limit: none at rank 0 to 2, four at 3 to 6,
// twelve at 7 to 10. After the job the count restarts at 0 and five more come whatever the rank.
TEST_F(R311, RespawnsByRankAndFiveAfterTheJob) {
  struct Case {
    uint8_t rank;
    int respawns;
  };
  for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 4}, Case{6, 4}, Case{7, 12}, Case{10, 12}}) {
    SCOPED_TRACE(c.rank);
    Room();
    g_SystemWork->game.rank = c.rank;
    for (int n = 247; n < 251; ++n) ASSERT_NE(Vanished(n), nullptr);
    Start(kEntrance);
    Frames(150);
    EXPECT_EQ(Calls("Reinforcement"), 4);
    EXPECT_EQ(Calls("Respawn"), c.respawns);
    EXPECT_EQ(Lines("Respawn").empty() ? "" : Lines("Respawn").back(),
              c.respawns ? "Respawn " + std::to_string(4 + c.respawns) : "");
  }
  for (int k = 0; k < 3; ++k) {
    Use(1, 5);
    if (ModelObject* machine = Working()) machine->motion.status |= MOT_STATUS_AT_END;
    Frames(150);
  }
  EXPECT_NE(RoomGetState(kRoom)->flags & kJobDone, 0u);
  EXPECT_EQ(Lines("Respawn").back(), "Respawn 5");
  EXPECT_EQ(Calls("Respawn"), 12 + 5);
}

// The gate lifts 2800 while the partner, lifted, stands at area 9 (game flag 1 while it rises; sounds 6
// and 7) and comes down to its rest once either ends (sounds 8 and 9).
TEST_F(R311, TheGateLiftsWhileTheLiftedPartnerStandsAtArea9) {
  Room();
  Start(kEntrance, true);
  ModelObject* gate = SetObjGet(156);
  const float rest = gate->position.y;
  follow_.state = PARTNER_FOLLOW_FOLLOWING | PARTNER_FOLLOW_LIFTED;
  Frames(10);
  EXPECT_FLOAT_EQ(gate->position.y, rest) << "not at area 9";
  PlayerTo(At(9));
  Frames(10);
  EXPECT_TRUE(FlagArrayTest(1));
  Frames(30);
  EXPECT_FLOAT_EQ(gate->position.y, rest + 2800.0f);
  EXPECT_FALSE(FlagArrayTest(1));
  follow_.state = PARTNER_FOLLOW_FOLLOWING;
  Frames(40);
  EXPECT_FLOAT_EQ(gate->position.y, rest);
  std::vector<std::string> gateSounds;
  for (const std::string& line : Lines("SndSeRequest 6 "))
    if (line == "SndSeRequest 6 6" || line == "SndSeRequest 6 7" || line == "SndSeRequest 6 8" ||
        line == "SndSeRequest 6 9")
      gateSounds.push_back(line);
  EXPECT_EQ(gateSounds, (std::vector<std::string>{"SndSeRequest 6 6", "SndSeRequest 6 7", "SndSeRequest 6 8",
                                                   "SndSeRequest 6 9"}));
}

// The first visit: at area 4 the partner looks at the gate (camera 7), then the entrance plays under
// camera 8: the four enemies are sent through the lifted gate, which comes down again, and flag 0 is set.
// Skipped while the partner is about to look, the six stand at area 5's centre at once. A return visit
// runs the entrance at once without a camera.
TEST_F(R311, TheEntranceIsPlayedOnceOrSkipped) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Room();
    std::vector<EnemyBase*> six;
    for (int n : {243, 244, 245, 246, 251, 253})
      six.push_back(Placed(n, Vec4{static_cast<float>(n) * 10.0f, 0.0f, 5000.0f, 1.0f}));
    Start(0, true);
    partner_->playerDist2 = 0.0f;
    PlayerTo(At(4));
    Frames(5);
    if (skip) {
      g_PadWork.TRG = PADW_SKIP;
      Frames(1);
      g_PadWork.TRG = 0;
      Frames(1);
      const Vec4 centre = At(5);
      for (EnemyBase* e : six) EXPECT_FLOAT_EQ(e->position.x, centre.x);
    }
    Frames(200);
    EXPECT_EQ(Traced("CamSetById 7"), !skip);
    EXPECT_TRUE(Traced("CamSetById 8"));
    EXPECT_NE(RoomGetState(kRoom)->flags & kEntrance, 0u);
    EXPECT_TRUE(FlagArrayTest(0));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Traced("SndSeRequest 6 6"), !skip) << "the gate lifted for the four";
  }
  Room();
  Start(kEntrance);
  Frames(100);
  EXPECT_FALSE(Traced("CamSetById 8"));
  EXPECT_TRUE(FlagArrayTest(0));
}

// Area 10 sends every live enemy of types 0x10 to 0x20 toward areas 13 and 12, 15 frames after the
// player comes in; not again while he stays, and again once he has left and 300 frames have passed.
TEST_F(R311, Area10SendsTheEnemiesOnceAVisitOfIt) {
  Room();
  Start(kEntrance);
  for (float x : {1000.0f, 2000.0f}) ASSERT_NE(Fighter(Vec4{x, 0.0f, -60000.0f, 1.0f}, false), nullptr);
  PlayerTo(At(10));
  Frames(15);
  EXPECT_EQ(Calls("ActorCallOp16"), 0);
  Frames(2);
  EXPECT_EQ(Calls("ActorCallOp16"), 2);
  Frames(100);
  EXPECT_EQ(Calls("ActorCallOp16"), 2) << "not while he stays";
  PlayerAway();
  Frames(290);
  PlayerTo(At(10));
  Frames(20);
  EXPECT_EQ(Calls("ActorCallOp16"), 2) << "resting 300 frames";
  Frames(20);
  EXPECT_EQ(Calls("ActorCallOp16"), 4);
}

// Status flag 85 while the player's z is above -10200.
TEST_F(R311, StatusFlag85ByThePlayersSide) {
  Room();
  Start(kEntrance);
  for (float z : {-10199.0f, -10200.0f, 0.0f, -30000.0f}) {
    PlayerTo(Vec4{0.0f, 0.0f, z, 1.0f});
    Frames(1);
    EXPECT_EQ(StatFlagTest(85) != 0, z > -10200.0f) << z;
  }
}

// The fight music: once an enemy is engaged the music plays; it stops when no enemy of the room's types
// (0x10 to 0x20) lives, and after 90 frames the watch starts again.
TEST_F(R311, TheFightMusicFollowsTheRoomsEnemies) {
  Room();
  Start(kEntrance);
  EmCommon* e = Fighter(Vec4{0.0f, 0.0f, -19000.0f, 1.0f}, true);
  ASSERT_NE(e, nullptr);
  Frames(3);
  EXPECT_EQ(Calls("BgmRoomPlay"), 1);
  Frames(30);
  EXPECT_EQ(Calls("BgmRoomStop"), 0) << "while it lives";
  ReleaseCharacters();
  Frames(3);
  EXPECT_EQ(Calls("BgmRoomStop"), 1);
}

// Without the machine's model block: one fault line naming the blocks, no machine; the control still
// answers and a use passes (its steps on the missing machine skipped), the control made as before.
TEST_F(R311, WithoutTheMachinesBlocksOneFaultLineAndTheControlStillAnswers) {
  Room();
  scene_test::Recorded() = scene_test::Calls{};
  St3Test::Start(kRoom, kEntrance, room_test::R311File({27}), R311Init);
  EXPECT_EQ(Lines("RoomFault blocks"), std::vector<std::string>{"RoomFault blocks 27 and 28"});
  int made = 0;
  for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) ++made;
  EXPECT_EQ(made, 2) << "the gate and the control";
  Use(1, 5);
  EXPECT_EQ(Messages(), std::vector<int>{0});
  EXPECT_FALSE(Traced("Machine use 1")) << "no use without the machine";
  Use(1, 5);
  EXPECT_EQ(Messages(), (std::vector<int>{0, 0})) << "not left busy";
}

}  // namespace

}  // namespace room_st3_r311_test
