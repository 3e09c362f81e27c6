// Room 0x22c, the shooting range: the courses offered by entrance and the hard table, the gear's round
// trip and its refusal without a save block, the score of the targets' hits, the bonus events' order and
// cooldowns, the prize draws and the best score, the missing range data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "menu/menu_fixtures.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st2/r22c_events.h"
#include "prog/room/st2/r22c_range.h"
#include "prog/room/st2/r22c_results.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/st2/r22c_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r22c_test {

namespace {

using room_test::St2Test;

constexpr uint16_t kRoom = 0x22c;
constexpr uint16_t kRewardFlag = 70;

class R22c : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    ItemInventoryClear();
    PlayerAway();
    for (int n = 0; n < 128; ++n) FlagArrayClear(static_cast<uint32_t>(n));
    g_SystemWork->game.roomScriptCounters[0] = 4000;
    scene_test::Recorded().answer = 1;
  }
  void TearDown() override {
    R22cCourseTableBind(nullptr, 0);
    MathRandSourceSet(nullptr);
    ItemInventoryClear();
    St2Test::TearDown();
  }
  void Start(uint16_t previous = 0x100) {
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) areas.push_back(ScriptArea(id, false));
    scene_test::AreaDef reward = ItemArea(128);  // set 1's reward
    reward.kind = AREA_KIND_ITEM;
    reward.data = {{AREA_ITEM_FLAG, scene_test::U16(kRewardFlag)}};
    Build(areas, {reward});
    ScreenClosed();
    g_SystemWork->game.previousRoom = previous;
    St2Test::Start(kRoom, 0, room_test::R22cFile(), R22cInit);
  }
  void Frames(int n) { RoomFrames(R22cFrame, n); }
  // The sub-screen the gear issue opens, closed as its visit would close it.
  static void ScreenClosed() {
    if (Traced("SsRequest")) SsRequestEnd();
  }
  // The player steps into an area for a frame and out again.
  void Touch(int area, int frames = 1) {
    PlayerTo(At(area));
    Frames(1);
    PlayerAway();
    Frames(frames);
  }
  static R22cWork& W() { return *g_r22c; }
  static std::vector<uint8_t> Saved() {
    std::vector<uint8_t> b(ITEM_SAVE_SIZE);
    ItemSave(b.data());
    return b;
  }
  // A course running on a small table past the count-in, the gear taken at the keeper first.
  void RunCourse(const std::vector<int32_t>& words) {
    table_ = words;
    R22cCourseTableBind(table_.data(), table_.size());
    Touch(1, 20);
    ScreenClosed();
    Touch(0, 70);
  }
  std::vector<int32_t> table_;
};

TEST_F(R22c, CoursesAreOfferedByTheEntranceAndTheHardTableAtThreeCommonPrizes) {
  struct Case {
    uint16_t previous;
    int answer;
    int message;  // the course question asked, 0 none
    int course, level;
  };
  const Case cases[] = {
      {0x211, 2, 1, 2, 1}, {0x211, 3, 1, 2, 0},
      {0x220, 3, 2, 3, 1}, {0x220, 4, 2, 3, 0},  {0x305, 4, 3, 4, 1},
      {0x31d, 5, 3, 4, 0}, {0x100, 2, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.previous << std::dec << " answer " << c.answer);
    scene_test::Recorded().messages.clear();
    scene_test::Recorded().answer = static_cast<uint8_t>(c.answer);
    Start(c.previous);
    Touch(0, 10);
    const auto& asked = scene_test::Recorded().messages;
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), c.message ? c.message : 4) << "else only the weapon-set question";
    if (c.level) { EXPECT_EQ(W().course, c.course); }
    EXPECT_EQ(W().level, c.level);
  }
  for (uint16_t item : {220, 221, 222}) ItemAdd(item, 1u);
  Start(0x100);
  Touch(0, 10);
  EXPECT_EQ(W().level, 2) << "three of course 1's common prizes owned";
}

TEST_F(R22c, TheGearRoundTripGivesTheInventoryBackByteForByteWithTheKeptItems) {
  for (uint16_t item : {35, 1, 73, 162, 225}) ItemAdd(item, 1u);
  g_ItemInventory.caseSize = 2;
  g_SystemWork->game.caseSize = 2;
  g_SystemWork->game.weaponId = 2;
  const std::vector<uint8_t> before = Saved();
  Start();
  scene_test::Recorded().answer = 1;
  Touch(1, 30);  // the keeper: no gear yet, the set question, set 1
  ScreenClosed();
  ASSERT_TRUE(FlagArrayTest(R22C_GLOBAL_GEAR));
  EXPECT_NE(ItemCount(44), 0u) << "range set 1";
  EXPECT_EQ(ItemCount(35), 0u);
  for (uint16_t kept : {73, 162, 225}) EXPECT_NE(ItemCount(kept), 0u) << kept;
  EXPECT_EQ(g_ItemInventory.caseSize, 1);
  Touch(1, 40);  // the keeper again: answer 1 returns the gear
  EXPECT_FALSE(FlagArrayTest(R22C_GLOBAL_GEAR));
  EXPECT_EQ(g_ItemInventory.caseSize, 2);
  EXPECT_EQ(W().savedInventory, nullptr);
  EXPECT_EQ(Saved(), before);
}

// Prizes won are handed out at the gear's return with notice 5; a completed set is rewarded there once.
TEST_F(R22c, TheReturnHandsOutThePrizesAndRewardsACompletedSetOnce) {
  for (uint16_t item : {220, 221, 222, 223}) ItemAdd(item, 1u);
  Start();
  Touch(1, 30);
  ScreenClosed();
  W().tally->counts[4] = 1;   // prize 5, item 224
  W().tally->counts[20] = 1;  // prize 21, item 240
  AreaItemMarkTaken(kRewardFlag, 0);
  Touch(1, 60);
  EXPECT_FALSE(FlagArrayTest(R22C_GLOBAL_GEAR));
  EXPECT_NE(ItemCount(224), 0u);
  EXPECT_NE(ItemCount(240), 0u);
  EXPECT_NE(ItemCount(162), 0u) << "the case mark with the first prizes";
  const auto& asked = scene_test::Recorded().messages;
  EXPECT_NE(std::find(asked.begin(), asked.end(), 5), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), 14), asked.end());
  EXPECT_EQ(Count("ProgressFlagSet 60"), 1);
  EXPECT_EQ(Count("AreaTrigger"), 1);
  Touch(1, 30);  // a second round trip: set 1 is not rewarded again
  ScreenClosed();
  Touch(1, 60);
  EXPECT_FALSE(FlagArrayTest(R22C_GLOBAL_GEAR));
  EXPECT_EQ(Count("ProgressFlagSet 60"), 1);
  EXPECT_EQ(Count("AreaTrigger"), 1);
}

TEST_F(R22c, WithoutASaveBlockTheGearIsRefusedAndTheInventoryKept) {
  ItemAdd(35, 1);
  const std::vector<uint8_t> before = Saved();
  Start();
  std::vector<void*> taken;
  for (uint32_t size = 0x10000; size >= 16; size /= 2)
    while (void* p = MemAlloc(size, "fill", 0, 0, MEM_AREA_CURRENT, 16)) taken.push_back(p);
  testing::internal::CaptureStderr();
  Touch(1, 30);
  testing::internal::GetCapturedStderr();
  for (void* p : taken) MemFree(p);
  EXPECT_EQ(Calls("RoomFault no block for the player's gear"), 1);
  EXPECT_FALSE(FlagArrayTest(R22C_GLOBAL_GEAR));
  EXPECT_EQ(Saved(), before);
  EXPECT_NE(std::find(scene_test::Recorded().sounds.begin(), scene_test::Recorded().sounds.end(),
                      std::make_pair(0, 5)),
            scene_test::Recorded().sounds.end())
      << "the cancel sound";
}

TEST_F(R22c, HitsScoreByKindAndColumnAndTheStreakCountsScoringHits) {
  Start();
  W().state = R22C_RUN;
  const Vec4 at{0.0f, 300.0f, -20000.0f, 1.0f};
  struct Hit {
    int kind, column, final;
    int score, streak, destroyed, penalties;
  };
  const Hit hits[] = {
      {0, 0, 1, 50, 1, 1, 0},     {1, 3, 0, 100, 2, 1, 0},  {1, 1, 1, 300, 3, 2, 0},
      {3, 0, 1, 800, 4, 2, 0},    {2, 2, 0, -200, 0, 2, 1}, {5, 1, 1, -100, 1, 3, 1},
      {8, 0, 1, -100, 0, 3, 1},   {4, 0, 1, -1100, 0, 3, 1}, {12, 0, 1, -1100, 0, 3, 1},
  };
  testing::internal::CaptureStderr();
  for (const Hit& h : hits) {
    SCOPED_TRACE(testing::Message() << "kind " << h.kind << " column " << h.column);
    R22cScoreHit(h.kind, h.column, at, h.final, 10);
    EXPECT_EQ(W().score, h.score);
    EXPECT_EQ(W().streak, h.streak);
    EXPECT_EQ(W().targetsDestroyed, h.destroyed);
    EXPECT_EQ(W().penaltyHits, h.penalties);
  }
  // Eight read-outs run; the ninth is dropped.
  int running = 0;
  for (int32_t t : W().popupTimers) running += t > 0;
  EXPECT_EQ(running, R22C_POPUPS);
  W().state = R22C_RESULTS;
  R22cScoreHit(0, 0, at, 1, 10);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(W().score, -1100) << "no score outside the run";
}

// The read-out layout: the root 0, the digits 1 to 4, the negative colour 253 and the plus mark 254.
scenario_test::Bytes PopupLayout() {
  std::vector<menutest::Rec> records;
  for (uint8_t e : {0, 1, 2, 3, 4, 253, 254}) {
    menutest::Rec r;
    r.flags = 1, r.element = e, r.link = static_cast<uint8_t>(e + 1);
    if (e == 253) r.colour[0] = 200, r.colour[1] = 10, r.colour[2] = 20, r.colour[3] = 128;
    records.push_back(r);
  }
  return menutest::LayoutBlock(2, records);
}

TEST_F(R22c, ReadOutsShowTheDigitsFromElement4AndNegativesInElement253sColour) {
  g_SystemWork->game.previousRoom = 0x100;
  St2Test::Start(kRoom, 0, room_test::R22cFile(PopupLayout()), R22cInit);
  W().state = R22C_RUN;
  LayoutManager& m = *W().popupLayout;
  const auto shown = [&](int set, int e) { return (m.Find(e, set)->flags & LAYOUT_DRAWN) != 0; };
  const auto digit = [&](int set, int e) { return int(m.Find(e, set)->picture); };
  const Vec4 at{0.0f, 300.0f, -20000.0f, 1.0f};
  R22cScoreHit(1, 1, at, 1, 0);  // 200
  EXPECT_TRUE(shown(64, 254));
  EXPECT_EQ(digit(64, 4), 2);
  EXPECT_EQ(digit(64, 3), 0);
  EXPECT_EQ(digit(64, 2), 0);
  EXPECT_TRUE(shown(64, 2));
  EXPECT_FALSE(shown(64, 1));
  R22cScoreHit(2, 0, at, 1, 0);  // -1000
  EXPECT_FALSE(shown(65, 254));
  const uint8_t red[4] = {200, 10, 20, 128};
  EXPECT_EQ(std::memcmp(m.Find(0, 65)->colour, red, 4), 0);
  EXPECT_EQ(digit(65, 4), 1);
  EXPECT_EQ(digit(65, 1), 0);
  EXPECT_TRUE(shown(65, 1));
  R22cScoreHit(0, 2, at, 0, 0);  // 10
  EXPECT_EQ(digit(66, 4), 1);
  EXPECT_EQ(digit(66, 3), 0);
  EXPECT_FALSE(shown(66, 2));
  for (int i = 0; i < 5; ++i) R22cScoreHit(0, 0, at, 1, 0);
  EXPECT_TRUE(m.IsLoaded(71));
  R22cScoreHit(0, 0, at, 1, 0);  // a ninth while eight show
  EXPECT_FALSE(m.IsLoaded(72));
  EXPECT_EQ(W().score, 200 - 1000 + 10 + 6 * 50) << "scored all the same";
  EXPECT_EQ(Calls("RoomFault no block"), 0);
}

TEST_F(R22c, BonusEventsFireOnceEachWithTheirCooldownsAndTheBonusOnlyAfterTheLights) {
  Start();
  W().state = R22C_RUN;
  struct Step {
    int event;
    int cooldown;  // after the event
    uint32_t flags;
  };
  const Step steps[] = {
      {5, 0, R22C_RUN_SOUND13},                    // before the lights: sound 13
      {5, 0, R22C_RUN_SOUND13},                    // once
      {3, 0, R22C_RUN_SOUND12},                    {6, 0, R22C_RUN_LIGHTS},
      {5, 450, R22C_RUN_BONUS300},                 {0, 450, 0},  // ignored in the cooldown
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.event);
    R22cRangeEvent(s.event);
    EXPECT_EQ(W().eventCooldown, s.cooldown);
    EXPECT_TRUE((W().runFlags & s.flags) == s.flags);
  }
  EXPECT_EQ(Count("RangeEvent 5"), 3);
  Frames(2);
  EXPECT_EQ(W().score, 300);
  int sound13 = 0;
  for (const auto& s : scene_test::Recorded().sounds) sound13 += s == std::make_pair(6, 13);
  EXPECT_EQ(sound13, 1);
  const struct {
    int event, cooldown;
  } timed[] = {{0, 480}, {1, 1200}, {2, 1200}, {4, 300}};
  for (const auto& t : timed) {
    W().eventCooldown = 0;
    R22cRangeEvent(t.event);
    EXPECT_EQ(W().eventCooldown, t.cooldown) << t.event;
  }
  W().eventCooldown = 0;
  W().state = R22C_RESULTS;
  R22cRangeEvent(1);
  EXPECT_EQ(W().eventCooldown, 0) << "no event outside the run";
}

// With no scoring target standing the clock runs ahead to the next entry within the frame; a hold
// stops it there. Five scoring hits in a row call the bonus target once while it runs.
TEST_F(R22c, TheClockSkipsAheadWithoutTargetsAndAStreakCallsTheBonusTargetOnce) {
  g_OptionWork->language = 1;
  Start();
  RunCourse({2, 5000, 2000, R22C_CONTROL_HOLD, 4000, R22C_CONTROL_HOLD});
  ASSERT_EQ(W().state, R22C_RUN);
  EXPECT_GE(W().clock, 2001) << "jumped to the entry at 2000";
  EXPECT_LE(W().clock, 2031) << "then a frame a frame while held";
  W().streak = 5;
  Frames(3);
  EXPECT_EQ(W().streak, 0);
  EXPECT_EQ(Count("FlagArraySet 1"), 1) << "the bonus target runs";
  W().streak = 5;
  Frames(1);
  EXPECT_EQ(W().streak, 0);
  Frames(60);
  EXPECT_EQ(Count("FlagArraySet 1"), 1) << "no second bonus target beside the first";
}

// The board takes the close button only past its first 90 frames, then ends the course.
TEST_F(R22c, TheResultsBoardClosesOnlyAfterItsFirst90Frames) {
  Start();
  W().state = R22C_RESULTS;
  W().resultStep = 2;
  R22cResults();  // the score settled, the clock from 0
  ASSERT_EQ(W().resultStep, 3);
  int frames = 0, closedAt = -1;
  while (W().state == R22C_RESULTS && frames < 400) {
    g_PadWork.TRG = PADW_CONFIRM;  // a new press every frame
    R22cResults();
    ++frames;
    if (W().resultStep == 5 && closedAt < 0) closedAt = W().clock;
  }
  g_PadWork.TRG = 0;
  EXPECT_EQ(W().state, R22C_END);
  EXPECT_GT(closedAt, 91) << "the close taken past frame 90 of the board's clock";
  EXPECT_EQ(W().boardClosing, 1u);
}

// The falling object comes only when the course still runs after its 189-frame jingle.
TEST_F(R22c, TheFallingObjectComesOnlyWhileTheCourseStillRuns) {
  for (bool ends : {false, true}) {
    SCOPED_TRACE(ends ? "the course ends in the jingle" : "the course runs on");
    Start();
    W().state = R22C_RUN;
    R22cRangeEvent(4);
    Frames(100);
    if (ends) W().state = R22C_END;
    Frames(100);
    EXPECT_EQ(Count("EmShotPortGet().WepShoot"), ends ? 0 : 1);
    EXPECT_EQ(W().eventTask, nullptr);
    room_test::Trace().clear();
  }
}

// The range data's slots go through the checked pack reader: a missing slot is one line naming the
// file and the slot, and its step is skipped.
TEST_F(R22c, ARangeDataWithoutItsResultsSlotNamesItAndTheBoardStillCloses) {
  Start();
  std::vector<scenario_test::Bytes> slots(8);
  slots[3] = slots[5] = slots[6] = slots[7] = scenario_test::Bytes(16, 1);
  scenario_test::Bytes pack = scenario_test::DataPack(slots);
  W().rangeData = pack.data();
  W().rangeSize = static_cast<uint32_t>(pack.size());
  uint32_t length = 0;
  EXPECT_EQ(R22cDataSlot(R22C_SLOT_RESULTS, &length), nullptr);
  EXPECT_EQ(Count("RoomFault SS/___/id22c.dat: no slot 4"), 1);
  EXPECT_NE(R22cDataSlot(R22C_SLOT_BEST, &length), nullptr);
  W().rangeSize = 8;  // a pack cut short: its slots lie outside
  EXPECT_EQ(R22cDataSlot(R22C_SLOT_BEST, &length), nullptr);
  W().rangeSize = static_cast<uint32_t>(pack.size());
  W().state = R22C_RESULTS;
  W().resultStep = 3;
  W().clock = 61;
  for (int i = 0; i < 200 && W().state == R22C_RESULTS; ++i) {
    g_PadWork.TRG = PADW_CONFIRM;
    R22cResults();
  }
  g_PadWork.TRG = 0;
  EXPECT_EQ(W().state, R22C_END);
  W().rangeData = nullptr;
}

TEST_F(R22c, PanelKindsByCourse) {
  EXPECT_EQ(R22cPanelKind(1, 0), 13);
  EXPECT_EQ(R22cPanelKind(2, 1), 12);
  EXPECT_EQ(R22cPanelKind(3, 0), 15);
  EXPECT_EQ(R22cPanelKind(4, 1), 14);
}

// On course 1 (no hard table) the panels open only for the bonus target: the run itself asks nothing of
// them, and does not take back the bonus target's request of the same frame (panel A stands in as a
// character at x 0).
TEST_F(R22c, OnCourse1ThePanelsOpenForTheBonusTargetOnly) {
  Start();
  RunCourse({2, 5000, 2000, R22C_CONTROL_HOLD, 4000, R22C_CONTROL_HOLD});
  ASSERT_EQ(W().state, R22C_RUN);
  ASSERT_EQ(W().course, 1);
  EnemyBase* a = Character(0x11, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  ASSERT_NE(a, nullptr);
  RoomUnitSet(&W().panels[0], a);
  Frames(20);
  EXPECT_FLOAT_EQ(a->position.x, 0.0f) << "closed while the course runs alone";
  W().streak = 5;
  Frames(20);
  EXPECT_GT(a->position.x, 1000.0f) << "opening for the bonus target";
}

// The recorder with the sub-bank of each voice (category 8) kept.
struct VoiceRecorder : scene_test::Recorder {
  std::vector<int> voiceBanks;
  uint32_t SndSeRequest(int category, int index, const float* at, int subBank, int32_t volume,
                        const uint32_t* tracked) override {
    if (category == 8) voiceBanks.push_back(subBank);
    return Recorder::SndSeRequest(category, index, at, subBank, volume, tracked);
  }
};

// The keeper's greeting at the first talk is voice (8, 9) of his own bank (sub-bank 0x18), once.
TEST_F(R22c, TheKeeperGreetsOnceInHisOwnVoice) {
  VoiceRecorder voices;
  ScePortsBindAll(&voices);
  Start();
  Frames(12);
  Touch(1, 30);
  ScreenClosed();
  Touch(1, 30);
  const auto& heard = scene_test::Recorded().sounds;
  EXPECT_EQ(std::count(heard.begin(), heard.end(), std::make_pair(8, 9)), 1);
  EXPECT_EQ(voices.voiceBanks, std::vector<int>{0x18});
  scene_test::InstallRecorder();
}

uint32_t g_rand = 0;
uint32_t ScriptedRand() { return g_rand; }

TEST_F(R22c, DrawsFollowTheLanguageByteAndTheSpecialPrizeNeedsNoPenaltyHit) {
  MathRandSourceSet(ScriptedRand);
  struct Case {
    uint8_t language;
    int score, destroyed, penalties;
    std::vector<uint16_t> owned;
    uint32_t rand;
    std::vector<int> prizes;  // tally counts of prizes 1 to 5 and 21
  };
  const Case cases[] = {
      {2, 3500, 0, 0, {240}, 0, {1, 1, 1, 0, 0, 0}},  // three draws of common prizes
      {1, 3500, 0, 0, {240}, 3, {0, 0, 0, 1, 0, 0}},  // one draw
      {2, 4200, 0, 0, {}, 1, {0, 1, 1, 1, 1, 1}},     // the special adds a draw
      {2, 1200, 25, 0, {}, 0, {1, 0, 0, 0, 0, 1}},    // 25 targets, no penalty hit: the special too
      {2, 1200, 25, 1, {}, 0, {1, 0, 0, 0, 0, 0}},
      {2, 5000, 0, 0, {220, 221, 222, 223, 224, 240}, 0, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " score " << c.score);
    ItemInventoryClear();
    for (uint16_t item : c.owned) ItemAdd(item, 1u);
    g_OptionWork->language = c.language;
    g_rand = c.rand;
    Start();
    W().course = 1;
    W().state = R22C_RESULTS;
    W().resultStep = 2;
    W().score = c.score, W().targetsDestroyed = c.destroyed, W().penaltyHits = c.penalties;
    R22cResults();
    std::vector<int> got;
    for (int n : {1, 2, 3, 4, 5, 21}) got.push_back(W().tally->counts[n - 1]);
    EXPECT_EQ(got, c.prizes);
  }
  g_OptionWork->language = 1;
}

TEST_F(R22c, TheBestScoreTakesAHigherScoreAndANegativeScoreIsStoredAsZero) {
  const struct {
    int score, best;
    bool isNew;
  } cases[] = {{4500, 4500, true}, {3999, 4000, false}, {-300, 4000, false}};
  for (const auto& c : cases) {
    g_SystemWork->game.roomScriptCounters[0] = 4000;
    Start();
    W().state = R22C_RESULTS;
    W().resultStep = 2;
    W().score = c.score;
    R22cResults();
    EXPECT_EQ(g_SystemWork->game.roomScriptCounters[0], c.best);
    EXPECT_EQ((W().runFlags & R22C_RUN_BEST) != 0, c.isNew);
    EXPECT_GE(W().score, 0);
  }
}

TEST_F(R22c, WithoutTheRangeDataOneLineNamesTheFileAndTheCourseStillRuns) {
  g_OptionWork->language = 1;
  testing::internal::CaptureStderr();
  Start();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Calls("RoomFault SS/eng/id22c.dat: not read"), 1);
  EXPECT_NE(err.find("id22c.dat"), std::string::npos);
  EXPECT_EQ(W().rangeData, nullptr);
  RunCourse({1, 100, 0, 254});
  EXPECT_EQ(W().state, R22C_RUN);
}

}  // namespace

}  // namespace room_st2_r22c_test
