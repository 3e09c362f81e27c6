// Room 0x11f on recording fakes: the set-up before and after the scene chain (the partner, the player
// effects by the costume byte, the event models), the prompt's callback (its variant by the random bit,
// the prompt from cut 17 frame 20 until answered, a skip before the answer marking the replay) and the
// missing prop blocks.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r11f_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x11f;

class R11f : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({1, 2, 16, 19, 20, 21, 22});
    Build({ScriptArea(24), ScriptArea(9)});
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
    StatFlagClear(101);
    PlayerAway();
  }
  void TearDown() override {
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
    StatFlagClear(101);
    g_SystemWork->game.costume = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R11fFile(absent), R11fInit);
  }
};

TEST_F(R11f, TheSetUpBeforeAndAfterTheChain) {
  struct Case {
    const char* name;
    uint32_t flags;
    uint8_t costume;
    int playerEffect42, models;
    bool partner;
  };
  const Case cases[] = {
      {"before", 0, 0, 1, 0, true},
      {"before, costume 4", 0, 4, 0, 0, true},
      {"after", Flag(0), 0, 0, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatFlagClear(101);
    g_SystemWork->game.costume = c.costume;
    Start(c.flags);
    EXPECT_EQ(Count("EffSpawn 3 42"), c.playerEffect42);
    EXPECT_EQ(Count("EffSpawn 3 43"), c.flags ? 0 : 1);  // 3/43 stays under costume 4
    EXPECT_EQ(Count("SetObjCreate"), c.models);
    EXPECT_EQ(Traced("ScePlayerPortGet().PartnerSpawn"), c.partner);
    EXPECT_EQ(Traced("EmAnimPropCreate"), true);
    EXPECT_FALSE(Faulted());
    EvtTaskKillAll();
  }
  Start(0, {39});
  EXPECT_TRUE(Traced("RoomFault animated prop blocks 39 and 40"));
  EXPECT_FALSE(Traced("EmAnimPropCreate"));
}

TEST_F(R11f, ThePromptsCallbackPicksItsVariantPostsThePromptAndMarksAReplay) {
  Start(0);
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r11fs00_func"));
  EventInstance e{};
  // The variant follows the random generator's low bit, drawn afresh at every start.
  for (int k = 0; k < 4; ++k) {
    const uint16_t state = MathRandState();
    const uint32_t next = MathRand();
    MathRandSeed(state);
    Trace().clear();
    e.phase = EVT_PHASE_START;
    scene(&e, 0);
    EXPECT_TRUE(Traced(std::string("PromptVariant ") + ((next & 1u) ? "3" : "4"))) << k;
  }
  e = EventInstance{};
  // Cut 17 frame 20 posts the prompt; answered, the skip comes back and the prompt goes.
  e.phase = EVT_PHASE_FRAME, e.cut = 17, e.frame = 20;
  scene(&e, 0);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  // Its kind is the variant: both of its two buttons answer it, the other pair does not.
  const ActionPromptEntry& posted = g_ActionPrompts.entries[0];
  const uint64_t mine = posted.kind == 3 ? PROMPT_BUTTON_D | PROMPT_BUTTON_E : PROMPT_BUTTON_A | PROMPT_BUTTON_B;
  const uint64_t other = posted.kind == 3 ? PROMPT_BUTTON_A | PROMPT_BUTTON_B : PROMPT_BUTTON_D | PROMPT_BUTTON_E;
  EXPECT_TRUE(posted.kind == 3 || posted.kind == 4) << int(posted.kind);
  EXPECT_EQ(posted.mode, PROMPT_EVENT);
  EXPECT_TRUE(ActionPromptFires(posted, mine, mine));
  EXPECT_FALSE(ActionPromptFires(posted, other, other));
  FlagArraySet(0);
  e.frame = 21;
  ActionPromptReset(g_ActionPrompts);
  scene(&e, 0);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  // Skipped without re-enabling: the meeting replays.
  e.phase = EVT_PHASE_SKIPPED;
  e.eventFlags = 0;
  scene(&e, 0);
  EXPECT_NE(FlagArrayTest(3), 0u);
}

// Answered, the chain runs through the fight (no fighter here) to the pickup on area 128: its script
// detached, the area's own pickup runs at once.
TEST_F(R11f, ThePickupSceneHandsOverArea128sItem) {
  scene_test::AreaDef item = ItemArea(128);
  item.kind = AREA_KIND_ITEM;
  item.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(8)},
               {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
  Build({ScriptArea(24), ScriptArea(9)}, {item});
  Start(0);
  FlagArraySet(0);  // the prompt answered
  PlayerTo(At(24));
  ASSERT_TRUE(FramesUntil(R11fFrame, "EvtPlay event/evd/r11fs10.evd", 300)) << ::testing::PrintToString(Trace());
  ASSERT_NE(AreaFind(128), nullptr);
  ASSERT_NE(AreaFind(128)->callback, nullptr);
  PlayerTo(At(128));
  ASSERT_TRUE(FramesUntil(R11fFrame, "EvtPlay event/evd/r11fs11.evd", 30));
  EXPECT_EQ(AreaFind(128)->callback, nullptr);
  EXPECT_EQ(g_EvtTasks.areaHold, 1) << "the pickup of area 128 is under way";
  EXPECT_NE(FlagArrayTest(1), 0u);
}

}  // namespace

}  // namespace room_st1_r11f_test
