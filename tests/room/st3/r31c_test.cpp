// Room 0x31c: the pieces' places at set-up by the room's flags and door-unlock flag 22; lever B's scene
// sending piece 127 out (its sounds, step, collision and unlock flag 117); the lift called back (piece
// 109's growing return, its shake and settle, the checkpoint it arms); the wrecked gate set; the chapter
// end at area 0; absent blocks. The key items and their panel; the ally's talks with their answer
// prompt; the quick-time scene's prompt and mark; the foe's countdown and its outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <new>

#include "prog/enemy/actor/actor_ally_foe.h"
#include "prog/game/states/gameover.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/area/area_prompt.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/collision/hit_system.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3m_files.h"
#include "room/st3/st3mid_hold.h"

namespace room_st3_r31c_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x31c;

class R31c : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    EtcReset();
    scene_test::Recorded() = scene_test::Calls{};
    Build({ScriptArea(0), ScriptArea(6), ScriptArea(7), ScriptArea(11), ScriptArea(12), ScriptArea(17), ScriptArea(20),
           ScriptArea(21), ScriptArea(22), ScriptArea(23), ScriptArea(25), ScriptArea(26), PresenceArea(14),
           ScriptArea(16, false), ScriptArea(24), ScriptArea(27), ScriptArea(28)},
          {ItemArea(128), PickupArea(129), PickupArea(130), ItemArea(135), ItemArea(143)});
    PlayerAway();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolInit(40);  // the last case's targets and walls gone
    HitSystemInit(0, 32, nullptr, 0);
    HitSystemInit(1, 32, nullptr, 0);
    SetObjectsAt({105, 106, 109, 120, 121, 123, 124, 125, 126, 127, 128, 140, 141, 145, 150, 151, 153, 154, 160, 180,
                  181, 200});
    leverA_ = LeverAt(17);
    leverB_ = LeverAt(18);
    DoorAt(8);
    if (beforeInit_) beforeInit_();
    St3Test::Start(kRoom, flags, room_test::R31cFile(absent), R31cInit);
  }
  std::function<void()> beforeInit_;  // what a case places after the scene is cleared
  static void Frames(int n) { RoomFrames(R31cFrame, n); }
  // An item area of the item kind (item flag id - 89), so that its item can be marked taken.
  static scene_test::AreaDef PickupArea(int id) {
    scene_test::AreaDef a = ItemArea(id);
    a.kind = AREA_KIND_ITEM;
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 89))},
              {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
    return a;
  }
  static void Take(int id) { AreaItemMarkTaken(id - 89, 0); }
  // No item taken yet (a pickup offered for an item already taken would hold the tasks).
  static void Untaken() { std::memset(g_SystemWork->game.itemFlags, 0, sizeof g_SystemWork->game.itemFlags); }
  // The callback attached to an item area run as its entry would run it (a trigger offers the item).
  static void Fire(int id) {
    AreaRecord* a = AreaFind(id);
    ASSERT_NE(a, nullptr);
    AreaDispatchRun(a, nullptr, AreaDispatchKind(a));
  }
  // Set object n's coordinate along an axis (0 x, 1 y, 2 z) less its home (1000 n, 0, 30000).
  static float Off(int n, int axis) {
    const Vec4& p = SetObjGet(n)->position;
    return axis == 0 ? p.x - 1000.0f * n : axis == 1 ? p.y : p.z - 30000.0f;
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  EnemyBase* leverA_ = nullptr;
  EnemyBase* leverB_ = nullptr;
};

// Each piece where the room's flags put it at set-up: 121, 123 and 109 out (121 holding door-unlock flag
// 113), 109 home again once the lift was called back, 128 out and panel 181 shown after the upper
// route, 120 out (holding 111) once the items are fitted.
TEST_F(R31c, TheSetUpPutsEachPieceWhereTheFlagsSay) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool itemsFitted;
    float out109, out128, out120;
    bool panel;
  };
  const Case cases[] = {{"first", 0, false, 3200.0f, 0.0f, 0.0f, false},
                        {"lift back", Flag(17), false, 0.0f, 0.0f, 0.0f, false},
                        {"upper route", Flag(17) | Flag(24), false, 0.0f, 2900.0f, 0.0f, true},
                        {"items fitted", 0, true, 3200.0f, 0.0f, 3333.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.itemsFitted) RoomDoorUnlockOn(22); else RoomDoorUnlockOff(22);
    RoomDoorUnlockOff(111);
    Start(c.flags);
    EXPECT_FLOAT_EQ(Off(121, 1), 3000.0f);
    EXPECT_FLOAT_EQ(Off(123, 2), 3583.0f);
    EXPECT_FLOAT_EQ(Off(109, 1), c.out109);
    EXPECT_FLOAT_EQ(Off(128, 1), c.out128);
    EXPECT_FLOAT_EQ(Off(120, 0), c.out120);
    EXPECT_FLOAT_EQ(Off(127, 1), 0.0f);
    EXPECT_TRUE(RoomDoorUnlockIs(113));
    EXPECT_EQ(RoomDoorUnlockIs(111) != 0, c.itemsFitted);
    EXPECT_TRUE(RoomDoorUnlockIs(112)) << "door 8 may be used";
    EXPECT_EQ(Shown(181), c.panel);
    EXPECT_TRUE(GameProgressFlagTest(82));
    EXPECT_FALSE(Faulted());
  }
  RoomDoorUnlockOff(22);
}

// Lever B pulled: room flag 19, its scene (camera 20, effect 18) and piece 127 out: sound 5, 45 a frame
// down to -2700 (exact), sound 6 on arrival, its collision off and door-unlock flag 117 then set.
TEST_F(R31c, LeverBSendsPiece127OutWithItsSoundsAndUnlockFlag) {
  RoomDoorUnlockOff(117);
  Start(0);
  Frames(1);
  ASSERT_NE(leverB_, nullptr);
  EXPECT_EQ(EmLeverGetState(leverB_), LEVER_OFF) << "both levers off at set-up";
  EmLeverSetOn(leverB_);
  Frames(3);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(19), 0u);
  EXPECT_TRUE(Traced("CamSetById 20"));
  EXPECT_TRUE(Traced("EffSpawn 1 18"));
  Frames(20);
  EXPECT_LT(Off(127, 1), 0.0f);
  EXPECT_GT(Off(127, 1), -2700.0f) << "on its way";
  EXPECT_FALSE(RoomDoorUnlockIs(117));
  Frames(60);
  EXPECT_FLOAT_EQ(Off(127, 1), -2700.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(117));
  const auto& sounds = scene_test::Recorded().sounds;
  EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{6, 5}, {6, 6}}));
  EXPECT_EQ(SceEventLockDepth(), 0) << "the scene released";
  RoomDoorUnlockOff(117);
}

// Area 25 calls the lift back: door-unlock flags 122 and 123 cleared, camera 32, piece 109 returns with
// sound 7 at 40 a frame growing by 20 (so faster each frame), stops exactly home with sound 8, shakes 5
// frames within 20 of home, stands home and settles 30 frames; its end arms area 26, whose checkpoint
// sets room flag 17 and saves once.
TEST_F(R31c, TheLiftCalledBackReturnsFasterShakesAndArmsItsCheckpoint) {
  RoomDoorUnlockOn(122);
  RoomDoorUnlockOn(123);
  Start(0);
  AreaTrigger(25);
  Frames(2);
  EXPECT_FALSE(RoomDoorUnlockIs(122));
  EXPECT_FALSE(RoomDoorUnlockIs(123));
  EXPECT_TRUE(Traced("CamSetById 32"));
  std::vector<float> ys;
  for (int i = 0; i < 14; ++i) ys.push_back(Off(109, 1)), Frames(1);
  for (size_t i = 2; i < ys.size(); ++i) EXPECT_GT(ys[i - 1] - ys[i], ys[i - 2] - ys[i - 1] - 1e-3f) << i;
  EXPECT_TRUE(FramesUntil(R31cFrame, "SndSeRequest 6 8", 10));
  EXPECT_FLOAT_EQ(Off(109, 1), 0.0f);
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    EXPECT_LE(std::fabs(Off(109, 1)), 20.0f);
  }
  Frames(1);
  EXPECT_FLOAT_EQ(Off(109, 1), 0.0f);
  Frames(40);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(scene_test::Recorded().sounds.front(), (std::pair<int, int>{6, 7}));
  AreaTrigger(26);
  Frames(2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(17), 0u);
  EXPECT_EQ(Count("GameSnapshotSave"), 1);
  AreaTrigger(26);
  Frames(2);
  EXPECT_EQ(Count("GameSnapshotSave"), 1) << "saved once";
}

// Progress flag 67: the gate set hidden, the wreck shown, areas 135 and 143 off; otherwise the reverse.
TEST_F(R31c, TheWreckedGateSetFollowsProgressFlag67) {
  for (bool wrecked : {false, true}) {
    SCOPED_TRACE(wrecked);
    if (wrecked) GameProgressFlagSet(67); else GameProgressFlagClear(67);
    Start(0);
    for (int n : {180, 150, 124, 123, 128, 109, 160}) EXPECT_EQ(Shown(n), !wrecked) << n;
    EXPECT_EQ(Shown(200), wrecked);
    EXPECT_EQ(AreaIsEnabled(135), wrecked ? 0 : 1);
    EXPECT_EQ(AreaIsEnabled(143), wrecked ? 0 : 1);
  }
  GameProgressFlagClear(67);
}

// Without its collision blocks or a target's model the room still sets up: one fault line a missing
// block's step, the pieces still placed.
TEST_F(R31c, AbsentBlocksSkipTheirStepsWithAFaultLine) {
  Start(0, {1, 14, 28});
  EXPECT_TRUE(Traced("RoomFault collision block 1 entry 7"));
  EXPECT_TRUE(Traced("RoomFault collision block 14 entry 4"));
  EXPECT_TRUE(Faulted());
  EXPECT_FLOAT_EQ(Off(121, 1), 3000.0f);
  Frames(30);
}

// Area 0 fades slot 1 to black over 30 frames and ends chapter 16 once (room flag 20); area 7 plays the first cut-scene once (room flag 0) and
// arms area 20's second scene. Entered again with the flag, neither area is armed.
TEST_F(R31c, TheChapterEndAndTheFirstScenePlayOnce) {
  struct Case {
    int area;
    uint32_t flag;
    const char* line;
  };
  for (const Case& c : {Case{0, 20, "SceChapterEnd"}, Case{7, 0, "EvtPlay event/evd/r31cs00.evd"}}) {
    SCOPED_TRACE(c.area);
    Start(0);
    AreaTrigger(c.area);
    Frames(5);
    EXPECT_TRUE(Traced(c.line));
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(c.flag), 0u);
    if (c.area == 0) {
      ASSERT_FALSE(scene_test::Recorded().fades.empty());
      EXPECT_EQ(scene_test::Recorded().fades.front(), 1030) << "fade slot 1 to black before the chapter end";
    }
    if (c.area == 7) {
      EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
      EXPECT_TRUE(AreaIsEnabled(20));
    }
    Start(Flag(c.flag));
    AreaTrigger(c.area);
    Frames(5);
    EXPECT_FALSE(Traced(c.line));
  }
}

// Area 20's second scene plays once (room flag 2): played out, it offers area 128's item and waits for
// it, then returns piece 121 under camera 19. The scene's skipped phase, and only that, raises game flag
// 0, which its end reads (item 133 and shop flag 30 given at once).
TEST_F(R31c, TheSecondSceneOffersItsItemAndItsSkipRaisesGameFlagZero) {
  Start(Flag(0));
  AreaTrigger(20);
  Frames(5);
  ASSERT_TRUE(Traced("EvtPlay event/evd/r31cs02.evd"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  EXPECT_TRUE(Traced("AreaTrigger 128") || AreaIsEnabled(128));
  EXPECT_FALSE(Traced("ItemAdd"));
  EXPECT_FALSE(Traced("CamSetById 19")) << "waiting for the item";
  AreaTrigger(20);
  Frames(5);
  EXPECT_EQ(Calls("EvtPlay event/evd/r31cs02.evd"), 1) << "once";
  for (const char* name : {"evt_r31cs00_func", "evt_r31cs02_func"}) {
    SCOPED_TRACE(name);
    EvtSceneFunc scene = nullptr;
    ASSERT_TRUE(EvtFindFunc(&scene, name));
    EventInstance e{};
    for (uint8_t phase : {EVT_PHASE_START, EVT_PHASE_FRAME, EVT_PHASE_END, EVT_PHASE_SKIPPED}) {
      FlagArrayClear(0);
      e.phase = phase;
      scene(&e, 0);
      EXPECT_EQ(FlagArrayTest(0) != 0, phase == EVT_PHASE_SKIPPED) << int{phase};
    }
  }
  FlagArrayClear(0);
}

// Area 17 before the ally's arrival opens door 8 once (global flag 1, door-unlock flag 112 cleared for
// the ally's walk, room sound 18, message 2); a second visit only plays room sound 17.
TEST_F(R31c, TheDoorAreaOpensTheDoorOnceThenOnlyPlaysItsShutSound) {
  FlagArrayClear(1);
  Start(0);
  AreaTrigger(17);
  Frames(20);
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_FALSE(RoomDoorUnlockIs(112));
  EXPECT_TRUE(Traced("CamSetById 17"));
  const auto& sounds = scene_test::Recorded().sounds;
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), std::pair<int, int>{6, 18}), sounds.end());
  EXPECT_EQ(std::find(sounds.begin(), sounds.end(), std::pair<int, int>{6, 17}), sounds.end());
  EXPECT_EQ(SceEventLockDepth(), 0);
  AreaTrigger(17);
  Frames(20);
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), std::pair<int, int>{6, 17}), sounds.end());
  EXPECT_EQ(SceEventLockDepth(), 0);
  FlagArrayClear(1);
}

// Each guard area binds its entries (selector 7) and then its follow-up: area 11 the ambush under camera
// 30, area 12 switches area 21 off, area 21 area 11. The ambush plays once (room flag 21).
TEST_F(R31c, TheGuardAreasBindTheirEntriesAndTheirFollowUps) {
  struct Case {
    int area;
    std::vector<int> entries;
    int off;
    bool ambush;
  };
  const Case cases[] = {{6, {18, 29, 24}, 0, false}, {11, {18, 29}, 0, true}, {12, {35, 33, 21}, 21, false},
                        {21, {37, 38}, 11, false},   {22, {24, 32}, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    Start(0);
    AreaTrigger(c.area);
    Frames(10);
    std::vector<std::string> binds;
    for (int e : c.entries) binds.push_back("ActorBindEnemy " + std::to_string(e) + " none");
    std::vector<std::string> traced;
    for (const std::string& l : Lines("ActorBindEnemy "))
      if (l != "ActorBindEnemy 25 none") traced.push_back(l);
    EXPECT_EQ(traced, binds);
    if (c.off) { EXPECT_EQ(AreaIsEnabled(c.off), 0); }
    EXPECT_EQ(Traced("CamSetById 30"), c.ambush);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(21)) != 0, c.ambush);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

// Standing in area 14 more than 300 frames in a row brings guards 11 and 12 (entries 27 and 30) and the
// ambush under cameras 28 and 29; leaving the area starts the count again.
TEST_F(R31c, TheAmbushWaitsForThreeHundredFramesInAreaFourteen) {
  Start(0);
  PlayerTo(At(14));
  Frames(200);
  PlayerAway();
  Frames(2);
  PlayerTo(At(14));
  Frames(200);
  EXPECT_FALSE(Traced("ActorBindEnemy 27 none")) << "the count started again";
  Frames(110);
  EXPECT_TRUE(Traced("ActorBindEnemy 27 none"));
  EXPECT_TRUE(Traced("ActorBindEnemy 30 none"));
  Frames(10);
  EXPECT_TRUE(Traced("CamSetById 28"));
  EXPECT_TRUE(Traced("CamSetById 29"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(21), 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// ---- The targets ------------------------------------------------------------------------------------

// The scenario ports with each placed effect recorded (its number, place and yaw).
struct PlacedEffects : scene_test::Recorder {
  struct Placed {
    int number;
    Vec4 at;
    float yaw;
  };
  std::vector<Placed> placed;
  void EffSpawn(ModelObject* owner, int joint, const Vec4* at, const Vec4* turn, int bank, int number, uint32_t id,
                uint32_t group, const void* a, const void* b) override {
    if (at) placed.push_back({number, *at, turn ? turn->y : 0.0f});
    Recorder::EffSpawn(owner, joint, at, turn, bank, number, id, group, a, b);
  }
};

// The room with the core package's common model (slots 7 and 8), so that the first scene's flag gives
// each target its prop.
class R31cTargets : public R31c {
 protected:
  void SetUp() override {
    R31c::SetUp();
    LoadCommonModel();
    ScePortsBindAll(&ports_);
  }
  // Entered after the first scene, the last case's props, levers and door gone.
  void Begin() {
    std::vector<BaseObject*> left;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (o != g_PlayerUnit) left.push_back(o);
    for (BaseObject* o : left) g_EnemyPool.ReleaseNow(o);
    Start(Flag(0));
    ports_.placed.clear();
  }
  static std::vector<EnemyBase*> Props() {
    std::vector<EnemyBase*> out;
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (AnimPropOf(static_cast<EnemyBase*>(o))) out.push_back(static_cast<EnemyBase*>(o));
    return out;
  }
  // The prop hung on the target standing at (x, z).
  static EnemyBase* PropAt(float x, float z) {
    for (EnemyBase* p : Props()) {
      const ModelObject* on = AnimPropOf(p)->target.Get();
      if (on && on->position.x == x && on->position.z == z) return p;
    }
    return nullptr;
  }
  // A hit of the kind reported by the prop: taken in a frame, a target brought down in the next.
  static void Hit(EnemyBase* prop, uint8_t kind) {
    EmAnimProp* a = AnimPropOf(prop);
    a->hitRecord.kind = kind;
    a->event = 1;
    Frames(2);
  }
  PlacedEffects ports_;
};

// Each target carries its prop. Target 7 (500 points): the no-damage kinds take nothing; kinds 7, 8 and
// 33 take 25 with hit effect 5, the other kinds 25 with effect 4, kinds 13, 18 and 19 take 250 (two bring
// it down). The 1000-point targets (5 and 1) take four 250s. A target down sets room flag 7 + its index
// and leaves its wreck at its own place and yaw: by its kind and whether the last hit was a 250 (kind 2:
// 7 or 6, kind 0: 3 or 2, kind 1: 1 or 0).
TEST_F(R31cTargets, ATargetFallsByItsHitKindsAndItsLastHitChoosesTheWreck) {
  struct Case {
    const char* name;
    int target;
    Vec4 at;
    float yaw;
    std::vector<uint8_t> hits;
    size_t falls;  // the hit that brings it down, 0 none
    int effect5, effect4, wreck;
  };
  const Vec4 t7{-1245.0f, 0.0f, 7546.0f, 1.0f}, t5{-676.0f, 2000.0f, -521.0f, 1.0f}, t1{7684.0f, 2000.0f, -548.0f, 1.0f};
  const std::vector<uint8_t> none = {0, 14, 20, 21, 22, 23, 25, 31, 32, 42, 0, 14, 20, 21, 22, 23, 25, 31, 32, 42};
  std::vector<uint8_t> small5, small4, heavyThenSmall = {19}, threeHeavyThenSmall = {13, 18, 19};
  for (int i = 0; i < 20; ++i) small5.push_back(std::vector<uint8_t>{7, 8, 33}[i % 3]);
  for (int i = 0; i < 20; ++i) small4.push_back(std::vector<uint8_t>{1, 9, 40}[i % 3]);
  for (int i = 0; i < 10; ++i) heavyThenSmall.push_back(7), threeHeavyThenSmall.push_back(1);
  const Case cases[] = {
      {"no damage", 7, t7, 0.0f, none, 0, 0, 0, -1},
      {"25 with effect 5", 7, t7, 0.0f, small5, 20, 20, 0, 6},
      {"25 with effect 4", 7, t7, 0.0f, small4, 20, 0, 20, 6},
      {"two 250s", 7, t7, 0.0f, {13, 18}, 2, 0, 0, 7},
      {"a 250 then 25s", 7, t7, 0.0f, heavyThenSmall, 11, 10, 0, 6},
      {"kind 0: four 250s", 5, t5, 0.0f, {13, 18, 19, 13}, 4, 0, 0, 3},
      {"kind 0: a 25 last", 5, t5, 0.0f, threeHeavyThenSmall, 13, 0, 10, 2},
      {"kind 1: four 250s", 1, t1, 1.5707964f, {13, 13, 13, 13}, 4, 0, 0, 1},
      {"kind 1: a 25 last", 1, t1, 1.5707964f, threeHeavyThenSmall, 13, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Begin();
    ASSERT_EQ(Props().size(), 8u) << "a prop on each target";
    EnemyBase* prop = PropAt(c.at.x, c.at.z);
    ASSERT_NE(prop, nullptr);
    const uint32_t down = Flag(7 + c.target);
    for (size_t i = 0; i < c.hits.size(); ++i) {
      Hit(prop, c.hits[i]);
      ASSERT_EQ((RoomGetState(kRoom)->flags & down) != 0, c.falls != 0 && i + 1 >= c.falls) << "hit " << i + 1;
    }
    EXPECT_EQ(Count("EmSpawnHitEffect 1 5"), c.effect5);
    EXPECT_EQ(Count("EmSpawnHitEffect 1 4"), c.effect4);
    std::vector<PlacedEffects::Placed> wrecks;
    for (const auto& e : ports_.placed)
      if (e.number == c.wreck) wrecks.push_back(e);
    if (c.wreck < 0) {
      EXPECT_TRUE(ports_.placed.empty());
      continue;
    }
    ASSERT_EQ(wrecks.size(), 1u) << "one wreck";
    EXPECT_FLOAT_EQ(wrecks[0].at.x, c.at.x);
    EXPECT_FLOAT_EQ(wrecks[0].at.y, c.at.y);
    EXPECT_FLOAT_EQ(wrecks[0].at.z, c.at.z);
    EXPECT_FLOAT_EQ(wrecks[0].yaw, c.yaw);
  }
}

// ---- The key items, the talks, the quick-time scene and the countdown ----------------------------------

// What the room asked the story characters, kept outside them: a stand-in lives in pool memory that the
// next set-up takes over without destroying it.
std::vector<std::string>& Asked() {
  static std::vector<std::string> asked;
  return asked;
}

// A story character of the room data (the ally of entry 25, the foe of entry 19) answering the talks' and
// the foe's operations as the test sets them, recording what the room asked.
class StoryStandIn : public EnemyBase, public EmAllyTalkScript, public EmFoeScript {
 public:
  bool TalkReady(int) override { return talkReady; }
  void TalkPose(int t) override { Asked().push_back("pose " + std::to_string(t)); }
  void TalkEnd(int t) override { Asked().push_back("end " + std::to_string(t)); }
  bool FoeReady() override { return true; }
  void FoeDownStart() override { Asked().push_back("down"); }
  void FoeDownEnd() override { Asked().push_back("down end"); }
  bool talkReady = true;
};

class R31cLater : public R31c {
 protected:
  void SetUp() override {
    R31c::SetUp();
    ItemInventoryInit();
    ItemInventoryClear();
    RoomDoorUnlockOff(22);
    GameProgressFlagClear(67);
    for (uint32_t f : {0u, 1u, 3u, 4u, 5u, 6u}) FlagArrayClear(f);
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.qteMark = 0;
    CountdownStop();
  }
  void TearDown() override {
    CountdownStop();
    g_SystemWork->game.enemySetList = 6;
    R31c::TearDown();
  }
  // A stand-in placed for entry n of the current list, active.
  static StoryStandIn* Story(int n) {
    static scenario_test::Bytes pack(64, 0);
    auto* u = enemy_test::BuildOnPack<StoryStandIn>(pack, [](void* slot) { return new (slot) StoryStandIn() ? 1 : 0; });
    if (!u) return nullptr;
    SetEntry(n)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    u->id = EM_ID_PLACEHOLDER;
    u->hp = 100;
    u->setNumber = static_cast<uint8_t>(n);
    u->stateBits |= 1u << 5;
    u->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
    return u;
  }
  static const ActionPromptEntry* Prompt(int caption) {
    for (int i = 0; i < g_ActionPrompts.count; ++i)
      if (g_ActionPrompts.entries[i].caption == caption) return &g_ActionPrompts.entries[i];
    return nullptr;
  }
  static bool Has(const std::pair<int, int>& sound) {
    const auto& s = scene_test::Recorded().sounds;
    return std::find(s.begin(), s.end(), sound) != s.end();
  }
  static bool Opened(int message) {
    const auto& m = scene_test::Recorded().messages;
    return std::find(m.begin(), m.end(), message) != m.end();
  }
};

// Each key item used at the panel shows its item (room flag 3 + k, room sound 9); the third fits them:
// door-unlock 22, progress 83, the exit area on (off until then), the panel off and piece 120 out 60 a
// frame under camera 24.
TEST_F(R31cLater, TheThreeKeyItemsOpenThePlatformAndTheExit) {
  Start(0);
  EXPECT_EQ(AreaIsEnabled(0), 0) << "no exit before the items";
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    g_ItemInventory.used = static_cast<int16_t>(133 + k);
    Frames(60);
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(3 + k), 0u);
    if (k < 2) { EXPECT_EQ(SceEventLockDepth(), 0); }
  }
  EXPECT_EQ(std::count(scene_test::Recorded().sounds.begin(), scene_test::Recorded().sounds.end(),
                       std::pair<int, int>{6, 9}),
            3);
  EXPECT_TRUE(Traced("CamSetById 24"));
  EXPECT_TRUE(RoomDoorUnlockIs(22));
  EXPECT_TRUE(GameProgressFlagTest(83));
  EXPECT_EQ(AreaIsEnabled(0), 1);
  EXPECT_EQ(AreaIsEnabled(16), 0);
  Frames(60);
  EXPECT_FLOAT_EQ(Off(120, 0), 3333.0f);
  EXPECT_TRUE(RoomDoorUnlockIs(111));
  EXPECT_EQ(SceEventLockDepth(), 0);
  Start(Flag(3) | Flag(4) | Flag(5));
  EXPECT_FLOAT_EQ(Off(120, 0), 3333.0f) << "out at once on the return";
  EXPECT_EQ(AreaIsEnabled(0), 1) << "the exit stays on";
  GameProgressFlagClear(83);
  RoomDoorUnlockOff(111);
}

// Area 16: the panel's message (1 once an item is fitted) and the item screen only for a player who holds
// one of the three; empty-handed the camera returns.
TEST_F(R31cLater, ThePanelOpensTheItemScreenOnlyWithAKeyItem) {
  struct Case {
    uint32_t flags;
    int held;
    bool screen;
  };
  for (const Case& c : {Case{0, 0, false}, Case{0, 134, true}, Case{Flag(3), 135, true}}) {
    SCOPED_TRACE(c.held);
    ItemInventoryClear();
    if (c.held) { ASSERT_TRUE(ItemAdd(static_cast<uint16_t>(c.held), 1u)); }
    Start(c.flags);
    AreaTrigger(16);
    Frames(5);
    EXPECT_EQ(Traced("SsRequest"), c.screen);
    EXPECT_EQ(Opened(c.flags ? 1 : 0), true);
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
  }
}

// Talk 1 (area 27): the two put face to face, voice 24 and message 8 under camera 13, then the answer
// prompt (caption 54) 30 frames in. Answered, the two lines (sounds 28 and 25, messages 14 and 15) play
// before the talk's end; unanswered the talk ends after the voice and 30 frames more without them. Either
// way guards 5 and 6 come (entries 22 and 34) and the play lock is released.
TEST_F(R31cLater, ATalkEndsWithItsAnswerLinesOnlyWhenThePromptIsAnswered) {
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer);
    g_SystemWork->game.enemySetList = 7;
    StoryStandIn* ally = nullptr;
    Asked().clear();
    beforeInit_ = [&ally] { ally = Story(25); };
    Start(0);
    ASSERT_NE(ally, nullptr);
    AreaTrigger(27);
    Frames(8);
    EXPECT_NE(std::find(Asked().begin(), Asked().end(), "pose 1"), Asked().end());
    EXPECT_TRUE(Has({6, 24}));
    EXPECT_TRUE(Opened(8));
    EXPECT_TRUE(Traced("CamSetById 13"));
    EXPECT_TRUE(FlagArrayTest(26)) << "talk 1's game flag";
    const ActionPromptEntry* prompt = nullptr;
    for (int i = 0; i < 40 && !(prompt = Prompt(54)); ++i) Frames(1);
    ASSERT_NE(prompt, nullptr) << "the answer prompt";
    if (answer) PromptEventStart(prompt->callback, prompt->target, 1, prompt->bucket, prompt->user);
    Frames(60);
    ASSERT_FALSE(Asked().empty());
    EXPECT_EQ(Asked().back(), "end 1");
    EXPECT_EQ(Has({6, 28}), answer);
    EXPECT_EQ(Has({6, 25}), answer);
    EXPECT_EQ(Opened(14), answer);
    EXPECT_TRUE(Traced("ActorBindEnemy 22 none"));
    EXPECT_TRUE(Traced("ActorBindEnemy 34 none"));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Prompt(54), nullptr) << "the prompt gone";
    FlagArrayClear(26);
  }
}

// Scene s01's callback: a first try keeps to its cuts, a retry after a miss (game flag 6) fast-forwards
// to cut 11; the prompt (caption 37, button kind 3 or 4) stands in cut 11 from frame 102 to 119 until
// answered (game flag 3), which gives the skip back; a skip that was not given back marks the miss.
TEST_F(R31cLater, TheQuickTimePromptStandsInCut11AndAMissSendsTheRetryThere) {
  Start(Flag(0) | Flag(2));
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r31cs01_func"));
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry);
    EventInstance e{};
    e.cut = 11;  // this instance has no file: the fast-forward finds itself at its cut already
    if (retry) RoomGlobalOn(6); else FlagArrayClear(6);
    RoomGlobalOn(3);
    e.phase = EVT_PHASE_START;
    scene(&e, 0);
    EXPECT_EQ(FlagArrayTest(3), 0u);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_FF_TO_CUT) != 0, retry);
    if (retry) { EXPECT_EQ(e.targetCut, 11); }
  }
  EventInstance e{};
  e.phase = EVT_PHASE_FRAME;
  e.cut = 11;
  for (int frame : {101, 102, 110, 119, 120, 121}) {
    SCOPED_TRACE(frame);
    ActionPromptReset(g_ActionPrompts);
    e.frame = frame;
    scene(&e, 0);
    const ActionPromptEntry* p = Prompt(37);
    EXPECT_EQ(p != nullptr, frame >= 102 && frame < 120);
    if (p) { EXPECT_TRUE(p->kind == 3 || p->kind == 4); }
  }
  e.frame = 102;
  scene(&e, 0);
  RoomGlobalOn(3);
  ActionPromptReset(g_ActionPrompts);
  e.frame = 103;
  scene(&e, 0);
  EXPECT_EQ(Prompt(37), nullptr) << "answered";
  EXPECT_NE(e.eventFlags & EVT_FLAG_SKIP_NOW, 0u) << "the skip given back";
  for (bool given : {false, true}) {
    FlagArrayClear(6);
    EventInstance s{};
    s.phase = EVT_PHASE_SKIPPED;
    if (given) s.eventFlags |= EVT_FLAG_SKIP_NOW;
    scene(&s, 0);
    EXPECT_EQ(FlagArrayTest(6) != 0, !given) << given;
  }
  FlagArrayClear(6);
}

// Area 129's item taken: scene s01 (and r31cs01c after a miss), the mark (2 answered, 3 missed), the foe
// bound (entry 19) and the bridge's area armed.
TEST_F(R31cLater, TheQuickTimeSceneMarksItsOutcomeAndBringsTheFoe) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    Untaken();
    Start(Flag(0) | Flag(2));
    if (answered) FlagArrayClear(6); else RoomGlobalOn(6);
    if (answered) RoomGlobalOn(3); else FlagArrayClear(3);  // as the prompt left it (no scene file here)
    Fire(129);
    Frames(3);
    Take(129);
    ASSERT_TRUE(FramesUntil(R31cFrame, "QteMark " + std::to_string(answered ? 2 : 3), 30));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r31cs01.evd"));
    EXPECT_EQ(Traced("EvtPlay event/evd/r31cs01c.evd"), !answered);
    EXPECT_EQ(g_SystemWork->game.qteMark, answered ? 2 : 3);
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
    EXPECT_TRUE(Traced("ActorBindEnemy 19 none"));
    EXPECT_TRUE(AreaIsEnabled(28));
    Start(Flag(0) | Flag(1) | Flag(2));
    Fire(129);
    Frames(3);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r31cs01.evd")) << "once";
  }
  FlagArrayClear(3);
  FlagArrayClear(6);
}

// The foe's entrance starts the 3:00 countdown; its end wrecks the gate set (progress flag 67, music 238)
// and ends the game unless the escape area was reached (room flag 27) without mode5_select. A skip of the
// time-out stops its music as music (BgmControl with the stop command) and keeps the outcome.
TEST_F(R31cLater, TheCountdownsOutcomeFollowsTheEscapeAndMode5Select) {
  struct Case {
    bool escaped, mode5, skip, survives;
  };
  const Case cases[] = {{true, false, false, true}, {false, false, false, false}, {true, true, false, false},
                        {true, false, true, true}, {false, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.escaped << c.mode5 << c.skip);
    GameProgressFlagClear(67);
    g_SystemWork->game.normalDifficulty = c.mode5 ? 1 : 0;
    StoryStandIn* foe = nullptr;
    beforeInit_ = [&foe] { foe = Story(19); };
    Untaken();
    Start(Flag(0) | Flag(2) | (c.escaped ? Flag(27) : 0u));
    ASSERT_NE(foe, nullptr);
    Fire(129);
    Frames(3);
    Take(129);
    ASSERT_TRUE(FramesUntil(R31cFrame, "QteMark 3", 30));
    for (int i = 0; i < 60 && !CountdownRunning(); ++i) Frames(1);
    ASSERT_TRUE(CountdownRunning());
    EXPECT_EQ(CountdownGetFrames(), 5400) << "3:00";
    if (c.skip) room_test::HoldCamera(true);  // the time-out's camera still moving when the skip comes
    CountdownSetFrames(0);
    ASSERT_TRUE(FramesUntil(R31cFrame, "BgmPlay", 5));
    EXPECT_TRUE(GameProgressFlagTest(67));
    EXPECT_TRUE(Traced("CamSetById 34"));
    if (c.skip) {
      EXPECT_FALSE(Traced("SceGamePortGet().GameOverStart")) << "still under the camera";
      EvtSkip();
      Frames(2);
      EXPECT_TRUE(Traced("BgmControl"));
      room_test::HoldCamera(false);
    }
    Frames(5);
    EXPECT_EQ(Traced("SceGamePortGet().GameOverStart"), !c.survives);
    EXPECT_EQ(Shown(200), true) << "the wreck";
    EXPECT_EQ(CountdownRunning(), 0);
    // The game over's task and its pause taken away again for the next case.
    TaskKill(GAME_OVER_TASK_LEVEL);
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
  }
  GameProgressFlagClear(67);
  g_SystemWork->game.normalDifficulty = 0;
}

}  // namespace

}  // namespace room_st3_r31c_test
