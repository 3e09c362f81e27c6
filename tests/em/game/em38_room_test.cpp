// The five-unit creature in the real game loop, headless: a room built here (a floor, an empty marker
// block and the ".esl" list) places the five units of type 0x38 in a shuffled order; two units of id
// 0x25 stand in for type 0x25 (the test's own, answering the idle query and taking the placement
// through the test's form). The test puts the player where each phase needs him every frame, takes the
// arm's dodge prompt with the pad and posts the hits as the weapons post them. A per-frame trace (the
// routine bytes and hit points of the five units, the lid's and the spin records' states and the
// player's routine and hit points) shows the idle and the roar, sweeps with their prompts, a dodge, a
// slam, the eye's damage to the stun and the lid's opening, the core shot and the body dying with it in
// the same frame; the mount places a stand-in every 240 frames. No error line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em38.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em38_room_test {

namespace {

using enemy_test::Bytes;

enum : uint16_t { kRoom = 0x338 };
// The list's entries: the units shuffled (set numbers 0 to 4).
constexpr uint8_t kOrder[EM38_UNITS] = {EM38_ARM, EM38_CORE, EM38_MOUNT, EM38_BODY, EM38_ARM_MIRRORED};

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  for (uint8_t n = 0; n < EM38_UNITS; ++n) {
    const uint8_t v = kOrder[n];
    const float x = v == EM38_ARM ? 6000.0f : v == EM38_ARM_MIRRORED ? -6000.0f : 0.0f;
    const uint16_t hp = v == EM38_CORE ? 200 : 3000;
    em_test::WriteRoomEntry(list, n, {.id = 0x38, .variant = v, .hp = hp, .x = x, .z = 0, .room = kRoom});
  }
  return list;
}

Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", Bytes(16, 0)}});
}

// The motions of the fight long enough to play: the body's idle loops (120 frames, so that the arms'
// pauses run out between its head strikes), the sweep (40, its blows from frame 5), the death (240).
em_test::PackBuilder CreaturePack() {
  const em_test::Events blows{{5, 1}, {6, 1}, {7, 1}};
  return em_test::Em38Pack(20, {{52, blows}, {56, blows}},
                           {{11, 120}, {12, 120}, {13, 120}, {51, 40}, {52, 40}, {53, 40}, {54, 40}, {39, 240}});
}

// The stand-ins of type 0x25: idle until placed; the placements recorded with their frame.
struct StandIns : EmPortsBind {
  bool Em25IsIdle(EnemyBase* u) override { return u && u->id == 0x25 && u->routine[1] == 0; }
  void Em25PlaceAt(EnemyBase* u, const Vec4* at, float) override {
    u->routine[1] = 1;
    if (at) u->position = *at;
    placedAt.push_back(frame);
  }
  int frame = 0;
  std::vector<int> placedAt;
};

class Em38Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutBossFiles(*tree_, PlacementList(), RoomFile(), "st3/r338", RoomFile(), "em38", CreaturePack().Build());
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    EmPortsBindAll(nullptr);
    NullGame::TearDown();
  }

  static const HitShape* ShapeOn(const EnemyBase* u, int joint) {
    for (const HitShape* s = &u->hitShape; s; s = s->next)
      if (s->joint == joint + 1) return s;
    return &u->hitShape;
  }
  // The trace line: each unit's routine bytes and hit points by variant, the lid and the records'
  // states, the player's routine and hit points.
  static std::string Line(Em38* const (&u)[EM38_UNITS]) {
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    std::string line;
    char text[64];
    for (const Em38* x : u) {
      std::snprintf(text, sizeof text, "%d.%d hp%d | ", x ? x->routine[0] : -1, x ? x->routine[1] : -1, x ? x->hp : -1);
      line += text;
    }
    std::snprintf(text, sizeof text, "lid%d spin%d%d | pl %d hp%d", u[EM38_BODY] ? u[EM38_BODY]->lidState : -1,
                  u[EM38_MOUNT] ? u[EM38_MOUNT]->spins[0].state : -1, u[EM38_MOUNT] ? u[EM38_MOUNT]->spins[1].state : -1,
                  p ? p->routine[0] : -1, g_SystemWork->game.playerHp);
    return line + text;
  }
};

TEST_F(Em38Room, TheFiveUnitsFightAsOneAndDieWithTheirCore) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  StandIns standIns;
  EmPortsBindAll(&standIns);
  EnterRoom(kRoom);
  g_SystemWork->game.rank = 5;
  Em38* u[EM38_UNITS] = {};
  for (uint8_t n = 0; n < EM38_UNITS; ++n) u[kOrder[n]] = dynamic_cast<Em38*>(EmFindBySetNo(n));
  for (uint8_t v = 0; v < EM38_UNITS; ++v)
    if (!u[v]) {
      const std::string early = testing::internal::GetCapturedStderr();
      FAIL() << "no unit of variant " << int(v) << " in room " << g_SystemWork->game.currentRoom << ": " << early;
    }
  EnemyBase* helpers[2] = {enemy_test::Plain(0x25, {9000, 0, -9000, 1}), enemy_test::Plain(0x25, {9000, 0, -9000, 1})};
  ASSERT_TRUE(helpers[0] && helpers[1]);

  std::vector<std::string> trace;
  std::vector<int> biteFrames;
  Vec4 pose{9000.0f, 0.0f, 0.0f, 1.0f};
  int frame = 0;
  bool diedTogether = false;
  const auto frames = [&](int n, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < n && !(until && until()); ++i) {
      em_room::PutPlayer(pose);
      standIns.frame = frame++;
      const bool bodyAlive = u[EM38_BODY]->hp > 0, coreAlive = u[EM38_CORE]->routine[0] != EM_ROUTINE_DYING;
      Frame();
      if (bodyAlive && coreAlive && u[EM38_BODY]->hp == 0 && u[EM38_CORE]->routine[0] == EM_ROUTINE_DYING)
        diedTogether = true;
      const std::string l = Line(u);
      if (trace.empty() || trace.back() != l) trace.push_back(l);
    }
  };
  // A unit's part of a trace line ("1.9 hp200"), and its states in order, each change once.
  const auto part = [](const std::string& l, uint8_t v) {
    size_t at = 0;
    for (uint8_t k = 0; k < v; ++k) at = l.find(" | ", at) + 3;
    return l.substr(at, l.find(' ', at) - at);
  };
  const auto states = [&](uint8_t v) {
    std::vector<std::string> out;
    for (const std::string& l : trace)
      if (out.empty() || out.back() != part(l, v)) out.push_back(part(l, v));
    return out;
  };
  // Whether the states hold the milestones in their order.
  const auto inOrder = [](const std::vector<std::string>& seen, const std::vector<std::string>& milestones) {
    size_t m = 0;
    for (const std::string& s : seen)
      if (m < milestones.size() && s == milestones[m]) ++m;
    return m == milestones.size();
  };

  // The links, in one frame whatever the order of the list.
  frames(2);
  for (uint8_t a = 0; a < EM38_UNITS; ++a)
    for (uint8_t b = 0; b < EM38_UNITS; ++b) EXPECT_EQ(Em38Link(u[a], b), a == b ? nullptr : u[b]);
  // Aside the body (90 degrees off its face) and up at 5000: the idle loops and the roar; the arms sweep.
  pose = Vec4{9000.0f, 5000.0f, 0.0f, 1.0f};
  frames(1200, [&] { return u[EM38_BODY]->routine[1] == EM38_BODY_ROAR; });
  EXPECT_EQ(u[EM38_BODY]->routine[1], EM38_BODY_ROAR) << "the roar after its idle loops";
  // The sweep of the arm on his side with its prompts; he takes the dodge (both shoulders and both
  // face pairs pressed once a prompt stands).
  frames(400, [&] { return u[EM38_ARM]->routine[1] == EM38_ARM_SWEEP; });
  if (u[EM38_ARM]->routine[1] != EM38_ARM_SWEEP) {
    for (const std::string& l : trace) std::printf("%s\n", l.c_str());
    std::printf("player y %.0f\n", g_PlayerUnit ? g_PlayerUnit->position.y : -1.0f);
    FAIL() << "no sweep";
  }
  DwrPadScript press;
  press.Add(2, 0);
  press.Add(2, DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_L2 | DWR_PAD_BUTTON_R2 | DWR_PAD_BUTTON_CROSS |
                   DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CIRCLE | DWR_PAD_BUTTON_TRIANGLE);
  press.Add(2, 0);
  DwrPadScriptInstall(&press);
  frames(8);
  DwrPadScriptInstall(nullptr);
  const bool dodged = u[EM38_ARM]->counterTaken != 0;
  frames(60);
  // Low on his side: the slam.
  pose = Vec4{9000.0f, 0.0f, 0.0f, 1.0f};
  frames(600, [&] { return u[EM38_ARM]->routine[1] == EM38_ARM_SLAM; });
  frames(40);
  // The eye: his shots on its shape until the stun; the lid opens.
  pose = Vec4{0.0f, 0.0f, 9000.0f, 1.0f};
  for (int shot = 0; shot < 40 && !u[EM38_BODY]->IsBodyStunned(); ++shot) {
    em_room::ShootShape(u[EM38_BODY], 2, ShapeOn(u[EM38_BODY], EM38_EYE_JOINT));
    frames(3);
  }
  EXPECT_TRUE(u[EM38_BODY]->IsBodyStunned());
  frames(80, [&] { return u[EM38_BODY]->lidState == EM38_LID_OPEN_LOOP; });
  EXPECT_EQ(u[EM38_BODY]->lidState, EM38_LID_OPEN_LOOP);
  // The core shot while the eye is open: core and body die in one frame.
  for (int shot = 0; shot < 60 && u[EM38_CORE]->routine[0] != EM_ROUTINE_DYING; ++shot) {
    em_room::ShootShape(u[EM38_CORE], 2, &u[EM38_CORE]->hitShape);
    frames(2);
  }
  frames(260);
  EmPortsBindAll(nullptr);
  const std::string err = testing::internal::GetCapturedStderr();

  // The body: idle, roar, head strike (its arms not up), idle again, the stun, the death. The arm on
  // his side: sweeps, the slam. The core: idle, hurt by the shots, the death. The lid: closed, opened
  // the first time through its first opening, open, and dead at last.
  EXPECT_TRUE(inOrder(states(EM38_BODY), {"1.0", "1.1", "1.2", "1.0", "2.0", "3.0"}));
  EXPECT_TRUE(inOrder(states(EM38_ARM), {"1.5", "1.9", "1.5", "1.12", "1.5"}));
  EXPECT_TRUE(inOrder(states(EM38_CORE), {"1.14", "2.1", "3.1"}));
  std::vector<std::string> lid;
  for (const std::string& l : trace) {
    const std::string v = l.substr(l.find("lid") + 3, l.find(' ', l.find("lid")) - l.find("lid") - 3);
    if (lid.empty() || lid.back() != v) lid.push_back(v);
  }
  EXPECT_TRUE(inOrder(lid, {"1", "11", "4", "5", "9"}));
  EXPECT_TRUE(dodged) << "the dodge taken through the prompt";
  EXPECT_TRUE(diedTogether) << "core and body die in one frame";
  EXPECT_EQ(u[EM38_CORE]->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u[EM38_BODY]->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u[EM38_BODY]->lidState, EM38_LID_DEAD) << "the dead pose at frame 200 of the death";
  // The mount sends a stand-in whenever its 240 frames are up (the first at once: the timer started
  // with the room), as long as one is idle.
  ASSERT_EQ(standIns.placedAt.size(), 2u);
  EXPECT_EQ(standIns.placedAt[1] - standIns.placedAt[0], 240);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  if (HasFailure())
    for (const std::string& l : trace) std::printf("%s\n", l.c_str());
}

}  // namespace

}  // namespace em_game_em38_room_test
