// Room 0x332: the set-up of a first visit and of a cleared room (both actors released); the opening and
// the fight's start; the frame's order (a step that starts a task ends the frame without the countdown);
// the two finishes with their movies, scenes, countdown and item; the scene callbacks' countdown; actor A's
// scene with entry 169's type as its wait; actor B's event; the panels' warning, prompt, swing and cycle,
// the shop flag's open panels; the hang's mash and the fall; the devices' aim limits and hit rule, their
// camera records refused; absent blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/room/st3/r332_fight.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/motion/motion.h"
#include "prog/player/iface/pl_iface.h"
#include "room/st3/r332_files.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r332_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x332;
constexpr int kEntryA = 168, kEntryB = 169, kItemFlag = 40;
constexpr char kOpening[] = "EvtPlay event/evd/r332s00.evd", kSceneB[] = "EvtPlay event/evd/r332s20.evd";

// Type 0x31's operations as the room's story characters answer them: slots 9 and 17 as the case sets
// them.
class StoryOps : public EmTypeLeast {
 public:
  int Em31WasEyeHit(EnemyBase*) override { return eyeHit; }
  int Em31IsRiderBelowHalf(EnemyBase*) override { return belowHalf; }
  int eyeHit = 0, belowHalf = 0;
};
// The player in his event state while a device is manned.
struct Ports : scene_test::Recorder {
  uint32_t PlGetStatus() override { return PL_STATUS_EVENT; }
};

class R332 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    EmTypePortBind(&ops_);
    motionScale_ = g_SystemWork->motionScale;
    g_SystemWork->motionScale = 1.0f;  // the player's routines step his motions
  }
  void TearDown() override {
    EmTypePortBind(nullptr);
    g_SystemWork->motionScale = motionScale_;
    for (uint32_t n : {54u, 85u}) GameProgressFlagClear(n);
    for (uint32_t n : {70u, 96u, 103u}) StatFlagClear(n);
    g_SystemWork->game.shopFlags[1] = 0;
    for (uint32_t n = 0; n < 16; ++n) FlagArrayClear(n);
    g_PadChannels[0].button = 0;
    g_PadWork.ON = g_PadWork.TRG = 0;
    St3Countdown(0);
    St3Test::TearDown();
  }
  static void St3Countdown(int frames) {
    if (frames) {
      St3CountdownStart(frames);
      St3CountdownResume();
    } else {
      St3CountdownStop();
    }
  }
  // The room entered with its flags (cleared: progress flag 54), the entries of both actors placed.
  void Start(uint32_t flags = 0, bool cleared = false, const std::vector<int>& absent = {},
             RoomFunction init = R332Init) {
    ClearScene();
    std::vector<BaseObject*> made;  // the last case's devices and links
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) made.push_back(u);
    for (BaseObject* u : made) ObjRelease(&g_SetObjPool, static_cast<ModelObject*>(u));
    SetObjPoolUpdate();
    St3Countdown(3000);
    if (cleared) GameProgressFlagSet(54);
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {0, 5, 6, 9, 132}) areas.push_back(PresenceArea(id));
    for (uint8_t id : {1, 2}) areas.push_back(ScriptArea(id, false));
    areas.push_back(FlagArea(64));
    areas.push_back(FlagArea(65));
    scene_test::AreaDef item = ItemArea(133);
    item.kind = AREA_KIND_ITEM;
    item.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(kItemFlag)},
                 {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
    Build(areas, {item});
    PlayerAway(1.0f);
    SetObjectsAt({7, 10, 15, 16, 17, 18, 32, 33, 36});
    for (const int entry : {kEntryA, kEntryB})
      DwrStoreLE16(SetEntry(entry) + EM_SET_ENTRY_HP, 100);
    St3Test::Start(kRoom, flags, room_test::R332File(absent), init);
  }
  // The opening played and the fight started.
  void Fight() {
    Start();
    ASSERT_TRUE(FramesUntil(R332Frame, "FightStart", 10));
  }
  static void Frames(int n) { RoomFrames(R332Frame, n); }
  static uint32_t RoomFlags() { return RoomGetState(kRoom)->flags; }
  static ModelObject* Unit(int entry) { return ActorEnemyOf(entry); }
  static ModelObject* ActorEnemyOf(int entry) {
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->setNumber == entry && u != g_PlayerUnit) return static_cast<ModelObject*>(u);
    return nullptr;
  }
  StoryOps ops_;
  float motionScale_ = 0.0f;
};

// A first visit: status flag 96, the lift off and area 9 on, lock 116 cleared, entry 169's module asked
// for, set object 7 hidden, area 132 off, both panels flat, four walls, two devices with five links each
// and their camera records, three stands. A cleared room: the countdown resumed, the lift on, lock 116,
// set object 10, the room music and effect 15, and a frame later both actors bound and released.
TEST_F(R332, TheSetUpBuildsTheFightOrTheClearedRoom) {
  Start();
  EXPECT_TRUE(StatFlagTest(96));
  EXPECT_EQ(AreaIsEnabled(0), 0);
  EXPECT_EQ(AreaIsEnabled(9), 1);
  EXPECT_EQ(AreaIsEnabled(132), 0);
  EXPECT_FALSE(RoomDoorUnlockIs(116));
  EXPECT_TRUE(Traced("ReadModuleGet"));
  EXPECT_TRUE(Traced("PanelSet 1 0"));
  EXPECT_TRUE(Traced("PanelSet 1 1"));
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(Calls("HitObjCreate"), 4);
  EXPECT_EQ(Calls("SetObjCreate"), 2 + 10) << "two devices and their links";
  EXPECT_EQ(Calls("ObjCreateSimpleModel"), 3);
  int swept = 0;  // each stand is given block 37 as its sweep motion
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    if (auto* h = dynamic_cast<ObjEnemyHazard*>(static_cast<RoomObject*>(u)); h && h->sweep.base) ++swept;
  EXPECT_EQ(swept, 3);
  EXPECT_FALSE(Traced("St3CountdownResume"));
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>(2, "RoomFault prop model")) << "the fixture has no core data";
}

TEST_F(R332, TheClearedRoomReleasesBothActorsAndOpensTheLift) {
  Start(0, true);
  EXPECT_TRUE(Traced("St3CountdownResume"));
  EXPECT_EQ(AreaIsEnabled(0), 1);
  EXPECT_EQ(AreaIsEnabled(9), 0);
  EXPECT_TRUE(RoomDoorUnlockIs(116));
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  EXPECT_TRUE(Traced("EffSpawn 1 15"));
  Frames(2);
  EXPECT_TRUE(Traced("ActorRelease 2"));
  EXPECT_EQ(Unit(kEntryA), nullptr);
  EXPECT_EQ(Unit(kEntryB), nullptr);
  EXPECT_FALSE(Traced(kOpening));
}

// The opening plays once, binds both actors and starts the fight: both restarted, the panels' tasks, the
// player at the fight's start, the message and the HUD.
TEST_F(R332, TheOpeningStartsTheFightOnce) {
  Fight();
  EXPECT_TRUE(Traced(kOpening));
  EXPECT_NE(RoomFlags() & Flag(0), 0u);
  EXPECT_NE(Unit(kEntryA), nullptr);
  EXPECT_NE(Unit(kEntryB), nullptr);
  EXPECT_EQ(Calls("ActorOp 16"), 2);
  EXPECT_TRUE(Traced("SceMessageEx"));
  EXPECT_NEAR(player_->position.z, 47140.0f, 1.0f);
  Start(Flag(0));
  Frames(5);
  EXPECT_FALSE(Traced(kOpening));
}

// A step that starts a task ends the frame before the countdown's step: the countdown's copy in the
// stage's word stays as it was on that frame and follows on the next.
TEST_F(R332, NoCountdownStepOnAFrameThatStartsATask) {
  Fight();
  St3Countdown(900);
  Frames(1);
  EXPECT_EQ(g_SystemWork->game.scenarioWords[2], 900);
  g_SystemWork->game.scenarioWords[2] = -7;
  ops_.belowHalf = 1;
  Frames(1);
  EXPECT_NE(RoomFlags() & Flag(2), 0u);
  EXPECT_EQ(g_SystemWork->game.scenarioWords[2], -7) << "the frame that started the scene";
  ops_.belowHalf = 0;
  Frames(1);
  EXPECT_EQ(g_SystemWork->game.scenarioWords[2], 900);
}

// The two finishes: global flag 4 (room flag 3 clear) gives movie s41, scene s30 and global flag 15;
// actor A at 0 hit points movie s40 and scene s10. Each then restarts the countdown at 4733, clears the
// room (progress flag 54, the lift on), offers item area 133 and, once it is taken, takes the snapshot.
TEST_F(R332, EachFinishPlaysItsMovieAndSceneAndClearsTheRoom) {
  struct Case {
    bool raised;
    uint32_t flag;
    const char *movie, *scene, *death;
    bool second;
  };
  for (const Case& c : {Case{true, Flag(3), "MovieStart movie/r332s41.sfd", "EvtPlay event/evd/r332s30.evd", "ActorOp 13", true},
                        Case{false, Flag(4), "MovieStart movie/r332s40.sfd", "EvtPlay event/evd/r332s10.evd", "ActorOp 14", false}}) {
    SCOPED_TRACE(c.movie);
    Fight();
    St3Countdown(6000);
    AreaItemMarkTaken(kItemFlag, 0);
    if (c.raised) FlagArraySet(4);
    else static_cast<EnemyBase*>(Unit(kEntryA))->hp = 0;
    ASSERT_TRUE(FramesUntil(R332Frame, "GameSnapshotSave", 30));
    EXPECT_NE(RoomFlags() & c.flag, 0u);
    EXPECT_TRUE(Traced(c.death));
    EXPECT_TRUE(Traced("ActorOp 15"));
    EXPECT_LT(Position(c.movie), Position(c.scene));
    EXPECT_EQ(FlagArrayTest(15) != 0, c.second);
    EXPECT_TRUE(GameProgressFlagTest(54));
    EXPECT_TRUE(GameProgressFlagTest(85));
    EXPECT_EQ(Lines("St3CountdownStart"), std::vector<std::string>{"St3CountdownStart 4733"});
    EXPECT_EQ(AreaIsEnabled(0), 1);
    EXPECT_TRUE(RoomDoorUnlockIs(116));
    EXPECT_LT(Position("AreaTrigger 133"), Position("GameSnapshotSave"));
    EXPECT_FALSE(StatFlagTest(70));
    EXPECT_EQ(SceEventLockDepth(), 0);
    Frames(20);
    EXPECT_EQ(Calls("GameSnapshotSave"), 1);
    EXPECT_EQ(Calls("MovieStart"), 1);
    for (uint32_t n : {4u, 15u}) FlagArrayClear(n);
    GameProgressFlagClear(54);
  }
}

// The ending scenes set the countdown at cut 13 frame 24 (5400) and at their end (4733); a fast-forward
// raises global flag 6; the opening fades in at its first frame and marks its own fast-forward.
TEST_F(R332, TheEndingScenesRestartTheCountdown) {
  Start();
  for (const char* name : {"evt_r332s10_func", "evt_r332s98_func"}) {
    EvtSceneFunc scene = nullptr;
    ASSERT_TRUE(EvtFindFunc(&scene, name));
    St3Countdown(9000);
    EventInstance e{};
    e.phase = EVT_PHASE_FRAME, e.cut = 13, e.frame = 23;
    scene(&e, 0);
    EXPECT_EQ(St3CountdownFrames(), 9000);
    e.frame = 24;
    scene(&e, 0);
    EXPECT_EQ(St3CountdownFrames(), 5400);
    e.phase = EVT_PHASE_END;
    scene(&e, 0);
    EXPECT_EQ(St3CountdownFrames(), 4733);
    e.phase = EVT_PHASE_SKIPPED;
    scene(&e, 0);
    EXPECT_TRUE(FlagArrayTest(6));
    FlagArrayClear(6);
  }
  EvtSceneFunc opening = nullptr;
  ASSERT_TRUE(EvtFindFunc(&opening, "evt_r332s97_func"));
  EventInstance e{};
  e.phase = EVT_PHASE_SKIPPED;
  opening(&e, 0);
  EXPECT_TRUE(FlagArrayTest(5));
}

// Actor A's scene starts once, on its operation 17 or on the held skip combination; it holds global flag
// 11 while it plays and opens area 132. Its wait byte is entry 169's type: any type but 0 waits 2 frames.
TEST_F(R332, ActorAsSceneWaitsTwoFramesForANonZeroType) {
  struct Case {
    uint8_t type;
    bool skipKey;
    int frames;
  };
  for (const Case& c : {Case{0, false, 0}, Case{0x31, false, 2}, Case{EM_ID_PLACEHOLDER, true, 2}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Fight();
    g_SystemWork->game.enemySet[kEntryB][EM_SET_ENTRY_ID] = c.type;  // the type the scene's wait reads
    if (c.skipKey) g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
    else ops_.belowHalf = 1;
    Frames(1);
    EXPECT_NE(RoomFlags() & Flag(2), 0u);
    g_PadChannels[0].button = 0;
    ops_.belowHalf = 0;
    int frames = 0;
    for (; FlagArrayTest(11) && frames < 10; ++frames) Frames(1);
    EXPECT_EQ(frames, c.frames);
    EXPECT_TRUE(Traced(kSceneB));
    EXPECT_EQ(AreaIsEnabled(132), 1);
    ops_.belowHalf = 1;
    Frames(3);
    EXPECT_EQ(Calls(kSceneB), 1);
    ops_.belowHalf = 0;
  }
}

// Actor B's event on its operation 9 answering 1: once, operation 10, the wait for its motion, then
// operation 11 and the lock given back.
TEST_F(R332, ActorBsEventRunsOnceOnItsEyeHit) {
  Fight();
  ops_.eyeHit = 1;
  Frames(1);
  EXPECT_NE(RoomFlags() & Flag(5), 0u);
  ASSERT_TRUE(FramesUntil(R332Frame, "ActorOp 11", 10));
  EXPECT_LT(Position("ActorOp 10"), Position("ActorOp 11"));
  EXPECT_TRUE(Traced("EffKillAll"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FALSE(FlagArrayTest(11));
  Frames(5);
  EXPECT_EQ(Calls("ActorOp 10"), 1);
}

// The panels' cycle: 180 frames of warning, then open; 120 frames later closed; standing on it at the
// warning's end makes the player fall. The prompt shows from frame 120 while he stands on it; stepped on
// after 150, the count is held at 150 so that it shows 30 frames.
TEST_F(R332, APanelWarnsThenOpensAndTheLateStepHoldsItsCount) {
  struct Case {
    int stepOn;  // the warning frame the player steps on panel 0 (-1 never)
    int opensAt;
    bool falls;
  };
  for (const Case& c : {Case{-1, 180, false}, Case{0, 180, true}, Case{165, 195, true}}) {
    SCOPED_TRACE(c.stepOn);
    Fight();
    Trace().clear();
    int frame = 0, prompts = 0;
    for (; frame < 400 && !Traced("PanelSwing 0 0"); ++frame) {
      if (frame == c.stepOn) PlayerTo(FlagAt(64), 1.0f);
      Frames(1);
      prompts += g_ActionPrompts.count > 0 ? 1 : 0;
    }
    EXPECT_NEAR(frame, c.opensAt, 1);
    EXPECT_EQ(Traced("PlSetExtRoutine fall"), c.falls);
    if (c.stepOn >= 0) {
      EXPECT_GE(prompts, 30);
    }
    EXPECT_EQ(AreaIsEnabled(5), 1);
    PlayerAway(1.0f);
    int closed = 0;
    for (; closed < 300 && !Traced("PanelSwing 1 0"); ++closed) Frames(1);
    EXPECT_NEAR(closed, 10 + 5 + 120, 2) << "open, shake, wait";
  }
}

// The grab pair answered on the prompt (one newly pressed, the other held) takes the hang by the side;
// global flag 11 holds the warning.
TEST_F(R332, TheGrabPairTakesTheHangAndFlag11HoldsTheWarning) {
  Fight();
  PlayerTo(FlagAt(64), 1.0f);
  FlagArraySet(11);
  Frames(300);
  EXPECT_FALSE(Traced("PanelSwing 0 0"));
  FlagArrayClear(11);
  Frames(125);
  g_PadWork.ON = PROMPT_BUTTON_E;
  g_PadWork.TRG = PROMPT_BUTTON_D;
  Frames(1);
  g_PadWork.ON = g_PadWork.TRG = 0;
  EXPECT_TRUE(Traced("PlSetExtRoutine hang 2"));
  EXPECT_TRUE(FlagArrayTest(3));
  EXPECT_TRUE(FramesUntil(R332Frame, "PanelSwing 0 0", 5));
  Frames(60);
  EXPECT_FALSE(Traced("PanelSwing 1 0")) << "the cycle waits while the player hangs";
}

// The shop flag opens both panels at once and stops their cycles.
TEST_F(R332, TheShopFlagOpensBothPanelsForGood) {
  Fight();
  ShopFlagSet(36);
  Frames(1);
  EXPECT_TRUE(Traced("PanelSet 0 0"));
  EXPECT_TRUE(Traced("PanelSet 0 1"));
  EXPECT_EQ(AreaIsEnabled(5), 1);
  EXPECT_EQ(AreaIsEnabled(6), 1);
  Frames(400);
  EXPECT_EQ(Calls("PanelSwing"), 0);
  EXPECT_EQ(Calls("PanelSet 0"), 2);
}

// The hang: presses from the hang motion's frame 40 count; after 90 frames of the climb 10 are not enough
// (the game over in 40 frames), 11 climb back and give the player back.
TEST_F(R332, TheHangNeedsElevenPressesFromFrame40) {
  for (const int presses : {10, 11}) {
    SCOPED_TRACE(presses);
    Start();
    Trace().clear();
    player_->routine[2] = 0;
    int pressed = 0;
    for (int frame = 0; frame < 400 && !Traced("PlClearExtRoutine") && !Traced("GameOverStart 40 1"); ++frame) {
      const bool counts = player_->routine[2] == 2 || (player_->routine[2] == 1 && player_->motion.currentTime >= 40.0f);
      g_PadWork.TRG = frame % 2 == 0 && (frame < 20 || (counts && pressed < presses)) ? ROOM_PAD_ACTION : 0;
      if (counts && g_PadWork.TRG) ++pressed;
      R332HangRoutine(player_);
    }
    g_PadWork.TRG = 0;
    EXPECT_EQ(Lines("MashCount"), std::vector<std::string>{"MashCount " + std::to_string(presses)});
    EXPECT_EQ(Traced("GameOverStart 40 1"), presses == 10);
    EXPECT_EQ(Traced("PlClearExtRoutine"), presses == 11);
    FlagArrayClear(3);
  }
}

// The fall: the input locked, global flag 12, the player falling faster each frame; 40 frames after the
// fade the game over and status flag 103.
TEST_F(R332, TheFallEndsInTheGameOver) {
  Start();
  player_->routine[2] = 0;
  const float y0 = player_->position.y;
  for (int frame = 0; frame < 200 && !Traced("GameOverStart 0 1"); ++frame) R332FallRoutine(player_);
  EXPECT_TRUE(Traced("PadLock"));
  EXPECT_TRUE(FlagArrayTest(12));
  EXPECT_TRUE(Traced("GameOverStart 0 1"));
  EXPECT_TRUE(StatFlagTest(103));
  EXPECT_LT(player_->position.y, y0 - 1000.0f);
}

// The devices' aim: device 0 from -15 to 35, device 1 from 165 to -145 through 180, each button turning
// 2.5 degrees only while the yaw lies inside in its direction.
TEST_F(R332, TheDevicesAimWithinTheirLimits) {
  struct Case {
    int device;
    float yaw;
    uint64_t on;
    float turn;
  };
  constexpr uint64_t kUp = 0x8, kDown = 0x4;
  for (const Case& c : {Case{0, 0.0f, kUp, 2.5f}, Case{0, 35.0f, kUp, 0.0f}, Case{0, 34.0f, kUp, 2.5f},
                        Case{0, -15.0f, kDown, 0.0f}, Case{0, -14.0f, kDown, -2.5f}, Case{1, 180.0f, kUp, 2.5f},
                        Case{1, -180.0f, kDown, -2.5f}, Case{1, -147.5f, kUp, 2.5f}, Case{1, -145.0f, kUp, 0.0f},
                        Case{1, 165.0f, kDown, 0.0f}, Case{1, 166.0f, kDown, -2.5f}, Case{0, 10.0f, kUp | kDown, 0.0f}}) {
    EXPECT_FLOAT_EQ(R332AimTurn(c.device, c.yaw, c.on), c.turn) << c.device << " " << c.yaw << " " << c.on;
  }
}

// A manned device from area 1: the mount, the aim, square fires and lowers the base; actor B near enough
// with hit points is a hit (its operation 18 with the device), far off a miss; the base is raised again
// with area 1 back on (the fixture has no core data, so the device has no head to strike with: the loop
// case strikes).
TEST_F(R332, ADeviceThrowHitsActorBWithinItsReachOrMisses) {
  Ports ports;
  ScePortsBindAll(&ports);
  for (const bool near : {true, false}) {
    SCOPED_TRACE(near);
    Fight();
    EnemyBase* b = static_cast<EnemyBase*>(Unit(kEntryB));
    ASSERT_NE(b, nullptr);
    Place(b, near ? Vec4{0.0f, 0.0f, 5000.0f, 1.0f} : Vec4{0.0f, 0.0f, 20000.0f, 1.0f});
    std::vector<ModelObject*> devices;
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (static_cast<ModelObject*>(u)->motion.camera) devices.push_back(static_cast<ModelObject*>(u));
    ASSERT_EQ(devices.size(), 2u) << "the devices carry their camera records";
    AreaTrigger(1);
    for (int frame = 0; frame < 200 && Calls("SndSeRequest 6 2") < 2; ++frame) {
      g_PadWork.TRG = frame == 40 ? ROOM_PAD_ACTION : 0;
      MotUpdate(player_);
      for (ModelObject* d : devices) MotUpdate(d);
      Frames(1);
    }
    g_PadWork.TRG = 0;
    Frames(60);
    EXPECT_TRUE(Traced(near ? "DeviceThrow 0 hit" : "DeviceThrow 0 miss"));
    EXPECT_EQ(Traced("ActorOp 18 0"), near);
    EXPECT_TRUE(Traced("PlSetMotionByHealth") || !near);
    EXPECT_EQ(AreaIsEnabled(1), 1) << "the base raised again (no head here to strike)";
  }
  ScePortsBindAll(nullptr);
  scene_test::InstallRecorder();
}

// A throw hits nearer than its head's reach + 8944.27 a target with 1 hit point or more.
TEST_F(R332, ADeviceHitsWithinItsReachAndOnlyALivingTarget) {
  const Vec4 root{0.0f, 0.0f, 0.0f, 1.0f}, end{300.0f, 50.0f, 400.0f, 1.0f};  // reach 500
  EXPECT_TRUE(R332DeviceHits(root, end, Vec4{9444.0f, 0.0f, 0.0f, 1.0f}, 1));
  EXPECT_FALSE(R332DeviceHits(root, end, Vec4{9445.0f, 0.0f, 0.0f, 1.0f}, 1));
  EXPECT_FALSE(R332DeviceHits(root, end, Vec4{0.0f, 0.0f, 100.0f, 1.0f}, 0));
}

// The devices' camera records refused (the area used up but for a hole the work block fills): none is
// stored, one line names each device, and the room runs on.
TEST_F(R332, ARefusedCameraRecordIsNotStored) {
  Start();
  static uint32_t work = 0;
  const uint8_t state = g_SystemWork->gameState[0];
  g_SystemWork->gameState[0] = GAME_STATE_ROOM;  // the work block's size as the room state reads it
  const void* block = RoomWorkCurrent(&work);
  g_SystemWork->gameState[0] = state;
  ASSERT_NE(block, nullptr);
  testing::internal::CaptureStderr();
  Start(0, false, {}, [] {
    void* hole = MemAlloc(work, "hole", 0, 0, MEM_AREA_CURRENT, 16);
    std::vector<void*> taken;
    for (uint32_t size = 0x10000; size >= 16; size /= 2)
      while (void* p = MemAlloc(size, "fill", 0, 0, MEM_AREA_CURRENT, 16)) taken.push_back(p);
    MemFree(hole);
    R332Init();
    for (void* p : taken) MemFree(p);
  });
  Frames(30);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Calls("RoomFault no work block"), 0);
  EXPECT_EQ(Calls("RoomFault device 0 camera record"), 1);
  EXPECT_EQ(Calls("RoomFault device 1 camera record"), 1);
  EXPECT_EQ(Calls("SetObjCreate"), 2 + 10);
  for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
    EXPECT_EQ(static_cast<ModelObject*>(u)->motion.camera, nullptr);
}

// Absent blocks: each step they serve is skipped with a line naming the file and the block, the rest of
// the set-up still runs.
TEST_F(R332, AbsentBlocksSkipTheirStepsWithALine) {
  testing::internal::CaptureStderr();
  Start(0, false, {14, 35, 59});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("st3/r332.dat: wall block 14"), std::string::npos) << errors;
  EXPECT_NE(errors.find("st3/r332.dat: stand blocks 35 and 36"), std::string::npos) << errors;
  EXPECT_NE(errors.find("block 59"), std::string::npos) << errors;
  EXPECT_EQ(Calls("HitObjCreate"), 0);
  EXPECT_EQ(Calls("ObjCreateSimpleModel"), 0);
  EXPECT_EQ(Calls("SetObjCreate"), 12);
  ASSERT_TRUE(FramesUntil(R332Frame, "FightStart", 10));
}

}  // namespace

}  // namespace room_st3_r332_test
