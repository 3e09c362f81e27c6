// The walker and its rider in the real game loop, headless: room 0x332, built here (the east floor at
// 15861 and the west floor at 17361 either side of x -44000, an "EMI" block with two kind-17 take-off and
// landing pairs, and the ".esl" list with the rider placed before the walker), places type 0x31. The test
// acts as the room does: it sets the start bits and calls the operations of slots 9 to 18 through the
// type port (slot 9, then slot 10 for the first stun; slot 13 for the death). The player is put where
// each phase needs him every frame, takes the finishing prompt as it is shown, and the hits his shots
// post are posted as the weapons post them. A per-frame trace (both units' routine bytes and hit points,
// the player's routine and hit points) is checked against the fight's milestones in order: awaken,
// walk, watch, the swipe that leaves him 1 hit point, the low grab with its one 900 hit, the rider's
// lash, a crossing with a thrown object, the eye hit and its stagger, the stun with the finishing
// prompt, the finish, and the death's timeline with its darkening. No error line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em31.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em31_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kRider = 0, kWalker = 1, kUnits = 2 };
enum : uint16_t { kRoom = EM31_ROOM };
const Vec4 kStart{-36000.0f, EM31_EAST_FLOOR, 70000.0f, 1.0f};

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kRider, {.id = 0x31, .variant = EM31_RIDER, .hp = 3000, .x = kStart.x, .y = kStart.y,
                                         .z = kStart.z, .room = kRoom});
  em_test::WriteRoomEntry(list, kWalker, {.id = 0x31, .variant = EM31_WALKER, .hp = 3000, .x = kStart.x,
                                          .y = kStart.y, .z = kStart.z, .room = kRoom});
  return list;
}

// The two floors either side of the room's half line.
Bytes HalvesMesh() {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{-45000, 70000, 27000, 32000, {}};
  const auto quad = [&](float x0, float x1, float z0, float z1, float y) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), {{x0, y, z0, 1}, {x0, y, z1, 1}, {x1, y, z1, 1}, {x1, y, z0, 1}});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, 0});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}, 0});
  };
  quad(EM31_HALF_LINE, -18000, 40000, 100000, EM31_EAST_FLOOR);
  quad(-72000, EM31_HALF_LINE, 40000, 100000, EM31_WEST_FLOOR);
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

Bytes RoomFile() {
  const Bytes mesh = HalvesMesh();
  // Two take-off and landing pairs: east to west (pair 1) and west to east (pair 2).
  const Bytes emi = em_test::EmiBlock({
      {-38000, EM31_EAST_FLOOR, 62000, -kMathPi / 2.0f, EMI_KIND_LEAP, 0, EMI_LEAP_TAKE_OFF, 1},
      {-52000, EM31_WEST_FLOOR, 62000, 0, EMI_KIND_LEAP, 0, EMI_LEAP_LANDING, 1},
      {-50000, EM31_WEST_FLOOR, 78000, kMathPi / 2.0f, EMI_KIND_LEAP, 0, EMI_LEAP_TAKE_OFF, 2},
      {-36000, EM31_EAST_FLOOR, 78000, 0, EMI_KIND_LEAP, 0, EMI_LEAP_LANDING, 2},
  });
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}});
}

// The motions of the fight long enough to play, with their events: the swipes' blows (37, 39: events 1
// and 2 from frame 6), the rider's catches (88, 104: event 2), the lash (100: event 1), the throw (96:
// the object at frame 4, let go at 12), the held player's motion (115: its hit at 86), the death's
// motions (64 to 66); the low hold (walker 25 and 26, rider 89 and 90) as long as the held player's motion.
em_test::PackBuilder PairPack() {
  const em_test::Events blows{{6, EM31_EV1 | EM31_EV2}, {7, EM31_EV1 | EM31_EV2}};
  const em_test::Events catches{{4, EM31_EV2}, {5, EM31_EV2}, {6, EM31_EV2}};
  const em_test::Events lash{{5, EM31_EV1}, {6, EM31_EV1}};
  const em_test::Events toss{{4, EM31_EV2}, {12, EM31_EV1}};
  return em_test::Em31Pack(20, {{37, blows}, {39, blows}, {88, catches}, {104, catches}, {100, lash}, {96, toss}},
                           {{115, 110}, {25, 110}, {26, 110}, {89, 110}, {90, 110}, {46, 60}, {65, 120}, {129, 30}, {130, 30}, {131, 30}});
}

class Em31Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes start = pltest::RoomMesh({});
    em_room::PutBossFiles(*tree_, PlacementList(),
                          scenario_test::TagFile({{"SAT", start}, {"EAT", start}, {"EMI", Bytes(16, 0)}}), "st3/r332",
                          RoomFile(), "em31", PairPack().Build());
    NullGame::SetUpTestSuite();
  }

  static std::string Line(const Em31* w, const Em31* r) {
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    char text[128];
    std::snprintf(text, sizeof text, "%d.%d hp%d | %d.%d hp%d | pl %d hp%d", w->routine[0], w->routine[1], w->hp,
                  r->routine[0], r->routine[1], r->hp, p ? p->routine[0] : -1, g_SystemWork->game.playerHp);
    return text;
  }
};

TEST_F(Em31Room, TheWalkerAndItsRiderFightAsOneUntilTheRoomEndsThem) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  EnterRoom(kRoom);
  g_SystemWork->game.rank = 5;
  auto* r = dynamic_cast<Em31*>(EmFindBySetNo(kRider));
  auto* w = dynamic_cast<Em31*>(EmFindBySetNo(kWalker));
  if (!r || !w) {
    const std::string early = testing::internal::GetCapturedStderr();
    FAIL() << "room " << g_SystemWork->game.currentRoom << ": " << early;
  }
  EmTypePort& room = EmTypePortGet();

  std::vector<std::string> trace;
  Vec4 pose{kStart.x, EM31_EAST_FLOOR, kStart.z + 15000.0f, 1.0f};
  std::function<Vec4()> follow;  // a place that moves with the fight
  int16_t lowestHp = 30000;
  int heldHits = 0;
  bool thrown = false, darkened = false;
  const auto frames = [&](int n, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < n && !(until && until()); ++i) {
      em_room::PutPlayer(follow ? follow() : pose);
      const int16_t before = g_SystemWork->game.playerHp;
      Frame();
      if (g_SystemWork->game.playerHp < lowestHp) lowestHp = g_SystemWork->game.playerHp;
      if (w->routine[1] == EM31_HOLD_LOW && g_SystemWork->game.playerHp < before) ++heldHits;
      if (r->carriedObject.Get()) thrown = true;
      if (w->dataList && w->dataList->colour[0] == 48) darkened = true;
      const std::string l = Line(w, r);
      if (trace.empty() || trace.back() != l) trace.push_back(l);
    }
  };
  const auto heal = [] { g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax; };

  // The room's start bits: both wake; the walker walks toward him and watches.
  frames(3);
  EXPECT_EQ(Em31WalkerOf(r), w);
  w->placeFlags |= EM31_PLACE_START;
  r->placeFlags |= EM31_PLACE_START;
  frames(200, [&] { return w->routine[1] == EM31_WATCH; });
  // The swipe: he stands 3500 ahead of it, then at the tip of its arm as it swings; at 1000 hit points
  // its 1100 leave him 1.
  g_SystemWork->game.playerHp = 1000;
  lowestHp = 30000;
  w->attackCooldown = 0;
  follow = [&] { return EmFramePoint(w, 0.0f, 0.0f, 3500.0f); };
  frames(200, [&] { return w->routine[1] == EM31_SWIPE || w->routine[1] == EM31_SWEEP; });
  follow = [&] { return EmFramePoint(w, w->routine[3] == 1 ? 3000.0f : -3000.0f, 0.0f, 0.0f); };
  frames(60, [&] { return w->routine[1] != EM31_SWIPE && w->routine[1] != EM31_SWEEP; });
  const int16_t afterSwipe = lowestHp;
  follow = nullptr;
  frames(80, [&] { return g_PlayerUnit && static_cast<EnemyBase*>(g_PlayerUnit)->routine[0] != PL_MAIN_EXTERNAL; });
  heal();
  // The low grab: he stands beside the rider; the catch holds him for one 900 hit.
  pose = EmFramePoint(w, 0.0f, 0.0f, 1200.0f);
  EmSetMoveState(w, EM31_REACH_LOW);
  frames(300, [&] { return w->routine[1] == EM31_WATCH || w->routine[1] == EM31_WALK; });
  heal();
  // Far ahead on its floor: it rears; the heavy walk's lash.
  pose = EmFramePoint(w, 0.0f, 0.0f, 12000.0f);
  frames(900, [&] { return r->routine[1] == EM31_RIDER_LASH; });
  frames(120);
  heal();
  // Across on the west floor: the crossing, the rider's thrown object.
  // The test's motions carry no root movement: the walker is set where its walk and turn would take it,
  // on the east floor facing the half line.
  pose = Vec4{-56000.0f, EM31_WEST_FLOOR, 70000.0f, 1.0f};
  Em31PlaceAt(w, Vec4{-37000.0f, EM31_EAST_FLOOR, 70000.0f, 1.0f}, -kMathPi / 2.0f);
  EmSetMoveState(w, EM31_WALK);
  w->attackCooldown = 0;
  frames(900, [&] { return thrown; });
  frames(600, [&] { return w->routine[1] != EM31_CROSS; });
  frames(900, [&] { return g_PlayerUnit && static_cast<EnemyBase*>(g_PlayerUnit)->routine[0] == PL_MAIN_NORMAL; });
  heal();
  // Back on the east floor before it: the eye hit, its stagger (slot 9), the first stun (slot 10).
  pose = EmFramePoint(w, 0.0f, 0.0f, 5000.0f);
  pose.y = w->position.y;
  frames(30);
  for (Em31Eye& e : w->eyes) e.state = EM31_EYE_OPEN, e.shut = 0, e.timer = 300;
  em_room::ShootShape(w, 2, w->eyes[0].shape);
  frames(2);
  const int eyeHit = room.Em31WasEyeHit(w);
  room.Em31Stagger(w);
  // The stun offers the finishing prompt; he takes it as his action button would (the player's own
  // action status is not raised headless).
  frames(120, [&] { return w->routine[0] == EM_ROUTINE_DAMAGE && w->routine[2] == 3; });
  bool offered = false;
  for (int i = 0; i < 20 && !offered; ++i) {
    frames(1);
    const ActionPromptEntry* chosen = ActionPromptChosen();
    if (chosen && chosen->callback == Em31FinishPrompt) chosen->callback(chosen->target, chosen->user), offered = true;
  }
  frames(2);
  frames(400, [&] { return w->routine[0] == EM_ROUTINE_NORMAL; });
  // The room ends it: the death (slot 13) and its timeline.
  room.Em31Die(w);
  frames(400);
  const std::string err = testing::internal::GetCapturedStderr();

  const auto states = [&](int unit) {
    std::vector<std::string> out;
    for (const std::string& l : trace) {
      const size_t at = unit == kWalker ? 0 : l.find(" | ") + 3;
      const std::string s = l.substr(at, l.find(' ', at) - at);
      if (out.empty() || out.back() != s) out.push_back(s);
    }
    return out;
  };
  const auto inOrder = [](const std::vector<std::string>& seen, const std::vector<std::string>& milestones) {
    size_t m = 0;
    for (const std::string& s : seen)
      if (m < milestones.size() && s == milestones[m]) ++m;
    return m == milestones.size();
  };
  EXPECT_TRUE(inOrder(states(kWalker), {"1.0", "1.2", "1.1", "1.11", "1.12", "1.5", "1.3", "1.7", "2.1", "2.3", "3.0"}));
  EXPECT_TRUE(inOrder(states(kRider), {"1.17", "1.18", "1.25", "1.26", "1.24", "1.29", "1.31", "1.33", "1.34"}));
  EXPECT_EQ(afterSwipe, 1) << "the swipe leaves him 1";
  EXPECT_EQ(heldHits, 1) << "one 900 hit while held";
  EXPECT_TRUE(thrown) << "the crossing's thrown object";
  EXPECT_EQ(eyeHit, 1) << "slot 9 reports the stagger";
  EXPECT_TRUE(offered) << "the stun's finishing prompt";
  EXPECT_TRUE(darkened) << "the colours down to 48";
  EXPECT_EQ(w->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  if (HasFailure())
    for (const std::string& l : trace) std::printf("%s\n", l.c_str());
}

}  // namespace

}  // namespace em_game_em31_room_test
