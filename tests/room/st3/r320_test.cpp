// Room 0x320: the ally's order interval by phase and rank; the walls and areas the set-up rebuilds from
// the blasts already done (wall 2 gone with blast 7); the phase bumped on a return visit and capped;
// the first-entry music once; the guns made by the flags; the ally's target; the respawn's limits; the
// orders and the blast signal; blast 3's end; absent blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/area/area_items.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/base_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3n_files.h"

namespace room_st3_r320_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x320;
constexpr uint32_t kOpening = Flag(0), kMusic = Flag(23);
constexpr uint32_t kBlast[8] = {0, Flag(1), Flag(2), Flag(3), Flag(4), Flag(5), Flag(6), Flag(7)};
constexpr uint32_t kPhase1 = Flag(19), kPhase2 = Flag(20), kPhase4 = Flag(21);
constexpr uint32_t kGunA = Flag(8), kSquadA = Flag(9), kSquadB = Flag(10), kFinal = Flag(14);

uint32_t g_draw = 0;

// The scenario ports with the player's status answered by the case.
struct StatusPorts : scene_test::Recorder {
  uint32_t status = 0;
  uint32_t PlGetStatus() override { return status; }
};

class R320 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(67);
    GameProgressFlagClear(64);
    g_SystemWork->game.rank = 0;
    MathRandSourceSet(nullptr);
    St3Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {18, 38, 40, 41, 54}) aev.push_back(PresenceArea(id));
    StartOn(flags, aev, {}, nullptr, absent);
  }
  // The room entered with its flags on its areas; `place` stands the case's characters (the last case's
  // gone, every placement entry and game flag clear) before the set-up.
  void StartOn(uint32_t flags, const std::vector<scene_test::AreaDef>& aev, const std::vector<scene_test::AreaDef>& ita,
               const std::function<void()>& place, const std::vector<int>& absent = {}) {
    ClearScene();
    std::memset(g_SystemWork->game.enemySet, 0, sizeof g_SystemWork->game.enemySet);
    for (uint32_t n = 0; n < 96; ++n) FlagArrayClear(n);
    Build(aev, ita);
    PlayerAway();
    for (int system = 0; system < 2; ++system) HitSystemInit(system, 64, nullptr, 0);  // as a room load
    if (place) place();
    St3Test::Start(kRoom, flags, room_test::R320File(absent), R320Init);
  }
  // The ally (entry 100) standing far off, an always-aware fighter of the common family: the set-up
  // starts it, and so it is ready for its orders (a point order does not end its hunt).
  static EmCommon* AllyStands() {
    EmCommon* ally = FighterOf(100, Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});
    if (ally) ally->placeFlags |= EM_PLACE_ALWAYS_AWARE;
    return ally;
  }
  // The character a spawn made for an entry (the pool's placeholder here) standing as an active one of
  // the common family at a place, at a squared distance from the player.
  static EnemyBase* Standing(int entry, float x, float distSq) {
    EnemyBase* e = EmFindBySetNo(entry);
    EXPECT_NE(e, nullptr) << "entry " << entry;
    if (!e) return nullptr;
    e->id = 0x11;
    e->stateBits |= 1u << 5;
    e->playerDist2 = distSq;
    Place(e, Vec4{x, 0.0f, 0.0f, 1.0f});
    return e;
  }
  // A flag area raising game flag n (64 and above, held only while the player stands in it) under an id
  // the room leaves alone (60).
  static scene_test::AreaDef HeldFlagArea(uint32_t n) {
    scene_test::AreaDef a = FlagArea(n);
    a.id = kFlagAreaId;
    a.x = At(kFlagAreaId).x;
    return a;
  }
  void InFlagArea() { PlayerTo(At(kFlagAreaId)); }
  static constexpr uint8_t kFlagAreaId = 60;
  // An item area (kind 3) at its own place whose item lies at a point.
  static scene_test::AreaDef ItemAt(int id, const Vec4& item) {
    scene_test::AreaDef a = ItemArea(id);
    a.kind = AREA_KIND_ITEM;
    a.data = {{AREA_ITEM_POSITION, scene_test::F32s({item.x, item.y, item.z})},
              {AREA_ITEM_ID, scene_test::U16(30)},
              {AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 89))}};
    return a;
  }
  static uint32_t Flags() { return RoomGetState(kRoom)->flags; }
  static void Frames(int n) { RoomFrames(R320Frame, n); }

  StatusPorts ports_;
  static int Phase() {
    const uint32_t f = Flags();
    return (f & kPhase1 ? 1 : 0) | (f & kPhase2 ? 2 : 0) | (f & kPhase4 ? 4 : 0);
  }
};

// The interval by phase (0 to 7, 7 repeated) and rank: 0 to 2 x 0.4, 3 x 0.5, ... 10 x 5.5, above 10
// unscaled; the product truncated, without a float's rounding below the exact value.
TEST_F(R320, TheOrderIntervalByPhaseAndRank) {
  struct Case {
    int phase;
    uint8_t rank;
    int interval;
  };
  for (const Case& c : {Case{0, 0, 144}, Case{3, 1, 720}, Case{0, 2, 144}, Case{1, 3, 525}, Case{1, 5, 735}, Case{2, 4, 810},
                        Case{3, 6, 1800}, Case{4, 7, 4080}, Case{5, 8, 7560}, Case{6, 9, 14175},
                        Case{7, 10, 17325}, Case{7, 11, 3150}, Case{2, 5, 945}, Case{9, 6, 3150}}) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase << " rank " << int{c.rank});
    g_SystemWork->game.rank = c.rank;
    EXPECT_EQ(R320OrderInterval(c.phase), c.interval);
  }
}

// The set-up removes the walls of each blast already done, and sets its areas: blast 3 swaps areas 18
// and 38, blasts 5 and 6 switch areas 40 and 41 on. Blast 7's enemy wall goes with it.
TEST_F(R320, TheSetUpRemovesTheWallsOfTheBlastsDone) {
  struct Case {
    int blast;
    int removed;
  };
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 1}, Case{5, 2}, Case{6, 2},
                        Case{7, 1}}) {
    SCOPED_TRACE(testing::Message() << "blast " << c.blast);
    Start(kOpening | kBlast[c.blast]);
    EXPECT_EQ(Count("HitObjDelete"), c.removed);
    EXPECT_EQ(AreaIsEnabled(18), c.blast != 3);
    EXPECT_EQ(AreaIsEnabled(38), c.blast == 3);
    EXPECT_EQ(AreaIsEnabled(40), c.blast == 5);
    EXPECT_EQ(AreaIsEnabled(41), c.blast == 6);
  }
  uint32_t all = kOpening;
  for (int b = 1; b <= 7; ++b) all |= kBlast[b];
  Start(all);
  EXPECT_EQ(Count("HitObjDelete"), 11) << "every wall a blast breaks";
}

// On a return visit the phase rises by one for each of blasts 1 to 4 done, and stops at 7; the first
// visit leaves it alone until the opening sets it to 0.
TEST_F(R320, AReturnVisitBumpsThePhasePerBlastDone) {
  struct Case {
    uint32_t flags;
    int phase;
  };
  for (const Case& c : {Case{kOpening | kPhase1, 1}, Case{kOpening | kPhase1 | kBlast[1] | kBlast[2], 3},
                        Case{kOpening | kBlast[1] | kBlast[2] | kBlast[3] | kBlast[4] | kBlast[5], 4},
                        Case{kOpening | kPhase2 | kPhase4 | kBlast[1] | kBlast[2] | kBlast[3], 7},
                        Case{kPhase2 | kBlast[1], 2}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags);
    Start(c.flags);
    EXPECT_EQ(Phase(), c.phase);
  }
}

// The first entry starts the music (progress flag 67 and flag 23 set, the piece after 3 frames); a
// later entry does not. Guns A, B and the opening's gun on a first visit; none past blasts 1 and 4 on a
// return.
TEST_F(R320, FirstEntryMusicAndTheGunsByTheFlags) {
  Start(0);
  EXPECT_TRUE(GameProgressFlagTest(67));
  EXPECT_NE(Flags() & kMusic, 0u);
  RoomFrames(R320Frame, 4);
  EXPECT_EQ(Count("BgmPlay"), 1);
  for (const char* gun : {"ObjCreateCollider 0", "ObjCreateCollider 1", "ObjCreateCollider 5"})
    EXPECT_TRUE(Traced(gun)) << gun;
  Start(kOpening | kMusic | kBlast[1] | kBlast[4]);
  RoomFrames(R320Frame, 4);
  EXPECT_EQ(Count("BgmPlay"), 0);
  EXPECT_EQ(Calls("ObjCreateCollider"), 0) << "gun A gone with blast 1, gun B with blast 4, no opening";
}

// A gate swings its first part frame by frame, the speed growing by 0.0148 a frame, down to -1.24 on
// its area (27: gate 46, flag 15); gate 43's fall raises gates 47 and 48 back up to -0.59 the same way.
TEST_F(R320, GatesSwingWithAGrowingSpeedBothWays) {
  const auto swing = [](int object, float to) {
    std::vector<float> z;
    for (int i = 0; i < 60; ++i) {
      RoomFrames(R320Frame, 1);
      z.push_back(SetObjGet(object)->parts->rotation.z);
      if (z.back() == to) break;
    }
    return z;
  };
  const auto expectGrowing = [](std::vector<float> z, float start, float sign, float to) {
    while (!z.empty() && z.front() == start) z.erase(z.begin());  // frames before the script's first step
    ASSERT_GE(z.size(), 3u);
    EXPECT_FLOAT_EQ(z.back(), to);
    float at = start;
    for (size_t k = 0; k + 1 < z.size(); ++k) {
      at += sign * 0.0148f * static_cast<float>(k + 1);
      EXPECT_NEAR(z[k], at, 1e-4f) << "frame " << k;
    }
  };
  ClearScene();
  Build({ScriptArea(27), ScriptArea(46), PresenceArea(54)});
  PlayerAway();
  SetObjectsAt({42, 43, 46, 47, 48});
  SetObjGet(47)->parts->rotation.z = -1.24f;
  St3Test::Start(kRoom, kOpening, room_test::R320File(), R320Init);
  AreaTrigger(27);
  expectGrowing(swing(46, -1.24f), 0.0f, -1.0f, -1.24f);
  EXPECT_NE(Flags() & Flag(15), 0u);
  RoomFrames(R320Frame, 200);
  AreaTrigger(46);
  expectGrowing(swing(47, -0.59f), -1.24f, 1.0f, -0.59f);
}

// Area 30's action: the player held in its event for the motion (out of the background and push
// collisions, no hit taken, the per-model light off), shots of kind 19 only for 60 < i < 200 - 30 of the
// 200-frame motion, and the player let go at its end.
TEST_F(R320, ThePlayersActionShootsInsideItsWindowAndHoldsThePlayer) {
  static int shots = 0;
  shots = 0;
  ObjCallObserve([](const ObjCall& c) { shots += c.kind == OBJ_CALL_SHOT && c.a == 19; });
  ClearScene();
  Build({ScriptArea(30), PresenceArea(54)});
  PlayerAway();
  St3Test::Start(kRoom, kOpening, room_test::R320File(), R320Init);
  player_->body.flags |= HIT_BODY_ON;
  player_->flags |= UNIT_ROOM_LIT;
  AreaTrigger(30);
  RoomFrames(R320Frame, 20);
  EXPECT_EQ(player_->body.flags & HIT_BODY_ON, 0) << "held";
  EXPECT_EQ(player_->flags & UNIT_ROOM_LIT, 0u);
  EXPECT_GT(player_->hitRecord.timer, 0);
  RoomFrames(R320Frame, 200);
  ObjCallObserve(nullptr);
  EXPECT_EQ(shots, 169 - 61 + 1);
  EXPECT_EQ(player_->body.flags & HIT_BODY_ON, HIT_BODY_ON) << "let go";
  EXPECT_NE(player_->flags & UNIT_ROOM_LIT, 0u);
}

// Gun B's moment (area 11) ends with the player's pending hit cleared (the broken door's), and turns gun
// B's barrel; the final assault (area 20, flag 14) turns guns C to E by their yaw alone, their barrels
// left as they stood.
TEST_F(R320, GunBsMomentClearsThePlayersHitAndTheFinalTurnsOnlyTheYaw) {
  ClearScene();
  Build({ScriptArea(11), ScriptArea(20), PresenceArea(54)});
  PlayerAway();
  SetObjectsAt({42});
  St3Test::Start(kRoom, kOpening | kBlast[1], room_test::R320File(), R320Init);
  player_->routine[0] = player_->routine[1] = 0;
  player_->hitRecord.state |= EM_HIT_PENDING;
  AreaTrigger(11);
  RoomFrames(R320Frame, 60);
  EXPECT_NE(Flags() & Flag(11), 0u);
  EXPECT_EQ(player_->hitRecord.state & EM_HIT_PENDING, 0) << "cleared at the moment's end";
  std::vector<ModelPart*> barrels;  // the live guns' third parts
  AreaTrigger(20);
  RoomFrames(R320Frame, 2);
  for (uint32_t i = 0; i < g_ObjPool.Capacity(); ++i) {
    auto* m = dynamic_cast<ModelObject*>(g_ObjPool.UnitAt(i));
    if (m && (m->flags & UNIT_LIVE) && m->partCount == 3) barrels.push_back(RoomModelPart(m, 2));
  }
  ASSERT_GE(barrels.size(), 3u) << "guns C to E made";
  for (ModelPart* b : barrels) b->rotation.x = 0.5f;
  RoomFrames(R320Frame, 300);
  EXPECT_NE(Flags() & Flag(14), 0u);
  for (ModelPart* b : barrels) EXPECT_FLOAT_EQ(b->rotation.x, 0.5f);
}

// Without the mesh table or the gun blocks: one fault line naming the file and block, no walls or guns,
// and the frames run.
TEST_F(R320, AbsentBlocksSkipTheirSteps) {
  Start(0, {1, 30});
  EXPECT_TRUE(Traced("RoomFault st3/r320.dat: no block 1"));
  EXPECT_TRUE(Traced("RoomFault st3/r320.dat: no blocks 30 and 31"));
  RoomFrames(R320Frame, 10);
  EXPECT_EQ(Count("HitObjDelete"), 0);
}

// The ally aims at the farthest active slot (the player's squared distance) but the gunners' (slot 0 here,
// the farthest of all): chosen at the 300th ready frame, kept until the frame counter's next 1 mod 140
// (421) or until it is no longer active; and only while the rank is below 7.
TEST_F(R320, TheAllyAimsAtTheFarthestActiveSlotButTheGunners) {
  EmCommon* ally = nullptr;
  EnemyBase* gunner = nullptr;
  StartOn(kOpening | kGunA, {ScriptArea(55), ScriptArea(56), ScriptArea(57), PresenceArea(54)}, {}, [&] {
    ally = AllyStands();
    gunner = Placed(83, Vec4{4000.0f, 0.0f, 0.0f, 1.0f});  // slot 0, manning gun A from the set-up
    for (int e : {79, 87, 86}) SetEntry(e);                  // slots 10, 21 and 20 from areas 55 to 57
  });
  ASSERT_NE(ally, nullptr);
  gunner->playerDist2 = 9.0e8f;
  for (int a : {55, 56, 57}) AreaTrigger(a);
  int frame = 0;
  const auto to = [&frame](int k) {
    Frames(k - frame);
    frame = k;
  };
  to(2);
  EnemyBase* near = Standing(79, 1000.0f, 5.0e8f);
  EnemyBase* mid = Standing(87, 2000.0f, 3.0e8f);
  Standing(86, 3000.0f, 1.0e8f);
  ASSERT_TRUE(near && mid);
  to(300);
  EXPECT_NE(ally->goalPoint.x, 1000.0f) << "no aim before the 300th frame";
  to(301);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 1000.0f) << "slot 10, the farthest but the gunner";
  mid->playerDist2 = 7.0e8f;
  to(421);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 1000.0f) << "kept until 421";
  to(422);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 2000.0f) << "the new choice at 421";
  Deactivate(mid);
  to(424);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 1000.0f) << "chosen again once the target is not active";
  g_SystemWork->game.rank = 7;
  Place(near, Vec4{1500.0f, 0.0f, 0.0f, 1.0f});
  to(430);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 1000.0f) << "rank 7: no aim";
  g_SystemWork->game.rank = 6;
  to(431);
  EXPECT_FLOAT_EQ(ally->goalPoint.x, 1500.0f);
}

// A respawn (block C's, slot 10's entry 79 to entry 96 in slot 55) needs entry 79's created bit and at
// most 8 characters of ids 16 to 32 active.
TEST_F(R320, ARespawnNeedsTheCreatedBitAndAtMostEightActive) {
  struct Case {
    bool created;
    int active;
    bool respawned;
  };
  for (const Case& c : {Case{true, 0, true}, Case{true, 8, true}, Case{true, 9, false}, Case{false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "created " << c.created << " active " << c.active);
    StartOn(kOpening | kSquadB, {PresenceArea(54)}, {}, [&c] {
      if (c.created) SetEntry(79)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
      for (int i = 0; i < c.active; ++i) Placed(200 + i, Vec4{100.0f * static_cast<float>(i), 0.0f, 60000.0f, 1.0f});
    });
    Frames(3);
    EXPECT_EQ(Traced("Respawn 96 55"), c.respawned);
  }
}

// Orders 2 and 3 (game flags 65 and 66 from a flag area, with squad B's or A's flag) are given past the
// interval; before blast 1 they run order 1 instead. A blast task sets its flag only once global flag 0
// has come, and clears it; blast 1 also waits for the ally's order-done query (never true here).
TEST_F(R320, OrdersBeforeBlast1RunOrder1AndABlastWaitsForGlobalFlag0) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint32_t global;
    const char* order;
    int blast;
  };
  const Case cases[] = {{"order 2", kOpening | kBlast[1] | kSquadB, 65, "AllyOrder 1 24000", 2},
                        {"order 2 before blast 1", kOpening | kSquadB, 65, "AllyOrder 0 12000", 1},
                        {"order 3", kOpening | kBlast[1] | kSquadA, 66, "AllyOrder 2 24000", 3},
                        {"order 3 before blast 1", kOpening | kSquadA, 66, "AllyOrder 0 12000", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartOn(c.flags, {PresenceArea(54), HeldFlagArea(c.global)}, {}, [] { AllyStands(); });
    InFlagArea();
    Frames(450);  // past the interval (420 at phase 1, 144 at 0; rank 0), short of a second order
    EXPECT_EQ(Lines("AllyOrder"), std::vector<std::string>{c.order});
    EXPECT_EQ(FlagArrayTest(1) != 0, c.blast == 2) << "order 2's global flag 1";
    Frames(100);
    EXPECT_EQ(Flags() & kBlast[c.blast], c.blast == 1 ? kBlast[1] & c.flags : 0u) << "no signal yet";
    FlagArraySet(0);
    Frames(2);
    if (c.blast == 1) {
      EXPECT_EQ(Flags() & kBlast[1], 0u) << "blast 1 waits for its order to be done";
      EXPECT_NE(FlagArrayTest(0), 0u);
    } else {
      EXPECT_NE(Flags() & kBlast[c.blast], 0u);
      EXPECT_EQ(FlagArrayTest(0), 0u) << "the signal taken";
    }
  }
}

// Order 5 (game flag 69 in the final assault) chooses by blasts 5 to 7: with neither 5 nor 6 a draw
// above 0.5 gives order 4 (blast 5), else order 5 (blast 6); 6 done gives order 4; 5 done order 5 at
// 12000; both order 6 at 5000; each steps the phase. With 7 done too no order comes.
TEST_F(R320, Order5ChoosesByTheBlastsDoneAndADraw) {
  struct Case {
    uint32_t done;
    uint32_t draw;
    const char* order;
  };
  const Case cases[] = {{0, 0xFF, "AllyOrder 4 3000"},
                        {0, 0, "AllyOrder 5 3000"},
                        {kBlast[6], 0, "AllyOrder 4 3000"},
                        {kBlast[5], 0xFF, "AllyOrder 5 12000"},
                        {kBlast[5] | kBlast[6], 0xFF, "AllyOrder 6 5000"},
                        {kBlast[5] | kBlast[6] | kBlast[7], 0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.done << " draw " << c.draw);
    g_draw = c.draw;
    MathRandSourceSet([] { return g_draw; });
    StartOn(kOpening | kFinal | c.done, {PresenceArea(54), HeldFlagArea(69)}, {}, [] { AllyStands(); });
    InFlagArea();
    Frames(150);  // past phase 0's interval of 144
    EXPECT_EQ(Lines("AllyOrder"), c.order ? std::vector<std::string>{c.order} : std::vector<std::string>{});
    EXPECT_EQ(Phase(), c.order ? 1 : 0);
  }
}

// Blast 3's end moves a player standing in area 47 out to (58557, 11819, 13270), unless he is on a ladder
// (player status 0x40000), and switches off the item areas whose item lies in area 47 either way.
TEST_F(R320, Blast3MovesThePlayerOutOfArea47AndSwitchesItsItemsOff) {
  for (const bool ladder : {false, true}) {
    SCOPED_TRACE(ladder ? "on a ladder" : "standing");
    ports_.status = ladder ? PL_STATUS_LADDER : PL_STATUS_IDLE;
    StartOn(kOpening | kBlast[1] | kSquadA, {PresenceArea(47), PresenceArea(54), HeldFlagArea(66)},
            {ItemAt(140, At(47)), ItemAt(141, At(48))}, [] { AllyStands(); });
    ASSERT_EQ(AreaIsEnabled(140), 1);
    InFlagArea();
    ASSERT_TRUE(FramesUntil(R320Frame, "AllyOrder 2 24000", 450));
    PlayerTo(At(47));
    FlagArraySet(0);
    Frames(120);
    ASSERT_NE(Flags() & kBlast[3], 0u);
    const Vec4 at = player_->position, stood = At(47);
    if (ladder) {
      EXPECT_FLOAT_EQ(at.x, stood.x);
    } else {
      EXPECT_FLOAT_EQ(at.x, 58557.0f);
      EXPECT_FLOAT_EQ(at.z, 13270.0f);
    }
    EXPECT_EQ(AreaIsEnabled(140), 0) << "its item in area 47";
    EXPECT_EQ(AreaIsEnabled(141), 1);
  }
}

}  // namespace

}  // namespace room_st3_r320_test
