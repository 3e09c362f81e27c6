// Type 0x3C in the real game loop, headless, on a room built here (r105): two creatures come at him along
// the room's routes and strike; his shots burst their heads and bring them down, their bodies falling
// apart and fading; a third lies in ambush aside, pulls him in when he steps into its reach, and he
// breaks free on its prompt (the demo suites' pad script pressing); it still strikes and dies. A
// per-frame trace (routine bytes, hit points, position) of the three; no error line; the same trace twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "prog/em/em3c.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/scenario/stage/stage.h"

namespace em_game_em3c_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kFirst = 0, kSecond = 1, kAmbusher = 2 };
enum : uint16_t { kRoom = 0x105 };
constexpr float kHalfTurn = 3.14159265f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  const auto entry = [&list](uint8_t n, uint8_t kind, float x, float z, float yaw) {
    em_test::WriteRoomEntry(list, n, {.id = 0x3C, .startKind = kind, .hp = 300, .x = x, .z = z, .room = kRoom, .yaw = yaw});
  };
  entry(kFirst, 0, 0, -7000, 0.0f);
  entry(kSecond, 0, 2500, -8000, 0.0f);
  entry(kAmbusher, EM3C_START_AMBUSH, 9000, 0, -kHalfTurn / 2.0f);  // facing -x
  return list;
}

Bytes Pack() {
  em_test::Events window, turn, weak, catchKeys;
  for (int f = 4; f <= 10; ++f) window.push_back({f, EM3C_KEY_WINDOW});
  for (int f = 0; f <= 20; ++f) turn.push_back({f, EM3C_KEY_TURN}), weak.push_back({f, EM3C_KEY_WEAK});
  catchKeys = window;
  catchKeys.push_back({12, EM3C_KEY_CATCH});
  // The limb's joint 26 reaches 1200 ahead, 1000 up: its sweep meets him where it stops before him.
  std::vector<worldtest::Joint> joints(50, worldtest::Joint{0, 0, 0, 0});
  joints[0] = {255, 0, 0, 0};
  joints[26] = {0, 0, 1000, 1200};
  em_test::PackBuilder pack =
      em_test::Em3cPack(20, {{21, catchKeys}, {29, window}, {31, window}, {27, turn}, {39, weak}});
  pack.Slot(5, worldtest::ModelBin(joints));
  return pack.Build();
}

class Em3cRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), em_room::RoomFile(), {"st1/r120", "st1/r105"}, {"em3c"});
    tree_->File("em/em3c.dat", scenario_test::Text(Pack()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    NullGame::TearDown();
  }
  static Em3c* Creature(int set) { return dynamic_cast<Em3c*>(EmFindBySetNo(set)); }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool attacked = false, struck = false, burst = false, pulled = false, freed = false, partsFinite = true;
    int dead = 0, faded = 0;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    em_room::FreshRun();
    StartNewGame();
    em_room::EquipHandgun();
    em_room::ArriveAt(Vec4{0, 0, 0, 1}, em_room::kInView);
    EnterRoom(kRoom);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        if (g_SystemWork->game.playerHp < g_SystemWork->game.playerHpMax) {
          run.struck = true;
          g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax;  // healed, as an item would
        }
        std::string l = std::to_string(g_SystemWork->game.currentRoom) + " pl" + std::to_string(g_SystemWork->game.playerHp);
        for (int s : {kFirst, kSecond, kAmbusher}) l += " | " + em_room::Line(s);
        run.trace.push_back(l);
        for (int s : {kFirst, kSecond}) {
          const Em3c* c = Creature(s);
          if (!c) continue;
          run.attacked = run.attacked || (c->routine[0] == EM_ROUTINE_NORMAL && c->routine[1] == EM3C_ATTACK);
          run.burst = run.burst || (c->frameFlags & EM3C_BURST_DONE);
          for (const Em3cPart& p : c->parts)
            for (const auto& point : p.point)
              for (float v : point) run.partsFinite = run.partsFinite && std::isfinite(v);
        }
      }
    };
    frames(240);  // they come at him and strike
    for (int s : {kFirst, kSecond})
      for (int shot = 0; shot < 60 && Creature(s) && Creature(s)->hp > 0; ++shot) {
        em_room::Shoot(Creature(s));
        frames(8);
      }
    frames(200);
    for (int s : {kFirst, kSecond})
      if (const Em3c* c = Creature(s)) {
        run.dead += c->routine[0] == EM_ROUTINE_DYING ? 1 : 0;
        run.faded += (c->flags & EM_OBJ_INERT) && !(c->flags & EM_OBJ_DRAWN) ? 1 : 0;
      }
    // Into the ambusher's reach: it pulls him in; he presses every button until he is free.
    em_room::PutPlayer(Vec4{7000, 0, 0, 1});
    frames(2);
    Em3c* a = Creature(kAmbusher);
    run.pulled = a && g_PlayerUnit && g_PlayerUnit->routine[0] == 4;
    for (int i = 0; i < 60 && a && a->promptChoice == 0; ++i) frames(1);
    // The prompt's pair: both shoulders (choice 1) or both face buttons (choice 2).
    const uint16_t pair = a && a->promptChoice == 1 ? DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1
                                                    : DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS;
    DwrPadScript press;
    press.Add(1, 0);
    press.Add(3, pair);
    press.Add(1, 0);
    DwrPadScriptInstall(&press);
    frames(10);
    DwrPadScriptInstall(nullptr);
    run.freed = a && a->escaped;
    frames(120);
    if (a && a->routine[0] == EM_ROUTINE_DYING) ++run.dead;
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(Em3cRoom, TheCreaturesChaseStrikeBurstAndFallApartAndTheAmbushLetsHimGo) {
  const Run first = Play();
  EXPECT_TRUE(first.attacked) << "they reach him and strike";
  EXPECT_TRUE(first.struck) << "a blow lands";
  EXPECT_TRUE(first.burst) << "half their hit points burst a head";
  EXPECT_EQ(first.faded, 2) << "both shot dead, fallen apart and faded";
  EXPECT_TRUE(first.partsFinite);
  EXPECT_TRUE(first.pulled) << "the ambush pulls him in";
  EXPECT_TRUE(first.freed) << "he breaks free on its prompt";
  EXPECT_EQ(first.dead, 3) << "the ambusher dies after its strike";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  em_room::ExpectSameTrace(first.trace, Play().trace);
}

}  // namespace

}  // namespace em_game_em3c_room_test
