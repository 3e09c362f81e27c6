// The scenario commands: the nestable play lock, the scenario words, the skip key, one-time room
// events, chapter numbers and ends, and lift rides.
#include "prog/scenario/command/sce_com.h"

#include <gtest/gtest.h>

#include <new>

#include "prog/effect/fade/fade.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/game.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/camera/cam_controller.h"
#include "scenario/scene_fixture.h"
#include "world/world_fixtures.h"

namespace scenario_command_sce_com_test {

namespace {

using scene_test::AreaDef;
using scene_test::F32s;
using scene_test::Recorded;
using scene_test::U16;
using scene_test::U8;

// A character that counts its event states.
struct Counting : EnemyBase {
  void EventBegin(uintptr_t) override { ++begins; }
  void EventEnd(uintptr_t argument) override {
    ++ends;
    last = argument;
  }
  int begins = 0, ends = 0;
  uintptr_t last = 0;
};
static_assert(sizeof(Counting) <= ENEMY_UNIT_SIZE);

Counting* MakeCounting() {
  BaseObject* slot = g_EnemyPool.Create(EM_ID_PLACEHOLDER);
  const uint32_t flags = slot->flags, serial = slot->slotSerial;
  BaseObject* next = slot->next;
  static_cast<EnemyBase*>(slot)->~EnemyBase();
  auto* c = new (slot) Counting();
  c->flags = flags, c->slotSerial = serial, c->next = next;
  return c;
}

// Runs a command inside an event task until the task ends (at most `limit` runner passes).
std::function<void()> g_body;
bool g_done = false;
void BodyTask(uint32_t) {
  g_body();
  g_done = true;
  EvtTaskEnd();
}

class SceComTest : public scene_test::SceneTest {
 protected:
  bool Run(std::function<void()> body, int limit = 400, std::function<void()> perFrame = nullptr) {
    g_body = std::move(body);
    g_done = false;
    EvtTaskStart(12, BodyTask, 0, 0, 5, 0);
    for (int i = 0; i < limit && !g_done; ++i) {
      EvtRunTasks();
      TaskRunFrame();
      if (perFrame) perFrame();
    }
    return g_done;
  }
  // A lift ride as the event task rooms start; true once it ended or left the room.
  static bool Ride(const SceLiftRecord& r, const std::function<void()>& perFrame) {
    EvtTaskStart(12, SceLiftRide, SceLiftRecordIndex(&r), 0, 5, 0);
    for (int i = 0; i < 400; ++i) {
      if (TaskGetState(12) == TASK_STATE_FREE || g_SystemWork->gameState[0] == GAME_STATE_LEAVE_ROOM) return true;
      EvtRunTasks();
      perFrame();
    }
    return false;
  }
  // A set object in table slot 5 (a one-joint model).
  void SetObject() {
    smd_ = scene_test::SmdBlock({{5}}, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
    ASSERT_EQ(SetObjLoad(smd_.data(), static_cast<uint32_t>(smd_.size()), nullptr, 0, nullptr, 0), 1u);
    ASSERT_EQ(SetObjSetupAll(-1), 0);
    ASSERT_NE(SetObjGet(5), nullptr);
  }
  scenario_test::Bytes smd_;
};

TEST_F(SceComTest, OnlyTheOuterPairOfNestedLocksFreezesAndRestoresTheWorld) {
  Counting* c = MakeCounting();
  SystemWork& sw = *g_SystemWork;
  SceEventLock(0);
  EXPECT_EQ(c->begins, 1);
  EXPECT_NE(sw.room.gameFlags & GAME_FLAG_AREAS_OFF, 0u);
  SceEventLock(1);
  SceEventUnlock(5);
  EXPECT_EQ(c->ends, 0);
  EXPECT_NE(sw.room.gameFlags & GAME_FLAG_AREAS_OFF, 0u);
  SceEventUnlock(7);
  EXPECT_EQ(c->begins, 1);
  EXPECT_EQ(c->ends, 1);
  EXPECT_EQ(c->last, 7u);
  EXPECT_EQ(sw.room.gameFlags & GAME_FLAG_AREAS_OFF, 0u);
  EXPECT_EQ(sw.game.status2 & STATUS2_SYSTEM_PAUSE, 0u);
  // An unlock with no lock changes nothing.
  SceEventUnlock(9);
  EXPECT_EQ(c->ends, 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// The event mode stops the sounds of category 2 unless its keep-sounds form starts it; either form
// saves the game flags, which SceEventModeOff gives back.
TEST_F(SceComTest, TheEventModeStopsCategory2UnlessItKeepsTheSoundsAndGivesTheFlagsBack) {
  struct Stops : scene_test::Recorder {
    void SndStopCategory(int category) override { stopped.push_back(category); }
    std::vector<int> stopped;
  };
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    Stops ports;
    ScePortsBindAll(&ports);
    SystemWork& sw = *g_SystemWork;
    sw.room.gameFlags = GAME_FLAG_FREEZE_PLAYER;
    if (keep)
      SceEventModeOnKeepSounds();
    else
      SceEventModeOn();
    EXPECT_EQ(ports.stopped, keep ? std::vector<int>{} : std::vector<int>{2});
    EXPECT_NE(sw.stopFlags & STOP_PLAYER, 0u);
    EXPECT_NE(sw.game.status2 & STATUS2_SYSTEM_PAUSE, 0u);
    SceEventModeOff();
    EXPECT_EQ(sw.room.gameFlags, static_cast<uint32_t>(GAME_FLAG_FREEZE_PLAYER));
    EXPECT_EQ(sw.stopFlags & STOP_PLAYER, 0u);
    EXPECT_EQ(sw.game.status2 & STATUS2_SYSTEM_PAUSE, 0u);
    sw.room.gameFlags = 0;
    scene_test::InstallRecorder();
  }
}

// Without the menus' form (the message port's least form), a question takes its first choice at once
// and no message waits for a window that never opens.
TEST_F(SceComTest, WithoutTheMenusAQuestionTakesItsFirstChoiceAtOnce) {
  ScePortsBindAll(nullptr);
  SceMessagePortInstall(nullptr);
  int answer = 0;
  EXPECT_TRUE(Run(
      [&] {
        SceMessage(10, SCE_STYLE_QUESTION, 1, SCE_MESSAGE_X, SCE_MESSAGE_Y);
        answer = SceWaitAnswer();
      },
      1));
  EXPECT_EQ(answer, 1);
  GameOwnerPortsInstall();
}

TEST_F(SceComTest, ChapterNumbersWordsAndTheSkipKey) {
  const struct {
    int index, chapter, part;
  } chapters[] = {{0, 1, 1}, {1, 1, 2}, {9, 3, 4}, {18, 6, 1}, {19, 1, 1}, {20, 7, 1}, {24, 7, 5}, {25, 1, 1}, {-1, 1, 1}};
  for (const auto& c : chapters) {
    int chapter = 0, part = 0;
    SceChapterNumber(c.index, &chapter, &part);
    EXPECT_EQ(chapter * 10 + part, c.chapter * 10 + c.part) << c.index;
  }
  SceSetWord(3, 42);
  SceSetWord(-1, 9);
  SceSetWord(64, 9);
  EXPECT_EQ(SceGetWord(3), 42);
  EXPECT_EQ(SceGetWord(64), 0);
  EXPECT_EQ(SceGetWord(-1), 0);
  EXPECT_EQ(SceWordAddress(64), nullptr);
  PadChannel& pad = g_PadChannels[0];
  pad.button = 0x40 | 0x200 | 0x400, pad.TRG = 0;
  EXPECT_EQ(SceSkipKeyHeld(0), 0);
  EXPECT_EQ(SceSkipKeyHeld(1), 1);
  pad.TRG = 0x400;
  EXPECT_EQ(SceSkipKeyHeld(0), 1);
  pad.button |= 0x1000;
  EXPECT_EQ(SceSkipKeyHeld(1), 0);
  pad = PadChannel{};
}

TEST_F(SceComTest, AOneShotOfASetRoomFlagRunsItsDoneFunctionAtOnce) {
  static int used = 0, done = 0;
  used = done = 0;
  AreaDef spot;
  spot.id = 4, spot.kind = AREA_KIND_SCRIPT, spot.trigger = 0;
  Build({spot});
  RoomFlagSet(6, 0x105);
  SceAreaOneShot(4, -1, 6, -1, [](uint32_t) { ++used; }, [](uint32_t a) { done += static_cast<int>(a); }, 3, 0);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EvtRunTasks();
  EXPECT_EQ(done, 3);
  EXPECT_EQ(used, 0);
  // With the flag clear the area becomes a prompt whose use runs once and sets the flag.
  RoomFlagClear(6, 0x105);
  Build({spot});
  SceAreaOneShot(4, -1, 6, -1, [](uint32_t) { ++used; }, nullptr, 0, 0);
  EXPECT_EQ(EntryOf(4)[AREA_TRIGGER], AREA_TRIGGER_PROMPT);
  EXPECT_EQ(EntryOf(4)[AREA_LABEL], 16);
  AreaTrigger(4);
  EXPECT_EQ(AreaTrigger(4), 1);
  EvtRunTasks();
  EvtRunTasks();
  EXPECT_EQ(used, 1);
  EXPECT_EQ(RoomFlagTest(6, 0x105) != 0, true);
  EXPECT_EQ(AreaIsEnabled(4), 0);
}

TEST_F(SceComTest, OneShotRecordsAreTakenFromTheRoomsMemoryArea) {
  AreaDef spot;
  spot.id = 4, spot.kind = AREA_KIND_SCRIPT, spot.trigger = 0;
  Build({spot});
  // The room's area, as the room load makes it current.
  constexpr int kRoomArea = 4;
  const int outer = MemGetArea();
  ASSERT_EQ(MemAreaDefine(kRoomArea, MemHeapStart(), 1u << 20), 1);
  MemSetArea(kRoomArea);
  const uint32_t kept = HeapRecordCount(0);
  SceAreaOneShot(4, -1, 6, -1, [](uint32_t) {}, nullptr, 0, 0);
  EXPECT_EQ(HeapRecordCount(MemAreaHeap(kRoomArea)), 1u);
  EXPECT_EQ(HeapRecordCount(0), kept);
  SceOneShotTableClear();
  MemAreaFreeAll(kRoomArea);
  MemSetArea(outer);
}

TEST_F(SceComTest, AChapterEndWithoutADoorFadesBackAfterTheSaveQuestion) {
  GameStateSet(GAME_STATE_ROOM);
  g_OptionWork->language = 1;
  ASSERT_TRUE(Run([] { SceChapterEnd(5, -1); }));
  for (int i = 0; i < 50 && TaskGetState(EVT_LEVEL_FIRST) != TASK_STATE_FREE; ++i) EvtRunTasks();
  EXPECT_EQ(TaskGetState(EVT_LEVEL_FIRST), TASK_STATE_FREE);
  EXPECT_EQ(Recorded().messages, (std::vector<int>{143}));
  EXPECT_EQ(Recorded().cards, (std::vector<uint32_t>{CARD_MODE_SAVE})) << "the save screen, not the load screen";
  EXPECT_EQ(g_SystemWork->game.chapter, 6);
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x105);
  EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_ROOM);
  ASSERT_FALSE(Recorded().fades.empty());
  EXPECT_EQ(Recorded().fades.back(), -10);  // slot 0 back from black over 10 frames
  EXPECT_EQ(SceEventLockDepth(), 0);
  // The file names of the chapter results.
  char name[32];
  SceChapterResultsName(5, name, sizeof name);
  EXPECT_STREQ(name, "SS/eng/chap02.dat");
  SceChapterResultsName(17, name, sizeof name);
  EXPECT_STREQ(name, "SS/eng/chap06.dat");
}

// The second character's chapter end (index 20, her first chapter) opens her report before the save
// question: started at chapter 0, stepped a frame at a time with the sub-screens held off for five
// frames at every step until it answers 0, then closed on black; it lists the extra episode and marks
// it new once. A report that cannot start is skipped. The save is taken with her hit points full.
TEST_F(SceComTest, TheSecondCharactersChapterEndOpensHerReportUntilSheLeavesIt) {
  GameStateSet(GAME_STATE_ROOM);
  g_OptionWork->language = 1;
  for (int steps : {3, -1}) {
    SCOPED_TRACE(steps);
    g_OptionWork->progressBits &= ~PROGRESS_EXTRA_B;
    g_OptionWork->unlockMarker = 0;
    g_SystemWork->game.playerHpMax = 1200;
    g_SystemWork->game.playerHp = 300;
    Recorded().reportSteps = steps;
    ASSERT_TRUE(Run([] { SceChapterEndB(20, -1); }));
    for (int i = 0; i < 200 && TaskGetState(EVT_LEVEL_FIRST) != TASK_STATE_FREE; ++i) {
      EvtRunTasks();
      FadeUpdate(0), FadeUpdate(1);  // the frame loop's fade passes, which end the held black's fade
    }
    EXPECT_EQ(TaskGetState(EVT_LEVEL_FIRST), TASK_STATE_FREE);
    EXPECT_EQ(Recorded().messages, (std::vector<int>{143}));
    if (steps > 0) {
      EXPECT_EQ(Recorded().reports, (std::vector<int>{0, -1}));
      EXPECT_EQ(Recorded().reportDelays, (std::vector<int>{5, 5, 5}));
      EXPECT_EQ(FadeSlotGet(0)->current[3], 0xFF) << "closed on black";
      EXPECT_EQ(Recorded().messagesAtReport, 0u) << "the report comes before the save question";
      EXPECT_NE(g_OptionWork->progressBits & PROGRESS_EXTRA_B, 0u);
      EXPECT_EQ(g_OptionWork->unlockMarker, SEEN_EXTRA_B);
    } else {
      EXPECT_EQ(Recorded().reports, (std::vector<int>{0}));
      EXPECT_TRUE(Recorded().reportDelays.empty());
      EXPECT_EQ(g_OptionWork->progressBits & PROGRESS_EXTRA_B, 0u);
    }
    EXPECT_EQ(g_SystemWork->game.playerHp, 1200);
    Recorded() = scene_test::Calls{};
  }
}

TEST_F(SceComTest, ADepartingLiftIsAtFullSpeedAfterFiftyFramesAndJumps) {
  SetObject();
  ModelObject* lift = SetObjGet(5);
  SceLiftRecord r{};
  r.kind = 1, r.setObject = 5, r.camera = -1, r.startSound = 3, r.stopSound = 4, r.nextRoom = 0x106;
  r.stop = Vec4{0.0f, 1000.0f, 0.0f, 1.0f};
  std::vector<float> heights;
  ASSERT_TRUE(Ride(r, [&] { heights.push_back(lift->position.y); }));
  // Ten frames of shaking, then a step growing by 2 a frame up to 100.
  std::vector<float> steps;
  float previous = 1000.0f;
  for (size_t i = 10; i < heights.size(); ++i) steps.push_back(previous - heights[i]), previous = heights[i];
  ASSERT_GE(steps.size(), 50u);
  EXPECT_FLOAT_EQ(steps[0], 2.0f);
  EXPECT_FLOAT_EQ(steps[48], 98.0f);
  EXPECT_FLOAT_EQ(steps[49], 100.0f);
  EXPECT_EQ(Recorded().fades, (std::vector<int>{2030}));
  EXPECT_EQ(g_SystemWork->nextRoom, 0x106);
  EXPECT_EQ(RoomDoorFadeKind(), 1);
  EXPECT_EQ(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
}

// The script state cleared at a game's start drops the last door's exit, hook and fade kind: the
// next first room fades as in a fresh game.
TEST_F(SceComTest, TheScriptStateClearForgetsTheLastDoorsExit) {
  static int ran = 0;
  SceDoorExitSet([](uint32_t) { ++ran; }, 7, 1);
  SceScriptStateClear(0);
  EXPECT_EQ(RoomDoorFadeKind(), 0);
  RoomExitCallbacksRun();
  EXPECT_EQ(ran, 0);
}

TEST_F(SceComTest, AnArrivingLiftOfKindZeroStartsBelowAndSlowsForTheLast2550) {
  SetObject();
  ModelObject* lift = SetObjGet(5);
  SceLiftRecord r{};
  r.kind = 0, r.setObject = 5, r.camera = -1;
  r.stop = Vec4{0.0f, 1000.0f, 0.0f, 1.0f};
  std::vector<float> heights, shifts;
  ASSERT_TRUE(Ride(r, [&] { heights.push_back(lift->position.y), shifts.push_back(g_CamWorldShift.y); }));
  ASSERT_GT(heights.size(), 20u);
  EXPECT_FLOAT_EQ(heights[0], 1000.0f - 6550.0f + 100.0f);  // the first frame's move is done
  EXPECT_FLOAT_EQ(heights.back(), 1000.0f);
  // The camera moves with the lift while it rises, and no longer once it stands.
  EXPECT_FLOAT_EQ(shifts[0], 100.0f);
  EXPECT_FLOAT_EQ(g_CamWorldShift.y, 0.0f);
}

TEST_F(SceComTest, DoorAnimationsTurnBySetObjectsByTheTable) {
  SetObject();
  ModelObject* door = SetObjGet(5);
  SceDoorAnimate(2, 1, -1, 5, -1, -1);
  EXPECT_NEAR(door->rotation.y, 110.0f * 0.017453292f, 1e-5);
  ASSERT_TRUE(Run([] { SceDoorAnimate(16, 0, 7, 5, -1, -1); }));
  EXPECT_NEAR(door->position.x, -500.0f, 1e-3);
  EXPECT_EQ(Recorded().sounds.back(), (std::pair<int, int>{6, 7}));
}

}  // namespace

}  // namespace scenario_command_sce_com_test
