// The game on the demo data, played with the keys: the player walks, runs and walks back by an even
// step every frame, healthy and hurt, turns on the spot both ways, and the card screens' questions
// open and wait for their answers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "demo_files.h"
#include "dwr/dwr_temp_tree.h"
#include "demo_data/demo_game.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/card/card.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace demo_data_demo_keys_test {

namespace {

// The game booted on the whole demo set, headless, in r120 after a new game.
class DemoKeys : public DemoGameOnData {
 protected:
  void SetUp() override {
    StartNewGame();
    ASSERT_NE(g_PlayerUnit, nullptr);
    for (int i = 0; i < 30; ++i) Frame();
    start_ = Player()->position;
  }

  // Frames with the keys held (released after them).
  static void Hold(const std::vector<int>& keys, int frames, const std::function<void()>& each = [] {}) {
    for (int k : keys) host::NullSetKey(k, true);
    for (int i = 0; i < frames; ++i) {
      ASSERT_EQ(Frame(), 0);
      each();
    }
    for (int k : keys) host::NullSetKey(k, false);
  }
  static void Press(int key) { Hold({key}, 1); }
  static PlayerBase* Player() { return static_cast<PlayerBase*>(g_PlayerUnit); }
  // Back to standing where the test began, facing +z.
  void Stand() {
    ASSERT_TRUE(RunUntil([] { return Player()->routine[1] == PL_NORMAL_IDLE; }, 120));
    Player()->position = start_;
    Player()->rotation.y = 0.0f;
    for (int i = 0; i < 10; ++i) Frame();
  }

  Vec4 start_{};
};

using DemoPlayerMoves = DemoKeys;

float Across(const Vec4& a, const Vec4& b) { return std::hypot(b.x - a.x, b.z - a.z); }

// Every frame of two seconds on the move goes about as far as the motion's root goes in a frame: the
// key tables the player's binding reads beside each motion play it frame by frame.
TEST_F(DemoPlayerMoves, TheWalkAdvancesEveryFrameByAboutTheSameDistance) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    bool hurt;
    float step;
  } const cases[] = {
      {"walk", {kScanW}, false, 10.0f},      {"run", {kScanW, kScanRightControl}, false, 30.0f},
      {"walk back", {kScanS}, false, 6.0f},  {"hurt walk", {kScanW}, true, 10.0f},
      {"hurt run", {kScanW, kScanRightControl}, true, 30.0f}, {"hurt walk back", {kScanS}, true, 5.0f},
  };
  SystemWorkGame& g = g_SystemWork->game;
  const int16_t healthy = g.playerHp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.playerHp = c.hurt ? healthy / 4 : healthy;
    ASSERT_EQ(PlIsHealthy(Player()), !c.hurt);
    Stand();
    Hold(c.keys, 10);  // into the walk or the run
    std::vector<float> steps;
    Vec4 last = Player()->position;
    Hold(c.keys, 60, [&] {
      steps.push_back(Across(last, Player()->position));
      last = Player()->position;
    });
    std::string uneven;
    for (size_t f = 0; f < steps.size(); ++f)
      if (std::fabs(steps[f] - c.step) > 0.2f * c.step) uneven += " " + std::to_string(f) + ":" + std::to_string(steps[f]);
    EXPECT_TRUE(uneven.empty()) << "frames off the step of " << c.step << ":" << uneven;
  }
  g.playerHp = healthy;
}

// A and D turn the standing player on the spot, each the way it turns the walking player.
TEST_F(DemoPlayerMoves, TheStandingPlayerTurnsLeftAndRight) {
  SystemWorkGame& g = g_SystemWork->game;
  const int16_t healthy = g.playerHp;
  for (bool hurt : {false, true}) {
    g.playerHp = hurt ? healthy / 4 : healthy;
    for (int key : {kScanA, kScanD}) {
      SCOPED_TRACE(std::string(hurt ? "hurt " : "") + (key == kScanA ? "A" : "D"));
      float walking = 0.0f, standing = 0.0f;
      const auto turned = [](float* sum) {
        return [sum, yaw = Player()->rotation.y]() mutable {
          *sum += MathWrapAngle(Player()->rotation.y - yaw);
          yaw = Player()->rotation.y;
        };
      };
      Stand();
      Hold({kScanW}, 5);
      Hold({kScanW, key}, 10, turned(&walking));
      Stand();
      Hold({key}, 45, turned(&standing));
      EXPECT_EQ(Player()->routine[1], PL_NORMAL_TURN);
      EXPECT_GT(walking * standing, 0.0f) << walking << " walking, " << standing << " standing";
      EXPECT_GT(std::fabs(standing), 1.0f);  // a good part of the pad's 2.4 degrees a frame
      EXPECT_LT(Across(start_, Player()->position), 50.0f);
    }
  }
  g.playerHp = healthy;
}

using DemoCard = DemoKeys;

std::vector<int>& Opened() {
  static std::vector<int> numbers;
  return numbers;
}

// A save's question waits for its answer, and so does the notice of the save done; the load's question
// waits too, and its "no" goes back to the slots. The screens run on their package without a line.
TEST_F(DemoCard, TheCardQuestionsOpenAndWaitForTheirAnswer) {
  Opened().clear();
  CardMessageHookSet([](int message) { Opened().push_back(message); });
  testing::internal::CaptureStderr();
  const auto phase = [] { return CardScreenCurrent() ? int{CardScreenCurrent()->phase} : -1; };
  const auto step = [] { return CardScreenCurrent() ? int{CardScreenCurrent()->step} : -1; };
  const auto waits = [&](int atPhase, int atStep) {
    for (int i = 0; i < 90; ++i) Frame();
    EXPECT_EQ(phase(), atPhase);
    EXPECT_EQ(step(), atStep);
    EXPECT_EQ(int{MesAnswerGet()}, 0);
  };

  CardScreenStartOpt(CARD_MODE_SAVE, 0);
  ASSERT_TRUE(RunUntil([&] { return phase() == CARD_PHASE_SELECT; }, 300));
  Press(kScanReturn);
  ASSERT_FALSE(Opened().empty());
  EXPECT_EQ(Opened().back(), 50);  // save here?
  waits(CARD_PHASE_SELECT, 1);
  Press(kScanReturn);  // yes
  ASSERT_TRUE(RunUntil([&] { return phase() == CARD_PHASE_SYSTEM && step() == 5; }, 300));
  EXPECT_EQ(Opened().back(), 12);  // saved
  waits(CARD_PHASE_SYSTEM, 5);
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return !CardScreenRunning(); }, 300));
  EXPECT_TRUE(CardSlotList()[0].state & SLOT_EXISTS);

  CardScreenStartOpt(CARD_MODE_LOAD, 0);
  ASSERT_TRUE(RunUntil([&] { return phase() == CARD_PHASE_SELECT; }, 300));
  Press(kScanReturn);
  EXPECT_EQ(Opened().back(), 48);  // load this game?
  waits(CARD_PHASE_SELECT, 1);
  Press(kScanD);       // to "no"
  Press(kScanReturn);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(phase(), CARD_PHASE_SELECT);
  EXPECT_EQ(step(), 0);
  Press(kScanRightControl);  // leave
  ASSERT_TRUE(RunUntil([] { return !CardScreenRunning(); }, 300));
  EXPECT_FALSE(g_SystemWork->saveKind & GAME_MODE_LOADED);
  CardMessageHookSet(nullptr);
  // The screens find their package: not a line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

}  // namespace demo_data_demo_keys_test
