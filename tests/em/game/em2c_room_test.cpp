// Type 0x2C in the real game loop, headless: room 0x221, built here (a floor with a ceiling 5000 above
// it in the wall group, an "EMI" block with a no-go point and two drop points, a flag area that sets
// game flag 64, and the ".esl" list), places the crawler (variant 0) and its second body (variant 1);
// the test sets a door beside the player. He enters facing the flag area, takes the lurking drop's
// prompt on the pad script of the demo suites' driver and at last walks into the area on it (the
// handgun's walking package); the hits of the handgun the test equips are posted as the weapons post
// them, and the test sends the crawler into a few of its states (the leap, the second body's drop, the
// bite) where its own draws would take long. A per-frame trace of both units (routine bytes, hit
// points, place, state bits), of his main routine and of the type's game flags shows the crawler leap
// onto the ceiling and crawl, let go, hide and lurk over him (held 90 frames by the door), drop, send
// its second body while he dodges, bite, start its second form in the frame the area sets flag 64, and
// burst when shot dead. No error line is printed, and a second run gives the same trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em2c_blocks.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em2c.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/door/em_door.h"
#include "prog/menu/item/item_sets.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "scenario/scene_builders.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em2c_room_test {

namespace {

using em_room::Ever;
using em_room::Shoot;
using enemy_test::Bytes;

enum : uint8_t { kCrawler = 0, kShell = 1 };
constexpr float kCeiling = 5000.0f;
constexpr float kPi = kMathPi;
// The flag area's middle, ahead of where he stands and out of his reach until he walks there.
constexpr float kAreaX = -2100.0f, kAreaZ = -2100.0f, kTowardTheArea = -2.3561945f;
// An id the room's own scripts leave alone (its levers' prompts are areas 1 to 3 and 16).
constexpr uint8_t kFlagAreaId = 30;
constexpr float kDoorX = 1500.0f;
// Where a flag area's entry keeps its flag number (the area handlers' header clashes with the door's).
constexpr uint32_t kAreaFlagNumber = 0x62;

void Entry(Bytes& list, uint8_t n, uint8_t variant, uint16_t hp, float x, float z) {
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = Em2c::kType;
  e[EM_SET_ENTRY_VARIANT] = variant;
  e[EM_SET_ENTRY_HP] = static_cast<uint8_t>(hp), e[EM_SET_ENTRY_HP + 1] = static_cast<uint8_t>(hp >> 8);
  const int16_t px = static_cast<int16_t>(x / EM_SET_POSITION_SCALE), pz = static_cast<int16_t>(z / EM_SET_POSITION_SCALE);
  e[EM_SET_ENTRY_POSITION] = static_cast<uint8_t>(px), e[EM_SET_ENTRY_POSITION + 1] = static_cast<uint8_t>(px >> 8);
  e[EM_SET_ENTRY_POSITION + 4] = static_cast<uint8_t>(pz), e[EM_SET_ENTRY_POSITION + 5] = static_cast<uint8_t>(pz >> 8);
  e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(EM2C_ROOM), e[EM_SET_ENTRY_ROOM + 1] = static_cast<uint8_t>(EM2C_ROOM >> 8);
  e[EM_SET_ENTRY_TERRITORY] = 10;
}

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kCrawler, 0, 400, 0, 3000);
  Entry(list, kShell, 1, 300, 0, -3000);
  return list;
}

// The floor 16,000 across (face up, floor group) and the ceiling over it (face down, wall group: no
// floor query finds it).
Bytes RoomMesh() {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{-8000, -8000, 16000, 16000, {}};
  const float a = -8000, b = 8000;
  s.vertices = {{a, 0, a, 1}, {a, 0, b, 1}, {b, 0, b, 1}, {b, 0, a, 1},
                {a, kCeiling, a, 1}, {a, kCeiling, b, 1}, {b, kCeiling, b, 1}, {b, kCeiling, a, 1}};
  s.triangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}, {{4, 6, 5}, 0}, {{4, 7, 6}, 0}};
  leaf.groups[0] = {0, 1};
  leaf.groups[2] = {2, 3};
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

Bytes RoomFile() {
  const Bytes mesh = RoomMesh();
  const Bytes emi = em2c_test::EmiBlock({{7000, 7000, EM2C_EMI_NO_GO}, {3000, 0, EM2C_EMI_DROP}, {-3000, 0, EM2C_EMI_DROP}});
  scene_test::AreaDef flag;
  flag.kind = AREA_KIND_FLAG, flag.id = kFlagAreaId, flag.x = kAreaX, flag.z = kAreaZ, flag.radius = 1000.0f;
  flag.data = {{kAreaFlagNumber, scene_test::U16(EM2C_FLAG_SECOND_FORM)}};
  return scenario_test::TagFile(
      {{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}, {"AEV", scene_test::AreaBlock(false, {flag})}});
}

// The type's package: the leap rises 6000 over its 30 frames, airborne throughout; the bite's window
// and the drops' windows open.
Bytes Package() {
  worldtest::Track rise{MOT_TARGET_ROOT_TRANSLATION, 0, {{{0, 0}}, {{0, 0}, {30, 6000.0f}}, {{0, 0}}}};
  std::vector<std::pair<int, uint8_t>> all, window;
  for (int f = 0; f < 30; ++f) all.push_back({f, 1});
  for (int f = 5; f < 12; ++f) window.push_back({f, 1});
  return em_test::Em2cPack(20)
      .Slot(120, worldtest::Motion(30, {rise}))
      .Slot(121, enemy_test::KeyTable(30, all))
      .Slot(21, enemy_test::KeyTable(20, window))
      .Slot(135, enemy_test::KeyTable(20, window))
      .Slot(138, enemy_test::KeyTable(20, window))
      .Slot(140, enemy_test::KeyTable(20, window))
      .Build();
}

class Em2cRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120", "st2/r221"}, {"em2c"},
                          {"etc/embrek00", "etc/embrek05"});
    tree_->File("em/wep01.dat", scenario_test::Text(em_room::WalkingHandgunPackage()));
    tree_->File("em/em2c.dat", scenario_test::Text(Package()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    NullGame::TearDown();
  }

  static std::string Line(int set) {
    const EnemyBase* u = EmFindBySetNo(set);
    if (!u) return "-";
    char text[112];
    const auto* c = static_cast<const Em2c*>(u);
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d (%.0f %.0f %.0f) %x", u->routine[0], u->routine[1], u->routine[2],
                  u->hp, u->position.x, u->position.y, u->position.z, c->typeFlags);
    return text;
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    int flagFrame = -1, formFrame = -1;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
    MathRandSeed(1);
    StartNewGame();
    em_room::EquipHandgun();
    em_room::ArriveAt(Vec4{0, 0, 0, 1}, kTowardTheArea);
    EnterRoom(EM2C_ROOM);
    // A door beside him: the lurk over him renews its timer by it.
    static Bytes doorModel = worldtest::ModelBin({{255, 0, 0, 0}}), doorSkin = worldtest::TexturePack();
    const Vec4 doorAt{kDoorX, 0, 0, 1}, doorTurn{0, 0, 0, 0};
    EXPECT_NE(EmDoorCreate(PlacementData{doorModel.data(), static_cast<uint32_t>(doorModel.size()), doorSkin.data(),
                                         static_cast<uint32_t>(doorSkin.size())},
                           &doorAt, &doorTurn, 1, 1),
              nullptr);
    DwrPadScript pad;
    // The lurking drop's prompt taken: square and cross pressed together every other frame.
    for (int i = 0; i < 3000; ++i) pad.Add(1, i % 2 ? DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS : 0);
    DwrPadScriptInstall(&pad);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        const bool flagBefore = FlagArrayTest(EM2C_FLAG_SECOND_FORM) != 0;
        Frame();
        const int at = static_cast<int>(run.trace.size());
        if (!flagBefore && FlagArrayTest(EM2C_FLAG_SECOND_FORM)) run.flagFrame = at;
        const EnemyBase* u = EmFindBySetNo(kCrawler);
        if (run.formFrame < 0 && u && u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[1] == EM2C_FORM_BEGINS)
          run.formFrame = at;
        run.trace.push_back(Line(kCrawler) + " | " + Line(kShell) + " | pl" +
                            std::to_string(g_PlayerUnit ? g_PlayerUnit->routine[0] : -1) + " flags" +
                            (FlagArrayTest(EM2C_FLAG_FORM_STARTED) ? " 0" : "") +
                            (FlagArrayTest(EM2C_FLAG_DROPPED) ? " 1" : "") +
                            (FlagArrayTest(EM2C_FLAG_SECOND_FORM) ? " 64" : ""));
      }
    };
    auto* crawler = static_cast<Em2c*>(EmFindBySetNo(kCrawler));
    EXPECT_NE(crawler, nullptr);
    EXPECT_NE(EmFindBySetNo(kShell), nullptr);
    if (!crawler) {
      run.err = testing::internal::GetCapturedStderr();
      return run;
    }
    // He stands in the middle; it senses him, then leaps onto the ceiling and crawls.
    frames(40);
    EmSetMoveState(crawler, EM2C_LEAP_CEILING);
    frames(80);
    // Long on the ceiling: it lets go and falls back to the floor.
    crawler->walkFrames = 451;
    frames(80);
    // It leaps to hide (from its own states in this room, else sent), lurks over him and drops.
    const auto until = [&](int state, int limit) {
      for (int i = 0; i < limit && crawler->routine[1] != state; ++i) frames(1);
    };
    until(EM2C_LEAP_VANISH, 200);
    if (crawler->routine[1] != EM2C_LEAP_VANISH) EmSetMoveState(crawler, EM2C_LEAP_VANISH);
    until(EM2C_LURK, 100);
    until(EM2C_DROP_TO_FLOOR, 200);
    frames(80);
    // Lurking again, it sends its second body down on him while he takes the prompt.
    until(EM2C_LURK, 300);
    EmSetMoveState(crawler, EM2C_SEND_PARTNER);
    frames(200);
    // Close at his side, facing him, it bites.
    const ModelObject* p = g_PlayerUnit;
    if (p && crawler->routine[0] == EM_ROUTINE_NORMAL) {
      crawler->position = crawler->prevPosition = EmFramePoint(p, 600.0f, 0.0f, 0.0f);
      crawler->rotation.y = MathYawTo(&crawler->position, &p->position);
      EmSetMoveState(crawler, EM2C_BITE);
    }
    frames(150);
    // He walks into the flag area: the second form starts in the same frame.
    DwrPadScript walk;
    walk.Add(300, DWR_PAD_BUTTON_UP);
    DwrPadScriptInstall(&walk);
    frames(300);
    // Shot dead in its second form it bursts.
    for (int shot = 0; shot < 30 && UnitIsLive(crawler) && crawler->hp > 0; ++shot) {
      Shoot(crawler, 7);
      frames(10);
    }
    frames(40);
    DwrPadScriptInstall(nullptr);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
  static bool EverHas(const std::vector<std::string>& trace, const std::string& part) {
    for (const std::string& l : trace)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Em2cRoom, ItClimbsLurksDropsBitesTurnsAndBurstsAndTheRunRepeats) {
  const Run first = Play();
  // The crawler's states by its routine bytes at the line's start; the second body's and his after.
  const std::pair<const char*, const char*> seen[] = {
      {"1.17.", "the leap"},         {"1.29.", "the crawl"},         {"1.32.", "the let-go"},
      {"1.19.", "the lurk"},         {"1.21.", "the drop"},          {"1.20.", "the second body sent"},
      {"1.9.", "the bite"},          {"2.5.", "the second form"},    {"1.24.", "its walk"},
      {"3.2.", "the burst"},         {"3.0.", "the inert body"},
  };
  for (const auto& [prefix, what] : seen) EXPECT_TRUE(Ever(first.trace, prefix)) << what;
  EXPECT_TRUE(EverHas(first.trace, "| 1.36.5")) << "the second body's drop";
  // The first lurk is over him by the door: its timer renewed every frame, it drops in the frame its
  // count of frames by the door passes 90 (the 91st, the entering frame the first).
  size_t lurk = 0;
  while (lurk < first.trace.size() && first.trace[lurk].rfind("1.19.1", 0) != 0) ++lurk;
  size_t end = lurk;
  while (end < first.trace.size() && first.trace[end].rfind("1.19.1", 0) == 0) ++end;
  EXPECT_EQ(end - lurk, 90u);
  ASSERT_LT(end, first.trace.size());
  EXPECT_EQ(first.trace[end].rfind("1.21.", 0), 0u) << first.trace[end];
  EXPECT_TRUE(EverHas(first.trace, "| pl4")) << "the prompt taken: a routine of the type's for him";
  EXPECT_TRUE(EverHas(first.trace, "flags 1")) << "a drop began: game flag 1";
  EXPECT_TRUE(EverHas(first.trace, "flags 0 1 64")) << "in the area: flag 64, and the form started: flag 0";
  EXPECT_GE(first.flagFrame, 0);
  EXPECT_EQ(first.formFrame, first.flagFrame) << "the areas run before the enemies";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  const Run second = Play();
  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
}

}  // namespace

}  // namespace em_game_em2c_room_test
