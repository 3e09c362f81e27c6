/*
 * Checks which queued action prompt wins a frame and what it sets off. A frame test adds prompts
 * to list_, sets the pad words, runs ActionPromptUpdate and compares g_calls, where the callback
 * and the fake scenario port both write, so the order of effects across the two can be compared.
 * The fake player port answers readiness from g_ready, and the fixture rebuilds the hit points,
 * pad words, ports and list before each test.
 */
#include "prog/world/prompt/action_prompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/hud/hud.h"
#include "prog/world/seam/world_player_port.h"
#include "prog/world/seam/world_scenario_port.h"

namespace world_prompt_action_prompt_test {

namespace {

std::vector<std::string> g_calls;

void Callback(void* target, int32_t user) {
  g_calls.push_back("call " + std::to_string(reinterpret_cast<uintptr_t>(target)) + " " + std::to_string(user));
}
// The scenario engine's event tasks and trigger areas, and the player's answer, as the prompts reach them.
class Scenario final : public WorldScenarioLeast {
 public:
  void PromptEventStart(ActionPromptCallback, void* target, uint8_t attribute, int bucket, int32_t user) override {
    g_calls.push_back("event " + std::to_string(reinterpret_cast<uintptr_t>(target)) + " attr " +
                      std::to_string(attribute) + " list " + std::to_string(bucket) + " user " + std::to_string(user));
  }
  void AreaMarkTriggered(int id) override { g_calls.push_back("mark " + std::to_string(id)); }
  void AreaEnable(int id, int on) override {
    g_calls.push_back("enable " + std::to_string(id) + " " + std::to_string(on));
  }
};
bool g_ready = true;
class Player final : public WorldPlayerLeast {
 public:
  bool PlPromptAllowed() override { return g_ready; }
  uint32_t PlGetStatus() override { return WorldPlayerPortInstalled().PlGetStatus(); }
};
Scenario g_scenario;
Player g_player;

// A small number posing as a pointer, which Callback prints back. It must not be dereferenced, so
// the PROMPT_AREA cases, where the area id comes from the target's bytes, pass real arrays
// instead.
void* Target(uintptr_t n) { return reinterpret_cast<void*>(n); }

class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    g_SystemWork->game.playerHp = 100;
    g_PadWork.ON = g_PadWork.TRG = 0;
    g_calls.clear();
    g_ready = true;
    WorldScenarioPortBind(&g_scenario);
    WorldPlayerPortBind(&g_player);
    ActionPromptReset(list_);
  }
  // The bound ports outlast a test, so fakes left in place would go on logging for later tests in
  // the same program.
  void TearDown() override {
    WorldScenarioPortBind(nullptr);
    WorldPlayerPortBind(nullptr);
  }
  // The defaults make a prompt that PressB fires, as kind 5 answers to a new press of B. The user
  // value is ten times the target, so Add(2, 3) logs "call 2 20".
  void Add(uintptr_t target, int bucket, uint32_t flags = PROMPT_ANY_STATE, int kind = 5, int mode = PROMPT_CALL,
           ActionPromptCallback cb = Callback) {
    ActionPromptAdd(list_, 3, bucket, cb, Target(target), flags, kind, mode, static_cast<int32_t>(target) * 10);
  }
  // Sets the held and the newly pressed word alike. They stay set until the next SetUp, so one
  // press serves several updates.
  void PressB() { g_PadWork.ON = g_PadWork.TRG = PROMPT_BUTTON_B; }
  ActionPromptList list_;
};

TEST_F(Prompts, TheHighestBucketAndTheLatestRegisteredWin) {
  Add(1, 3);
  Add(2, 3);
  Add(3, 1);
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"call 2 20"}));
  EXPECT_EQ(list_.shown, 1);
  EXPECT_EQ(list_.count, 0);  // emptied for the next frame
  Add(1, 2);
  Add(2, 9);
  Add(3, 4);
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls.back(), "call 2 20");
}

TEST_F(Prompts, ANinthPromptIsDropped) {
  // The bucket equals the target, so the ninth would win if it were stored; "call 8 80" shows that
  // a full list keeps its first eight entries.
  for (uintptr_t i = 1; i <= 9; ++i) Add(i, static_cast<int>(i));
  EXPECT_EQ(list_.count, 8);
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"call 8 80"}));
}

// Prompts are tried from the highest bucket down. The cancelling one in bucket 5 comes before
// bucket 2 and ends the frame with nothing shown, while in the second frame bucket 6 comes before
// it and fires.
TEST_F(Prompts, ACancellingPromptReachedFirstSuppressesTheFrame) {
  Add(1, 2);
  Add(2, 5, PROMPT_ANY_STATE | PROMPT_CANCEL);
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(list_.shown, 0);
  Add(1, 6);
  Add(2, 5, PROMPT_ANY_STATE | PROMPT_CANCEL);  // reached after a qualifying prompt: no effect
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Prompts, CaptionsAndIconsStayOffWithStopFlag19OrFlag8ButPromptsFire) {
  Add(1, 1, PROMPT_ANY_STATE, 6);
  g_PadWork.ON = g_PadWork.TRG = PROMPT_BUTTON_C;
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_HudWork.promptRequested, 6);
  SysFlag2Set(PROMPT_STOP_FLAG_NO_CAPTION);
  Add(1, 1, PROMPT_ANY_STATE, 6);
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_HudWork.promptRequested, 0);
  EXPECT_EQ(g_calls.size(), 2u);
  SysFlag2Clear(PROMPT_STOP_FLAG_NO_CAPTION);
  Add(1, 1, PROMPT_ANY_STATE | PROMPT_NO_CAPTION, 6);
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_HudWork.promptRequested, 0);
  EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(Prompts, GameFlag23AtTheLastClearingDiscardsTheNextFrame) {
  GameFlagSet(PROMPT_GAME_FLAG_BLOCK);
  ActionPromptReset(list_);
  // Lowered before the update, so only the value sampled by ActionPromptReset can block this
  // frame. The update samples the flag again when it empties the list, and the following prompt
  // fires.
  GameFlagClear(PROMPT_GAME_FLAG_BLOCK);
  Add(1, 1);
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(list_.blocked, 0);
  Add(1, 1);
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls.size(), 1u);
}

TEST_F(Prompts, QualifyingNeedsHitPointsAndAReadyPlayer) {
  g_ready = false;
  // The higher bucket does not qualify and is passed over without using up the frame, which leaves
  // bucket 0 to fire.
  Add(1, 1, 0);            // needs a ready player
  Add(2, 0);               // any state
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"call 2 20"}));
  g_SystemWork->game.playerHp = 0;
  Add(2, 0);
  ActionPromptUpdate(list_);
  EXPECT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(list_.shown, 0);
}

TEST_F(Prompts, APromptWithoutCallbackOnlyShows) {
  Add(1, 1, PROMPT_ANY_STATE, 5, PROMPT_CALL, nullptr);
  PressB();
  ActionPromptUpdate(list_);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(list_.shown, 1);
  EXPECT_EQ(g_HudWork.promptRequested, 5);
}

TEST_F(Prompts, ButtonRulesFromPadWords) {
  const uint64_t A = PROMPT_BUTTON_A, B = PROMPT_BUTTON_B, C = PROMPT_BUTTON_C, D = PROMPT_BUTTON_D,
                 E = PROMPT_BUTTON_E;
  // Here on is the held word and trg the newly pressed one. Kind 3 needs both D and E held and one
  // of them new, so D | E with trg E fires but D alone does not. For kind 14 PROMPT_EXCLUSIVE
  // weighs the new presses: B merely held beside a new A passes, B pressed together with A does
  // not.
  struct Case {
    int kind;
    uint32_t flags;
    uint64_t on, trg;
    bool fires;
  } cases[] = {
      {1, PROMPT_HELD, A, 0, true},
      {1, PROMPT_HELD | PROMPT_EXCLUSIVE, A | C, 0, false},
      {2, PROMPT_ANY_STATE, A, A, true},
      {2, PROMPT_ANY_STATE, A, 0, false},
      {14, PROMPT_ANY_STATE | PROMPT_EXCLUSIVE, A | B, A | B, false},
      {14, PROMPT_ANY_STATE | PROMPT_EXCLUSIVE, A | B, A, true},
      {1, 0, A, A, false},  // fires on status flag 17 only
      {3, 0, D | E, E, true},
      {3, 0, D | E, 0, false},
      {3, 0, D, D, false},
      {3, PROMPT_EXCLUSIVE, D | E | A | B, D, false},
      {4, 0, A | B, B, true},
      {4, PROMPT_EXCLUSIVE, A | B | D | E, B, false},
      {5, 0, B, B, true},
      {5, PROMPT_EXCLUSIVE, B | D, B, false},
      {6, 0, C, C, true},
      {6, 0, C, 0, false},
      {6, 0, C | 0x1, 0x1, false},  // an unwatched bit is no press
      {9, 0, ~0ull, ~0ull, false},
      {0, 0, ~0ull, ~0ull, false},
  };
  for (const Case& c : cases) {
    ActionPromptEntry e;
    e.kind = static_cast<uint8_t>(c.kind);
    e.flags = c.flags;
    EXPECT_EQ(ActionPromptFires(e, c.on, c.trg), c.fires) << c.kind << " " << c.flags << " " << c.on << " " << c.trg;
  }
  ActionPromptEntry e;
  e.kind = 1;
  StatFlagSet(PROMPT_STATUS_ACTION);
  EXPECT_TRUE(ActionPromptFires(e, 0, 0));
}

TEST_F(Prompts, EventAndAreaDispatch) {
  PressB();
  Add(7, 4, PROMPT_ANY_STATE | PROMPT_EVENT_ATTR2, 5, PROMPT_EVENT);
  ActionPromptUpdate(list_);
  Add(7, 4, PROMPT_ANY_STATE, 5, PROMPT_EVENT);
  ActionPromptUpdate(list_);
  // Byte 0 is the area id, and the high bit of byte 1 has the area switched off after firing: 0x81
  // leads to "enable 12 0", while 0x01 leaves area 13 alone.
  static uint8_t once[2] = {12, 0x81}, kept[2] = {13, 0x01};
  ActionPromptAdd(list_, 0, 0, Callback, once, PROMPT_ANY_STATE, 5, PROMPT_AREA, 1);
  ActionPromptUpdate(list_);
  ActionPromptAdd(list_, 0, 0, Callback, kept, PROMPT_ANY_STATE, 5, PROMPT_AREA, 2);
  ActionPromptUpdate(list_);
  // Two events log one line each, area 12 three and area 13 two. An area's mark comes before its
  // callback.
  ASSERT_EQ(g_calls.size(), 7u);
  EXPECT_EQ(g_calls[0], "event 7 attr 2 list 4 user 70");
  EXPECT_EQ(g_calls[1], "event 7 attr 1 list 4 user 70");
  EXPECT_EQ(g_calls[2], "mark 12");
  EXPECT_EQ(g_calls[4], "enable 12 0");
  EXPECT_EQ(g_calls[5], "mark 13");
  EXPECT_EQ(g_calls[6].rfind("call ", 0), 0u);
}

TEST_F(Prompts, WeaponReadyPromptsNeedTheirFlag) {
  // Adding this prompt raises the status flag at once, with no update between, and the reset
  // lowers it. Caption 200 is stored as PROMPT_CAPTION_MAX.
  ActionPromptAdd(list_, 200, 1, Callback, Target(1), PROMPT_ANY_STATE | PROMPT_WEAPON_OK, 4, PROMPT_CALL, 0);
  EXPECT_TRUE(StatFlagTest(PROMPT_STATUS_WEAPON_PROMPT));
  EXPECT_EQ(list_.entries[0].caption, PROMPT_CAPTION_MAX);
  ActionPromptReset(list_);
  EXPECT_FALSE(StatFlagTest(PROMPT_STATUS_WEAPON_PROMPT));
}

}  // namespace

}  // namespace world_prompt_action_prompt_test
