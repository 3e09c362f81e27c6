// Room 0x310: the carriers travel 10 a frame only while the player and the partner both hang, stop when
// either lets go and go on from there; carrier B's end at -12500 and carrier A's fall past -23300 with
// the enemy that follows; the partner who does not come within 90 frames; the set-up by the room's
// flags and the door hook; the lever counters past 449 frames; lever 1's scene; the swinging panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/seam/world_player_port.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3g_files.h"
#include "room/st3/st3g_ports.h"

namespace room_st3_r310_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x310;
constexpr uint32_t kScene = Flag(0), kFellA = Flag(1), kArrivedB = Flag(2);


class R310 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    WorldPlayerPortBind(&follow_);
    InRoom(kRoom);
    for (uint32_t n = 0; n < 3; ++n) FlagArrayClear(n);
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    for (uint32_t n = 0; n < 3; ++n) FlagArrayClear(n);
    StatFlagClear(70);
    StatFlagClear(101);
    g_OptionWork->language = 1;
    WorldPlayerPortBind(nullptr);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  // The room's areas and set objects: carrier A at x `a`, carrier B at `b`, the panels 8 and 10.
  void Room(float a = -20000.0f, float b = -15000.0f) {
    g_PartnerUnit = nullptr;
    ClearScene();
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {1, 6}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {0, 2, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14}) aev.push_back(PresenceArea(id));
    scene_test::AreaDef door = ScriptArea(4, false);
    door.kind = AREA_KIND_DOOR;
    aev.push_back(door);
    Build(aev);
    PlayerTo(Vec4{0.0f, 0.0f, -20000.0f, 1.0f});
    std::vector<scene_test::SetRecord> records(4);
    records[0].index = 3, records[0].x = a, records[0].z = -25845.0f;
    records[1].index = 4, records[1].x = b, records[1].z = -16800.0f;
    records[2].index = 8, records[3].index = 10;
    SetObjects(records);
  }
  void Start(uint32_t flags = kScene, bool partner = true) {
    scene_test::Recorded() = scene_test::Calls{};
    partner_ = partner ? Partner(player_->position) : nullptr;
    St3Test::Start(kRoom, flags, room_test::R310File(), R310Init);
  }
  static ModelObject* Carrier(int n) { return SetObjGet(n); }
  static void Frames(int n) { RoomFrames(R310Frame, n); }
  // Area n's ride started with the grab button held; frames until both hang (at most 10).
  static bool Grab(int area) {
    g_PadWork.ON = ROOM_PAD_ACTION;
    AreaTrigger(area);
    for (int i = 0; i < 10 && !(FlagArrayTest(0) && FlagArrayTest(1)); ++i) Frames(1);
    return FlagArrayTest(0) && FlagArrayTest(1);
  }
  static void LetGo() {
    g_PadWork.ON = 0;
    Frames(8);
  }

  room_test::St3gPorts ports_;
  room_test::St3gFollow follow_;
  EnemyBase* partner_ = nullptr;
};

// Carrier B moves 10 a frame while both hang, the two riders with it; letting go stops it with the stop sound, ends the ride and
// arms area 6 again; grabbing again goes on from there. Past -13200 area 14 goes off, past -12500 the
// carrier has arrived (flag 2) and the ride ends.
TEST_F(R310, CarrierBTravelsOnlyWhileBothHang) {
  Room(-20000.0f, -13400.0f);
  Start();
  ASSERT_TRUE(Grab(6));
  ModelObject* b = Carrier(4);
  const float x0 = b->position.x, playerX = player_->position.x, partnerX = partner_->position.x;
  Frames(3);
  EXPECT_FLOAT_EQ(b->position.x, x0 + 30.0f);
  EXPECT_FLOAT_EQ(player_->position.x, playerX + 30.0f) << "the riders go with it";
  EXPECT_FLOAT_EQ(partner_->position.x, partnerX + 30.0f);
  EXPECT_TRUE(Traced("SndSeRequest 6 85"));
  EXPECT_EQ(AreaIsEnabled(6), 0);

  LetGo();
  const float stopped = b->position.x;
  EXPECT_TRUE(Traced("SndSeRequest 6 1"));
  EXPECT_FALSE(FlagArrayTest(0));
  EXPECT_EQ(AreaIsEnabled(6), 1) << "armed again once the ride ended";
  EXPECT_EQ(Calls("PlShowWeapon"), 2);
  Frames(5);
  EXPECT_FLOAT_EQ(b->position.x, stopped);

  ASSERT_TRUE(Grab(6));
  const float again = b->position.x;
  EXPECT_LE(again, stopped + 10.0f) << "on from where it stopped";
  Frames(1);
  EXPECT_FLOAT_EQ(b->position.x, again + 10.0f);
  EXPECT_NE(AreaIsEnabled(14), 0);
  while (b->position.x <= -13200.0f) Frames(1);
  Frames(1);
  EXPECT_EQ(AreaIsEnabled(14), 0);
  for (int i = 0; i < 100 && !(RoomGetState(kRoom)->flags & kArrivedB); ++i) Frames(1);
  EXPECT_NE(RoomGetState(kRoom)->flags & kArrivedB, 0u);
  EXPECT_GT(b->position.x, -12500.0f);
  EXPECT_LE(b->position.x, -12490.0f);
  Frames(10);
  EXPECT_FALSE(FlagArrayTest(0));
  EXPECT_FALSE(FlagArrayTest(1));
  EXPECT_EQ(AreaIsEnabled(6), 0) << "not armed after the arrival";
}

// Carrier A past -23300: flag 1, the fall (turned to pi/2 about z, more than 1000 down, effect 1 0, sound
// 0, areas 0, 3 and 12 off) and, 30 frames after the end, entry 105 brought in and entry 125 copied over it.
TEST_F(R310, CarrierAFallsAtItsEndAndAnEnemyFollows) {
  Room(-23200.0f);
  uint8_t* after = SetEntry(125, 0x11);
  after[EM_SET_ENTRY_POSITION] = 77;
  Start();
  ASSERT_TRUE(Grab(1));
  ModelObject* a = Carrier(3);
  const float y0 = a->position.y;
  for (int i = 0; i < 20 && !(RoomGetState(kRoom)->flags & kFellA); ++i) Frames(1);
  EXPECT_NE(RoomGetState(kRoom)->flags & kFellA, 0u);
  EXPECT_LT(a->position.x, -23300.0f);
  EXPECT_FALSE(Traced("ActorFindEnemy 105 none") || Traced("ActorFindEnemy 105 made"));
  Frames(80);
  EXPECT_FLOAT_EQ(a->rotation.z, 1.5707964f);
  EXPECT_LT(a->position.y, y0 - 1000.0f);
  EXPECT_TRUE(Traced("EffSpawn 1 0"));
  EXPECT_TRUE(Traced("SndSeRequest 6 0"));
  for (int area : {0, 3, 12}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EXPECT_EQ(Calls("ActorFindEnemy 105"), 1);
  EXPECT_EQ(g_SystemWork->game.enemySet[105][EM_SET_ENTRY_POSITION], 77) << "entry 125 copied over 105";
}

// After the ride the partner goes back to what she did at the grab: command 0 when she was waiting (follow
// bit 0x2), else command 1.
TEST_F(R310, ThePartnerGoesBackToWaitingOrFollowing) {
  for (uint32_t follow : {PARTNER_FOLLOW_WAITING, PARTNER_FOLLOW_FOLLOWING}) {
    SCOPED_TRACE(follow);
    Room();
    Start();
    follow_.state = follow;
    ASSERT_TRUE(Grab(6));
    LetGo();
    const std::vector<std::string> commands = Lines("PartnerCommand");
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "PartnerCommand 5");
    EXPECT_EQ(commands.back(), follow == PARTNER_FOLLOW_WAITING ? "PartnerCommand 0" : "PartnerCommand 1");
  }
}

// A partner who does not come within 4000 in 90 frames gives up (message 0 only in language 0); the
// player's ride then ends with his weapons shown again, and the carrier never moved.
TEST_F(R310, APartnerTooFarGivesUpAfterNinetyFrames) {
  for (uint8_t language : {0, 1}) {
    SCOPED_TRACE(language);
    Room();
    Start();
    g_OptionWork->language = language;
    Place(partner_, Vec4{0.0f, 0.0f, -40000.0f, 1.0f});
    const float x0 = Carrier(4)->position.x;
    g_PadWork.ON = ROOM_PAD_ACTION;
    AreaTrigger(6);
    Frames(89);
    EXPECT_TRUE(scene_test::Recorded().messages.empty());
    EXPECT_TRUE(FlagArrayTest(0));
    Frames(5);
    EXPECT_EQ(scene_test::Recorded().messages, language == 0 ? std::vector<int>{0} : std::vector<int>{});
    EXPECT_FALSE(FlagArrayTest(0));
    EXPECT_FALSE(FlagArrayTest(1));
    EXPECT_EQ(Calls("PlShowWeapon"), 2);
    EXPECT_FLOAT_EQ(Carrier(4)->position.x, x0);
    EXPECT_EQ(AreaIsEnabled(6), 1);
  }
}

// The set-up by the flags: carrier A fallen at (-23300, -1008, -25845) turned pi/2 about z with areas 0,
// 3 and 12 off and no ride area; carrier B arrived at x -12500 with area 14 off. Door area 4 marks B
// arrived even when it never travelled.
TEST_F(R310, TheSetUpRestoresTheCarriersFromTheFlags) {
  for (uint32_t flags : {kScene, kScene | kFellA, kScene | kArrivedB}) {
    SCOPED_TRACE(flags);
    Room();
    Start(flags);
    const ModelObject *a = Carrier(3), *b = Carrier(4);
    const bool fell = flags & kFellA, arrived = flags & kArrivedB;
    EXPECT_FLOAT_EQ(a->position.x, fell ? -23300.0f : -20000.0f);
    EXPECT_FLOAT_EQ(a->position.y, fell ? -1008.0f : 0.0f);
    EXPECT_FLOAT_EQ(a->rotation.z, fell ? 1.5707964f : 0.0f);
    for (int area : {0, 3, 12}) EXPECT_EQ(AreaIsEnabled(area), fell ? 0 : 1) << area;
    EXPECT_EQ(AreaFind(1)->callback != nullptr, !fell);
    EXPECT_FLOAT_EQ(b->position.x, arrived ? -12500.0f : -15000.0f);
    EXPECT_EQ(AreaIsEnabled(14), arrived ? 0 : 1);
    EXPECT_EQ(AreaFind(6)->callback != nullptr, !arrived);
    EXPECT_TRUE(StatFlagTest(101));
    EXPECT_FALSE(Faulted());
  }
  Room();
  Start();
  ASSERT_NE(AreaFind(4)->exitHook, nullptr);
  AreaFind(4)->exitHook(0);
  EXPECT_NE(RoomGetState(kRoom)->flags & kArrivedB, 0u);
  Room();
  Start(kScene | kArrivedB);
  EXPECT_FLOAT_EQ(Carrier(4)->position.x, -12500.0f);
}

// Lever 1 (area 11) and lever 4 (area 10) left off while the player stands in their areas are reset
// after 449 frames, every frame from then on; leaving the area or the lever on restarts the count.
TEST_F(R310, LeversLeftOffAreResetPast449Frames) {
  for (int lever : {1, 4}) {
    SCOPED_TRACE(lever);
    EtcReset();
    Room();
    EnemyBase* l = LeverAt(lever);
    LeverAt(lever + 1);
    GateAt(lever == 1 ? 0 : 3);
    Start();
    EXPECT_FALSE(EmLeverIsOn(l));
    const int area = lever == 1 ? 11 : 10;
    PlayerTo(At(area));
    Frames(300);
    PlayerAway();
    Frames(2);
    PlayerTo(At(area));
    Frames(449);
    EXPECT_FALSE(Traced("EmLeverResetChain"));
    Frames(1);
    EXPECT_EQ(Calls("EmLeverResetChain"), 1);
  }
}

// The first visit plays the scene and sets the player down; lever 1 turned on starts its scene 30 frames
// later (status flag 70 while it runs). Its end copies entry 124 over entry 90, and with game flag 2
// entry 190 first (the enemy bound again and given item area 133's item).
TEST_F(R310, TheFirstVisitAndLever1sScene) {
  for (bool item : {false, true}) {
    SCOPED_TRACE(item);
    EtcReset();
    Room();
    EnemyBase* lever = LeverAt(1);
    LeverAt(2);
    GateAt(0);
    SetEntry(124, 0x11)[EM_SET_ENTRY_POSITION] = 24;
    SetEntry(190, 0x11)[EM_SET_ENTRY_POSITION] = 90;
    Placed(90, Vec4{5000.0f, 0.0f, 0.0f, 1.0f});
    Start(0);
    Frames(3);
    EXPECT_NE(RoomGetState(kRoom)->flags & kScene, 0u);
    EXPECT_FLOAT_EQ(player_->position.x, -6877.0f);
    EXPECT_FLOAT_EQ(player_->position.z, -25923.0f);
    EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
    if (item) FlagArraySet(2);
    EmLeverSetOn(lever);
    Frames(29);
    EXPECT_FALSE(StatFlagTest(70));
    Frames(2);
    EXPECT_TRUE(Traced("EffSpawn 1 1"));
    Frames(3);
    EXPECT_FALSE(StatFlagTest(70));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_TRUE(Traced("SndSeRequest 6 2"));
    EXPECT_EQ(g_SystemWork->game.enemySet[90][EM_SET_ENTRY_POSITION], 24);
    FlagArrayClear(2);
  }
}

// The partner's points swing the panels: 0 opens object 8 to -2.0948 and object 10 to -1.745 (sound 20),
// another argument closes them to 0 (sound 19).
TEST_F(R310, ThePartnersPointsSwingThePanels) {
  Room();
  Start();
  for (int area : {8, 9}) {
    SCOPED_TRACE(area);
    ModelPart* part = SetObjGet(area == 8 ? 8 : 10)->parts;
    ASSERT_NE(part, nullptr);
    RoomTaskStart(AreaFind(area)->partnerHook, 0, ROOM_TASK_PLAIN);
    Frames(30);
    EXPECT_FLOAT_EQ(part->rotation.z, area == 8 ? -2.0948f : -1.745f);
    RoomTaskStart(AreaFind(area)->partnerHook, 1, ROOM_TASK_PLAIN);
    Frames(30);
    EXPECT_FLOAT_EQ(part->rotation.z, 0.0f);
  }
  EXPECT_EQ(Calls("SndSeRequest 6 20"), 2);
  EXPECT_EQ(Calls("SndSeRequest 6 19"), 2);
}

}  // namespace

}  // namespace room_st3_r310_test
