// Room 0x31b: a section opened by its two switches (messages, flags, door unlock, countdown), its shutter
// and collapse; the countdown's time-out (floor under the player, game over); a skipped shutter; the
// light patterns; the objects hidden before the first visit; the cart's ride and where a revisit finds
// it; the language's areas; the brute's scenes once each; absent blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/countdown.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3l_files.h"

namespace room_st3_r31b_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x31b;
constexpr uint32_t kVisited = Flag(12);
constexpr int kSectionShutters[3] = {19, 49, 79};

// The scenario ports with the light groups recorded: the groups off after the last "all on".
struct LightPorts : scene_test::Recorder {
  std::set<uint32_t> off;
  void LightGroupEnable(uint32_t g) override { off.erase(g); }
  void LightGroupDisable(uint32_t g) override { off.insert(g); }
};

class R31b : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    HitSystemInit(0, 64, nullptr, 0);  // the room's 34 collision objects
    HitSystemInit(1, 64, nullptr, 0);
    ScePortsBindAll(&ports_);
    InRoom(kRoom);
    ClearGlobals();
  }
  void TearDown() override {
    ClearGlobals();
    g_OptionWork->language = 1;
    g_SystemWork->game.costume = 0;
    CountdownStop();
    St3Test::TearDown();
  }
  static void ClearGlobals() {
    for (uint32_t n = 0; n < 3; ++n) FlagArrayClear(n);
    for (uint32_t n : {70u, 73u}) StatFlagClear(n);
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {3, 4, 6, 8, 15, 16, 17, 18, 21, 22, 28, 29, 34, 35, 37}) areas.push_back(ScriptArea(id, false));
    for (uint8_t id : {19, 20, 23, 24, 25, 30, 36}) areas.push_back(PresenceArea(id));
    std::vector<scene_test::AreaDef> items;
    for (int id : {132, 134, 135, 136, 137, 138, 140, 141, 142, 148, 149}) items.push_back(ItemArea(id));
    Build(areas, items);
    PlayerAway();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolClear();  // the last case's objects and machine gone; room for the 130-odd set objects
    SetObjPoolInit(160);
    SetObjectsAt(Objects());
    St3Test::Start(kRoom, flags, room_test::R31bFile(absent), R31bInit);
  }
  static void Frames(int n) { RoomFrames(R31bFrame, n); }
  // The set objects the room names: the sections and their tiles (17 to 107) and the rest.
  static std::vector<uint8_t> Objects() {
    std::vector<uint8_t> out = {5, 130, 135, 147, 149, 151, 152, 163, 184, 185, 186, 187, 192, 193, 195, 197, 198,
                                200, 203, 204, 205, 206, 211, 213, 214, 215, 225, 233, 234, 237, 241, 244, 246,
                                247, 248, 249};
    for (int n = 17; n <= 107; ++n) out.push_back(static_cast<uint8_t>(n));
    return out;
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static bool RoomFlag(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
  static int Sounds(int n) {
    int c = 0;
    for (const auto& s : scene_test::Recorded().sounds) c += s == std::pair<int, int>{6, n};
    return c;
  }
  // Both switches of section 0 pressed (areas 17 and 18), their scenes run out.
  static void OpenSection0() {
    AreaTrigger(17);
    Frames(10);
    AreaTrigger(18);
    Frames(10);
  }

  LightPorts ports_;
};

// Switch one: message 0 and its flag; pressed again nothing; the shutter still shut shows message 3.
// Switch two: messages 1 and 6, the opened flag, door unlock 101, light pattern 2, a 30-second countdown
// warned at 10 s. The shutter runs from 1277 to -2723 over 60 frames, then the section falls away:
// flags 1 and 2, its objects and tiles hidden, the player at the section's start.
TEST_F(R31b, ASectionOpensByItsTwoSwitchesAndCollapsesBehindThePlayer) {
  Start(kVisited);
  AreaTrigger(17);
  Frames(10);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});
  EXPECT_TRUE(RoomFlag(14));
  AreaTrigger(17);
  Frames(10);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0}) << "a second press does nothing";
  AreaTrigger(3);
  Frames(3);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0, 3}));
  EXPECT_EQ(Sounds(1), 1);
  EXPECT_FALSE(RoomFlag(1)) << "still shut";

  AreaTrigger(18);
  Frames(10);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0, 3, 1, 6}));
  EXPECT_TRUE(RoomFlag(0));
  EXPECT_TRUE(Traced("DoorUnlockSet 101"));
  EXPECT_EQ(ports_.off, (std::set<uint32_t>{2, 8, 9, 12, 13, 14, 15})) << "pattern 2";
  EXPECT_LE(CountdownGetFrames(), CountdownToFrames(0, 30, 0));
  EXPECT_GT(CountdownGetFrames(), CountdownToFrames(0, 29, 0));
  EXPECT_TRUE(CountdownRunning());
  EXPECT_TRUE(FlagArrayTest(1));

  AreaTrigger(3);
  Frames(1);
  std::vector<float> z;
  for (int i = 0; i < 70 && !RoomFlag(2); ++i) {
    z.push_back(SetObjGet(19)->position.z);
    Frames(1);
  }
  ASSERT_GE(z.size(), 60u);
  EXPECT_NEAR(z[0], 1277.0f, 70.0f);
  EXPECT_NEAR(z[30] - z[31], 4000.0f / 60.0f, 1e-2f);
  EXPECT_FLOAT_EQ(SetObjGet(19)->position.z, -2723.0f);
  EXPECT_FLOAT_EQ(SetObjGet(213)->position.z, -2723.0f);
  EXPECT_FALSE(FlagArrayTest(1)) << "the shutter stopped the countdown";
  Frames(3);
  EXPECT_TRUE(RoomFlag(1));
  EXPECT_TRUE(RoomFlag(2));
  for (int n : {17, 18, 19, 22, 46}) EXPECT_FALSE(Shown(n)) << n;
  EXPECT_FLOAT_EQ(player_->position.x, -10850.0f);
  EXPECT_FLOAT_EQ(player_->position.z, 1000.0f);
  EXPECT_FALSE(Traced("GameOverStart 0 0"));
}

// The countdown at 0 before the shutter: game flag 0, the floor drops under the player at the section's
// fall point, then the game is over; the room keeps the section's collapse flag. The beat sounds every
// 90 frames from the first.
TEST_F(R31b, ATimeOutDropsTheFloorUnderThePlayerAndEndsTheGame) {
  Start(kVisited);
  OpenSection0();
  const int beats = Sounds(10);
  EXPECT_GE(beats, 1) << "the first at once";
  Frames(90);
  EXPECT_EQ(Sounds(10), beats + 1) << "one every 90 frames";
  CountdownSetFrames(0);
  Frames(5);
  EXPECT_TRUE(FlagArrayTest(0));
  EXPECT_TRUE(Traced("GameOverStart 0 0"));
  EXPECT_TRUE(RoomFlag(2));
  EXPECT_FALSE(RoomFlag(1)) << "the shutter was never opened";
  EXPECT_FLOAT_EQ(player_->position.x, -14000.0f);
  AreaTrigger(3);
  Frames(3);
  EXPECT_FALSE(RoomFlag(1)) << "no shutter after the time-out";
}

// A skipped shutter scene (game flag 2) finishes the section at once: both leaves open, flag 2, the
// player at the section's start, and no collapse scene after it.
TEST_F(R31b, ASkippedShutterFinishesTheSectionAtOnce) {
  Start(kVisited);
  OpenSection0();
  AreaTrigger(3);
  Frames(5);
  EvtSkip();
  Frames(2);
  EXPECT_TRUE(FlagArrayTest(2));
  EXPECT_TRUE(RoomFlag(2));
  EXPECT_FLOAT_EQ(SetObjGet(19)->position.z, -2723.0f);
  EXPECT_FLOAT_EQ(player_->position.x, -10850.0f);
  EXPECT_FALSE(Shown(17));
}

// Entered before the first visit, the 125 structures are hidden; the first-visit area shows them again
// but for 5 and 135 and spawns the player's two effects, one with costume 4.
TEST_F(R31b, TheFirstVisitShowsTheStructuresHiddenBeforeIt) {
  for (int costume : {0, 4}) {
    SCOPED_TRACE(costume);
    g_SystemWork->game.costume = static_cast<uint8_t>(costume);
    Start(0);
    int hidden = 0;
    for (int n : Objects()) hidden += !Shown(n);
    // The table's 125 entries name six blocks twice, and the six whole pillars are shown again after it.
    EXPECT_EQ(hidden, 125 - 6 - 6);
    EXPECT_FALSE(Shown(17));
    EXPECT_FALSE(Shown(186));
    EXPECT_TRUE(Shown(203)) << "a whole pillar";
    AreaTrigger(4);
    Frames(3);
    EXPECT_TRUE(RoomFlag(12));
    EXPECT_TRUE(Shown(17));
    EXPECT_TRUE(Shown(46));
    EXPECT_FALSE(Shown(5));
    EXPECT_FALSE(Shown(135));
    const auto& fx = scene_test::Recorded().effects;
    const auto has = [&fx](int bank, int number) {
      return std::find(fx.begin(), fx.end(), std::pair<int, int>{bank, number}) != fx.end();
    };
    EXPECT_EQ(has(3, 42), costume != 4);
    EXPECT_TRUE(has(3, 43));
  }
}

// The shutter's light patterns by section, and the collapsed sections' set-up patterns.
TEST_F(R31b, TheLightPatternsSwitchTheirGroupsOff) {
  struct Case {
    uint32_t flags;
    std::set<uint32_t> off;
  };
  const Case cases[] = {
      {kVisited | Flag(2), {2, 7, 8, 9, 12, 13, 14, 15, 19}},  // 19: section 1's set-up
      {kVisited | Flag(5), {2, 3, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {kVisited | Flag(2) | Flag(5) | Flag(8), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    ports_.off.clear();
    Start(c.flags);
    EXPECT_EQ(ports_.off, c.off);
  }
}

// Language 1 switches areas 132 and 134 to 137 off, any other 148 and 149.
TEST_F(R31b, TheLanguageChoosesTheAreasSwitchedOff) {
  for (int language : {1, 0, 3}) {
    SCOPED_TRACE(language);
    g_OptionWork->language = static_cast<uint8_t>(language);
    Start(kVisited);
    for (int id : {132, 134, 135, 136, 137}) EXPECT_EQ(AreaIsEnabled(id), language == 1 ? 0 : 1) << id;
    for (int id : {148, 149}) EXPECT_EQ(AreaIsEnabled(id), language == 1 ? 1 : 0) << id;
  }
}

// The cart rides from either end to the other: room flag 13 tells where it stands, the areas swap, and
// a revisit finds it there.
TEST_F(R31b, TheCartRidesToTheOtherEndAndStaysThere) {
  Start(kVisited);
  ModelObject* cart = SetObjGet(163);
  EXPECT_FLOAT_EQ(cart->position.x, 80250.0f);
  AreaTrigger(15);
  std::vector<float> x;
  size_t fadeAt = 0;  // the frame the fade to black starts in
  const auto fading = [] {
    const auto& f = scene_test::Recorded().fades;
    return std::find(f.begin(), f.end(), 2030) != f.end();
  };
  for (int i = 0; i < 400 && !Traced("SndSeRequest 6 12"); ++i) {
    Frames(1);
    x.push_back(cart->position.x);
    if (!fadeAt && fading()) fadeAt = x.size() - 1;
  }
  ASSERT_TRUE(Traced("SndSeRequest 6 12"));
  Frames(15);
  EXPECT_FLOAT_EQ(cart->position.x, -8875.0f);
  EXPECT_FLOAT_EQ(player_->position.x, -8875.0f);
  EXPECT_TRUE(RoomFlag(13));
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_EQ(AreaIsEnabled(16), 1);
  // Departure speeds up by 2 a frame to 100; the arrival runs in from D + 4000 before the end (D the
  // distance that slowing by 2 a frame from 100 takes: 2550).
  size_t first = 1;
  while (first < x.size() && x[first] == x[first - 1]) ++first;
  ASSERT_LT(first + 51, x.size());
  for (int k : {0, 1, 24, 49, 50}) EXPECT_FLOAT_EQ(x[first - 1 + k] - x[first + k], std::fmin(2.0f * (k + 1), 100.0f)) << k;
  // Slot 2 fades to black over 30 frames from departure frame 90 (the 91st step: 2550 speeding up, then
  // 41 of 100).
  ASSERT_GT(fadeAt, first);
  EXPECT_EQ(fadeAt - first, 90u);
  EXPECT_FLOAT_EQ(x[fadeAt], 80250.0f - 2550.0f - 4100.0f);
  const float lead = -8875.0f + 2550.0f + 4000.0f;
  const auto in = std::find_if(x.begin(), x.end(), [lead](float v) { return std::fabs(v - (lead - 100.0f)) < 1.0f; });
  ASSERT_NE(in, x.end());
  // The arrival at 100 a frame, slowing by 2 a frame to no less than 10 once within D of the end.
  float v = 100.0f;
  int slowed = 0;
  for (auto at = in + 1; at != x.end() && *(at - 1) > -8875.0f; ++at) {
    const float left = *(at - 1) + 8875.0f;
    if (left < 2550.0f) v = std::fmax(v - 2.0f, 10.0f), ++slowed;
    EXPECT_FLOAT_EQ(*(at - 1) - *at, std::fmin(v, left)) << "at " << *(at - 1);
  }
  EXPECT_GT(slowed, 45) << "down to 10 and on at 10";

  Start(kVisited | Flag(13));
  EXPECT_FLOAT_EQ(SetObjGet(163)->position.x, -8875.0f);
  EXPECT_EQ(AreaIsEnabled(15), 0);
  EXPECT_EQ(AreaIsEnabled(16), 1);
}

// The brute bound on a return visit; each brute scene runs once: the slab scene on game flag 64 (flag
// 23), the music area (flag 27), the fight (28) and the defeat (11); later triggers do nothing.
TEST_F(R31b, EachBruteSceneRunsOnce) {
  Start(kVisited);
  EnemyBase* brute = Placed(20, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  Frames(3);
  EXPECT_EQ(Count("BruteOrder 4"), 1) << "bound";
  EXPECT_TRUE(Shown(26)) << "a brute without the tile query breaks no tile";
  EXPECT_TRUE(Shown(203)) << "nor a pillar";
  FlagArraySet(64);
  Frames(5);
  EXPECT_TRUE(RoomFlag(23));
  EXPECT_EQ(Count("RoomFlagSet 23"), 1);
  Frames(5);
  EXPECT_EQ(Count("BruteOrder 6"), 1);
  for (int k = 0; k < 2; ++k) {
    AreaTrigger(37);
    Frames(3);
  }
  EXPECT_EQ(Count("RoomFlagSet 27"), 1);
  EXPECT_EQ(Count("BgmPlay 46"), 1);

  // The fight at the slab (flag 28) once, skipped; the brute's defeat (flag 11) once, started by the
  // frame while his hit points are 0.
  AreaTrigger(35);
  Frames(5);
  EvtSkip();
  Frames(3);
  AreaTrigger(35);
  Frames(5);
  EXPECT_EQ(Count("RoomFlagSet 28"), 1);
  EXPECT_EQ(Count("BruteOrder 5"), 1) << "the fight's end";
  ASSERT_NE(brute, nullptr);
  brute->hp = 0;
  Frames(90);
  EXPECT_EQ(Count("RoomFlagSet 11"), 1);
  EXPECT_TRUE(Traced("DoorUnlockSet 105"));
}

// Sections 1 and 2 as section 0: both switches open the section (its flag, door-unlock 102 or 103, light
// pattern 4, or all on with status flag 73 once section 2 opens), the brute takes order 3; switch 4 raises
// block 147 to 3000 and brings the brute's return scene (flag 31) once. Section 1's shutter gives pattern
// 5 and order 1 and the section falls; section 2's gives pattern 7 and leaves its countdown running.
TEST_F(R31b, SectionsOneAndTwoOpenAndPassTheirShutters) {
  struct Case {
    int section, switches[2], shutter;
    uint32_t opened, lock, shutterFlag, collapse;
    std::set<uint32_t> openedOff, shutterOff;
  };
  const Case cases[] = {
      {1, {21, 22}, 6, 3, 102, 4, 5, {2, 3, 7, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20},
       {2, 3, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
      {2, {28, 29}, 8, 6, 103, 7, 8, {}, {2, 3, 4, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Start(kVisited);
    for (int area : c.switches) {
      AreaTrigger(area);
      Frames(45);
    }
    EXPECT_TRUE(RoomFlag(c.opened));
    EXPECT_TRUE(Traced("DoorUnlockSet " + std::to_string(c.lock)));
    EXPECT_EQ(ports_.off, c.openedOff);
    EXPECT_EQ(StatFlagTest(73) != 0, c.section == 2);
    EXPECT_TRUE(FlagArrayTest(1)) << "the countdown";
    EXPECT_EQ(Count("BruteOrder 3"), 2);
    if (c.section == 2) {
      EXPECT_FLOAT_EQ(SetObjGet(147)->position.y, 3000.0f);
      Frames(5);
      EXPECT_EQ(Count("RoomFlagSet 31"), 1) << "the brute's return";
      EvtSkip();
      Frames(3);
    }
    AreaTrigger(c.shutter);
    Frames(220);
    EXPECT_TRUE(RoomFlag(c.shutterFlag));
    EXPECT_FLOAT_EQ(SetObjGet(kSectionShutters[c.section])->position.z, -2723.0f);
    EXPECT_EQ(ports_.off, c.shutterOff);
    EXPECT_EQ(RoomFlag(c.collapse), c.section == 1) << "section 2 falls with the final scene";
    EXPECT_EQ(FlagArrayTest(1) != 0, c.section == 2) << "only section 2's shutter leaves the countdown";
    EXPECT_EQ(Count("BruteOrder " + std::to_string(c.section)), c.section == 1 ? 1 : 0);
    CountdownStop();
  }
}

// The room with the core package's common model, so that the sections' props stand.
class R31bProps : public R31b {
 protected:
  void SetUp() override {
    R31b::SetUp();
    LoadCommonModel();
  }
  // Entered with its flags, the last case's props gone.
  void StartAnew(uint32_t flags) {
    std::vector<BaseObject*> props;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (AnimPropOf(static_cast<EnemyBase*>(u))) props.push_back(u);
    for (BaseObject* u : props) g_EnemyPool.ReleaseNow(u);
    Start(flags);
  }
  // The prop made on set object n (at its place), or null.
  static EnemyBase* PropOn(int n) {
    const ModelObject* o = SetObjGet(n);
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      auto* e = static_cast<EnemyBase*>(u);
      if (AnimPropOf(e) && o && e->position.x == o->position.x && e->position.z == o->position.z) return e;
    }
    return nullptr;
  }
  // A hit reported by the prop in one frame.
  static void Strike(EnemyBase* prop) {
    AnimPropOf(prop)->event = 1;
    Frames(1);
    AnimPropOf(prop)->event = 0;
  }
  // The collision objects of both systems standing at the object's x and z.
  static std::vector<const HitObject*> WallsAt(const ModelObject* o) {
    std::vector<const HitObject*> out;
    for (HitSystem* system : {&HitSysSat, &HitSysEat})
      for (BaseObject* u = system->LiveHead(); u; u = u->next) {
        const auto* h = static_cast<const HitObject*>(u);
        if (h->world.at(3, 0) == o->position.x && h->world.at(3, 2) == o->position.z) out.push_back(h);
      }
    return out;
  }
};

// Prop 0 (set object 184) struck raises block 186 from 125 to 3000 over 30 frames (125 + 2875 i / 30),
// its two collision objects with it, and sets room flag 16; struck again, or with flag 16 from an
// earlier visit, it raises nothing.
TEST_F(R31bProps, AStruckPropRaisesItsBlockOnceWithItsCollisions) {
  StartAnew(kVisited);
  EnemyBase* prop = PropOn(184);
  ASSERT_NE(prop, nullptr);
  const ModelObject* block = SetObjGet(186);
  ASSERT_EQ(WallsAt(block).size(), 2u);
  Strike(prop);
  EXPECT_TRUE(RoomFlag(16));
  EXPECT_EQ(prop->hp, 0);
  for (int i = 0; i <= 30; ++i) {
    SCOPED_TRACE(i);
    const float y = i < 30 ? 125.0f + 2875.0f * static_cast<float>(i) / 30.0f : 3000.0f;
    EXPECT_FLOAT_EQ(block->position.y, y);
    for (const HitObject* h : WallsAt(block)) EXPECT_FLOAT_EQ(h->world.at(3, 1), y);
    Frames(1);
  }
  EXPECT_EQ(Sounds(4), 1);
  Strike(prop);
  Frames(40);
  EXPECT_EQ(Sounds(4), 1) << "struck again";
  EXPECT_EQ(Sounds(8), 1);
  EXPECT_FLOAT_EQ(block->position.y, 3000.0f);

  StartAnew(kVisited | Flag(16));
  const float before = SetObjGet(186)->position.y;
  ASSERT_NE(PropOn(184), nullptr);
  Strike(PropOn(184));
  Frames(40);
  EXPECT_EQ(Sounds(4), 0);
  EXPECT_FLOAT_EQ(SetObjGet(186)->position.y, before);
}

// Without block 14 and the machine's blocks: one fault line each, and the room goes on.
TEST_F(R31b, AbsentBlocksSkipTheirSteps) {
  Start(kVisited, {14, 35});
  EXPECT_TRUE(Traced("RoomFault collision block 14"));
  EXPECT_GE(Calls("RoomFault"), 2);
  AreaTrigger(17);
  Frames(3);
  EXPECT_TRUE(RoomFlag(14));
}

}  // namespace

}  // namespace room_st3_r31b_test
