// The event system's registries and load slots, and the event player: phases, the command timing, the
// retry of a command that is not done, the skip, the early fade, broken streams, embedded and loose
// event files, and the replay table.
#include "prog/scenario/event/evt_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "prog/effect/filter/filter_pipeline.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/event/evt_music.h"
#include "prog/scenario/event/evt_replay.h"
#include "prog/scenario/modules/read_module.h"
#include "effect/light/light_table_builder.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/motion/motion_data.h"
#include "scenario/scene_fixture.h"
#include "world/world_fixtures.h"

namespace scenario_event_evt_player_test {

namespace {

using scene_test::Call;
using scene_test::Cut;
using scene_test::EventFile;
using scene_test::EvtCmd;
using scene_test::Recorded;

const char kName[] = "event/evd/r105s01.evd";

std::vector<std::string> g_log;
int g_notDone = 0;

void Scene(EventInstance* e, uint32_t) { g_log.push_back("phase " + std::to_string(e->phase)); }
bool Note(EventInstance* e, uint32_t argument) {
  g_log.push_back("call " + std::to_string(argument) + " at " + std::to_string(e->totalFrames));
  return true;
}
bool NotYet(EventInstance* e, uint32_t) {
  g_log.push_back("try at " + std::to_string(e->totalFrames));
  return --g_notDone < 0;
}
constexpr EvtTableFunc kEntries[] = {Note, NotYet};
constexpr EvtFunctionTable kTable = {2, kEntries};

class EvtPlayerTest : public scene_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    g_log.clear();
    g_notDone = 0;
    EvtRegisterFunc("evt_r105s01_func", Scene);
    EvtRegisterTable(kName, &kTable);
  }
  EventInstance* Start(const std::vector<EvtCmd>& commands) {
    file_ = EventFile(kName, commands);
    EventInstance* e = nullptr;
    EXPECT_TRUE(EvtStart(file_.data(), static_cast<uint32_t>(file_.size()), &e));
    return e;
  }
  // Frames of the event player until no instance is live (at most `limit`); the frames run.
  static int PlayOut(int limit = 200) {
    int frames = 0;
    while (EvtFindInstance(kName) && frames < limit) {
      EvtUpdateAll();
      ++frames;
    }
    return frames;
  }
  scenario_test::Bytes file_;
};

TEST_F(EvtPlayerTest, PhasesStartEveryFrameAndEndWithSetUpCommandsOnTheFirstFrame) {
  Start({Call(-1, 0, 0, 1), Cut(0, 2), Call(0, 0, 0, 2), Cut(0, 1), Call(1, 0, 0, 3)});
  PlayOut();
  // Frame 0: the start, the set-up command, phase 1 before the first cut-0 command and after the step;
  // frame 1; frame 2 runs the last command, and the end follows in the same frame.
  EXPECT_EQ(g_log, (std::vector<std::string>{"phase 0", "call 1 at 0", "phase 1", "call 2 at 0", "phase 1",
                                             "phase 1", "call 3 at 2", "phase 1", "phase 2"}));
}

// The released screen lets a scene's action prompt through: the event lock's game flag 23 and stop
// flag 20 are cleared (the prompt list is held back while game flag 23 is set).
TEST_F(EvtPlayerTest, TheReleasedScreenClearsTheEventLocksGameFlagAndStopFlag) {
  EventInstance* e = Start({Cut(0, 10)});
  ASSERT_NE(e, nullptr);
  GameFlagSet(23);
  SysFlag2Set(20);
  EvtReleaseScreen(e);
  EXPECT_EQ(GameFlagTest(23), 0u);
  EXPECT_EQ(SysFlag2Test(20), 0u);
  PlayOut();
}

TEST_F(EvtPlayerTest, ACommandThatIsNotDoneIsTriedAgainWhileTimeRuns) {
  g_notDone = 2;
  Start({Cut(0, 10), Call(0, 1, 1), Call(0, 1, 0, 9)});
  PlayOut();
  EXPECT_EQ(g_log, (std::vector<std::string>{"phase 0", "phase 1", "try at 1", "phase 1", "try at 2", "phase 1",
                                             "try at 3", "call 9 at 3", "phase 1", "phase 2"}));
}

TEST_F(EvtPlayerTest, TheSkipFastForwardsToPhaseThreeThenEndsUnlessSkippingIsOff) {
  SceEventLock(1);  // the replay's lock, around its scenes
  EventInstance* e = Start({Cut(0, 100), Call(0, 50, 0, 5)});
  EvtUpdateAll();
  EvtDisableSkip(e);
  g_PadWork.TRG = PADW_SKIP;
  EvtUpdateAll();
  EXPECT_EQ(e->totalFrames, 2);
  e->eventFlags &= ~EVT_FLAG_NO_SKIP;
  EvtUpdateAll();
  g_PadWork.TRG = 0;
  PlayOut();
  std::vector<std::string> tail(g_log.end() - 3, g_log.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"call 5 at 50", "phase 3", "phase 2"}));
  EXPECT_NE(g_SystemWork->game.status4 & 0x1000000u, 0u);
  SceEventUnlock(0);
}

TEST_F(EvtPlayerTest, TheEarlyFadeStartsThirtyFramesBeforeTheEndAndEndsFifteenAfterTheLastCommand) {
  EventInstance* e = Start({Cut(0, 40), Cut(0, 20), Call(1, 5, 0, 1)});
  e->eventFlags |= EVT_FLAG_FADE_EARLY;
  int frames = 0;
  while (Recorded().fades.empty() && frames < 100) EvtUpdateAll(), ++frames;
  EXPECT_EQ(frames, 31);  // total frames 30 = 60 - 30 when the step runs
  EXPECT_EQ(Recorded().fades, (std::vector<int>{2028}));
  while (std::find(g_log.begin(), g_log.end(), "call 1 at 45") == g_log.end() && frames < 100) EvtUpdateAll(), ++frames;
  const int last = frames;
  frames += PlayOut();
  EXPECT_EQ(frames - last, 15);
}

TEST_F(EvtPlayerTest, BrokenStreamsReleaseTheInstanceWithoutItsEnd) {
  for (const std::vector<EvtCmd>& broken :
       {std::vector<EvtCmd>{Cut(0, 10), EvtCmd{33, 0, 1}}, std::vector<EvtCmd>{Cut(0, 10), EvtCmd{0, 0, 1, {}, 0, 0}},
        std::vector<EvtCmd>{Cut(0, 10), EvtCmd{0, 0, 1, {}, 0, 400}}}) {
    g_log.clear();
    file_ = EventFile(kName, broken);
    EventInstance* e = nullptr;
    // A record of size 0 or past the stream refuses the file at once (its cuts cannot be counted); an
    // opcode of 33 stops the step that meets it.
    const bool started = EvtStart(file_.data(), static_cast<uint32_t>(file_.size()), &e);
    EXPECT_EQ(started, broken[1].opcode == 33);
    EXPECT_LE(PlayOut(), 5);
    EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "phase 2"), g_log.end());
    EXPECT_EQ(EvtFindInstance(kName), nullptr);
  }
}

TEST_F(EvtPlayerTest, TheModelKindOfAnActorNameFollowsThePrefixTable) {
  EXPECT_EQ(EvtModelKind("em3300a01"), 20);
  EXPECT_EQ(EvtModelKind("em3300"), 19);
  EXPECT_EQ(EvtModelKind("pl0000"), 1);
  EXPECT_EQ(EvtModelKind("pl99"), 5);
  EXPECT_EQ(EvtModelKind("evm72x"), 16);
  EXPECT_EQ(EvtModelKind("zz00"), 0);
}

TEST_F(EvtPlayerTest, FunctionRegistrationsCountAndTheFirstWins) {
  static int which = 0;
  EvtRegisterFunc("evt_r100s03_func", [](EventInstance*, uint32_t) { which = 1; });
  EvtRegisterFunc("evt_r100s03_func", [](EventInstance*, uint32_t) { which = 2; });
  EvtSceneFunc f = nullptr;
  ASSERT_TRUE(EvtFindFunc(&f, "evt_r100s03_func"));
  f(nullptr, 0);
  EXPECT_EQ(which, 1);
  EvtUnregisterFunc("evt_r100s03_func");
  EXPECT_TRUE(EvtFindFunc(&f, "evt_r100s03_func"));
  EvtUnregisterFunc("evt_r100s03_func");
  EXPECT_FALSE(EvtFindFunc(&f, "evt_r100s03_func"));
  EXPECT_FALSE(EvtRegisterFunc(std::string(48, 'a').c_str(), Scene));
  EXPECT_TRUE(EvtRegisterFunc(std::string(47, 'a').c_str(), Scene));
}

TEST_F(EvtPlayerTest, FilesLoadThroughEightSlotsFromPathsWithEvd) {
  for (int i = 0; i < 9; ++i) {
    const std::string path = "event/evd/r105s1" + std::to_string(i) + ".evd";
    Put(path, EventFile(path, {Cut(0, 5)}));
  }
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(EvtLoad("event/r105s10.evd", 0, &data, &length, 0, 0));
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(EvtLoad(("event/evd/r105s1" + std::to_string(i) + ".evd").c_str(), 0, &data, &length, 0, 0)) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data)), "event/evd/r105s17.evd");
  EXPECT_FALSE(EvtLoad("event/evd/r105s18.evd", 0, &data, &length, 0, 0));
  EXPECT_EQ(EvtNameFind(&g_EventSystem.files, "event/evd/r105s18.evd"), nullptr);
  // An unload frees a slot for it.
  EvtUnload("event/evd/r105s10.evd");
  EXPECT_TRUE(EvtLoad("event/evd/r105s18.evd", 0, &data, &length, 0, 0));
}

// The reader opens files by names under 32 characters: a longer path is refused before any read.
TEST_F(EvtPlayerTest, APathOfThirtyTwoCharactersOrMoreIsRefusedWithALine) {
  const std::string longPath = "event/evd/r105s10_extra_long.evd";  // 32 characters
  ASSERT_EQ(longPath.size(), 32u);
  Put(longPath, EventFile(longPath, {Cut(0, 5)}));
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(EvtLoad(longPath.c_str(), 0, &data, &length, 0, 0));
  EXPECT_NE(std::string(RoomBlockLastError()).find("32 characters or more"), std::string::npos);
  EXPECT_EQ(EvtNameFind(&g_EventSystem.files, longPath.c_str()), nullptr);
}

// An event loaded with a module type goes into the module's block only when it fits: a module held
// with a smaller block keeps its bytes and the scene plays from the reader's copy.
TEST_F(EvtPlayerTest, AModuleBlockTakesTheEventFileOnlyWhenItFits) {
  int (*noEntry)(int, ModuleRecord*) = [](int, ModuleRecord*) { return 1; };
  for (const char* code : {"rel/em14.rel", "rel/em15.rel"}) ModuleRegister(code, {noEntry, noEntry, nullptr});
  for (const char* data : {"em/em14", "em/em15"}) {
    Put(std::string(data) + ".dat", scenario_test::TagFile({{"EFF", {1, 2, 3, 4}}}));
    Put(std::string(data) + ".snd", scenario_test::EmptyLinkFile());
  }
  const char kSmall[] = "event/evd/r105s50.evd", kBig[] = "event/evd/r105s51.evd";
  Put(kSmall, EventFile(kSmall, {Cut(0, 5)}, {{"big", scenario_test::Bytes(4096, 7)}}));
  Put(kBig, EventFile(kBig, {Cut(0, 5)}, {{"big", scenario_test::Bytes(4096, 7)}}));
  uint8_t* small = nullptr;
  uint8_t* roomy = nullptr;
  ASSERT_TRUE(RunInTask([&] {
    small = ReadModuleGet(0x14, nullptr, 0);
    roomy = ReadModuleGet(0x15, nullptr, 8192);
  }));
  ASSERT_NE(small, nullptr);
  ASSERT_NE(roomy, nullptr);
  const uint32_t smallSize = ReadModuleFind(0x14)->dataSize;
  const scenario_test::Bytes before(small, small + smallSize);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(EvtLoad(kSmall, 0x14, &data, &length, 0, 0));
  EXPECT_NE(data, small);
  EXPECT_GT(length, smallSize);
  EXPECT_EQ(scenario_test::Bytes(small, small + smallSize), before);
  EXPECT_NE(std::string(RoomBlockLastError()).find("do not fit"), std::string::npos);
  ASSERT_TRUE(EvtLoad(kBig, 0x15, &data, &length, 0, 0));
  EXPECT_EQ(data, roomy);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(roomy)), kBig);
  EvtUnload(kSmall);
  EvtUnload(kBig);
  RunInTask(ReadModuleFreeAll);
  ModuleRegistryClear();
}

TEST_F(EvtPlayerTest, EmbeddedEventsRegisterTheirBlocksAndBadFilesAreRefused) {
  const scenario_test::Bytes a = EventFile("event/evd/r105s20.evd", {Cut(0, 3)}, {{"cam_a", {1, 0}}});
  const scenario_test::Bytes b = EventFile("event/evd/r105s21.evd", {Cut(0, 3)}, {{"cam_b", {2, 0}}});
  scenario_test::Bytes evs(8 + 16, 0);
  scene_test::PutLE32(evs, 0, 2);
  scene_test::PutLE32(evs, 4, 8);
  scene_test::PutLE32(evs, 8, static_cast<uint32_t>(evs.size()));
  scene_test::PutLE32(evs, 16, static_cast<uint32_t>(evs.size() + a.size()));
  evs.insert(evs.end(), a.begin(), a.end());
  evs.insert(evs.end(), b.begin(), b.end());
  EvtRegisterEmbedded(evs.data(), static_cast<uint32_t>(evs.size()));
  uint32_t length = 0;
  ASSERT_NE(EvtBlockFind("cam_a", &length), nullptr);
  EXPECT_EQ(EvtBlockFind("cam_b", nullptr)[0], 2);
  // A table past the block, or an event whose stream runs past its file, is refused with a line.
  EvtSystemRoomInit(2);
  scene_test::PutLE32(evs, 0, 1000);
  EvtRegisterEmbedded(evs.data(), static_cast<uint32_t>(evs.size()));
  EXPECT_EQ(EvtBlockFind("cam_a", nullptr), nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("EVS block"), std::string::npos);
  scene_test::PutLE32(evs, 0, 2);
  scene_test::PutLE32(evs, 24 + 0x44, 100000);
  EvtRegisterEmbedded(evs.data(), static_cast<uint32_t>(evs.size()));
  EXPECT_EQ(EvtBlockFind("cam_a", nullptr), nullptr);
  EXPECT_NE(std::string(RoomBlockLastError()).find("command stream"), std::string::npos);
}

// The room's three vault motions are kept until the next room load; any other index reads none.
TEST_F(EvtPlayerTest, TheAuxBlocksLastUntilTheNextRoomLoad) {
  const uint8_t a = 1, b = 2;
  EvtSetAuxData({&a, 1}, {}, {&b, 1});
  EXPECT_EQ(EvtAuxData(0).data, &a);
  EXPECT_EQ(EvtAuxData(1).data, nullptr);
  EXPECT_EQ(EvtAuxData(2).data, &b);
  EXPECT_EQ(EvtAuxData(3).data, nullptr);
  EXPECT_EQ(EvtAuxData(-1).data, nullptr);
  EvtSystemRoomInit(2);
  for (int i = 0; i < EVT_AUX_BLOCKS; ++i) EXPECT_EQ(EvtAuxData(i).data, nullptr) << i;
}

TEST_F(EvtPlayerTest, TheReplayTable) {
  EXPECT_EQ(EvtReplayChapterBase(4, 2), 43);
  EXPECT_EQ(EvtReplayChapterBase(0, 0), 0);
  EXPECT_EQ(EvtReplayChapterBase(6, 4), 91);
  char paths[EVT_REPLAY_PATHS][32];
  EXPECT_EQ(EvtReplayPaths(49, paths), 8);
  EXPECT_STREQ(paths[0], "event/evd/r317s00.evd");
  EXPECT_STREQ(paths[7], "event/evd/r317s05.evd");
  for (int row = 0; row < EVT_REPLAY_ROWS; ++row) EXPECT_EQ(EvtReplayRowGet(row)->holdFont, row == 49 ? 0u : 1u) << row;
  EXPECT_EQ(EvtReplayPaths(1, paths), 3);
  EXPECT_EQ(EvtReplayRoom(1), 0x120);
  EXPECT_EQ(EvtReplayRowGet(10)->lastFlags, static_cast<uint32_t>(EVT_PLAY_FADE_IN));
  EXPECT_EQ(EvtReplayRowGet(92), nullptr);
}

// The replay of a row in an event task, each frame as the room update runs it.
class EvtReplayTest : public scene_test::SceneTest {
 protected:
  static void Row(uint32_t row) {
    g_result = EvtReplay(static_cast<int>(row));
    EvtTaskEnd();
  }
  void Write(int row) {
    char paths[EVT_REPLAY_PATHS][32];
    const int n = EvtReplayPaths(row, paths);
    for (int i = 0; i < n; ++i) Put(paths[i], EventFile(paths[i], {Cut(0, 20), EvtCmd{0, 0, 15}}));
  }
  // Frames until the row's task ends; per frame `each` runs first.
  int Play(int row, const std::function<void(int)>& each) {
    g_result = -1;
    EvtTaskStart(10, Row, static_cast<uint32_t>(row), 0, 5, 0);
    int frame = 0;
    for (; frame < 2000 && TaskGetState(10) != TASK_STATE_FREE; ++frame) {
      each(frame);
      EvtUpdateAll();
      EvtRunTasks();
    }
    return frame;
  }
  static int g_result;
};
int EvtReplayTest::g_result = -1;

TEST_F(EvtReplayTest, RowFortyNineHoldsTheEventFontOverItsEightScenes) {
  Write(49);
  int unheld = 0;
  Play(49, [&](int frame) {
    if (frame > 0 && EvtPlaying() && !(g_SystemWork->game.status4 & 0x8000u)) ++unheld;
  });
  EXPECT_EQ(g_result, 1);
  EXPECT_EQ(Recorded().movies.size(), 8u);
  EXPECT_EQ(unheld, 0);
  EXPECT_EQ(g_SystemWork->game.status4 & 0x8000u, 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

TEST_F(EvtReplayTest, ASkipEndsTheWholeRow) {
  Write(1);
  Play(1, [](int frame) { g_PadWork.TRG = frame == 5 ? uint64_t{PADW_SKIP} : 0; });
  g_PadWork.TRG = 0;
  EXPECT_EQ(g_result, 0);
  EXPECT_EQ(Recorded().movies, (std::vector<std::string>{"movie/r120s00.sfd"}));
  EXPECT_EQ(g_SystemWork->game.status3 & STATUS3_EVENT_PLAYER_IN_HOLD, 0u);
}

// ---- The end, the scene camera, the costumes and the actors' visibility ---------------------------------

scenario_test::Bytes NameArg(const std::string& name, size_t size) {
  scenario_test::Bytes b(size, 0);
  std::memcpy(b.data(), name.data(), std::min(name.size(), size - 1));
  return b;
}
void PutF32(scenario_test::Bytes& b, size_t at, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  scene_test::PutLE32(b, at, u);
}

// A scene that made an event light table current leaves the room's table current at its end (unless
// the light lock holds: then the scene's stays), and the end starts the event's end sound.
TEST_F(EvtPlayerTest, TheEndPutsTheRoomsLightsBackAndStartsTheEndSound) {
  FilterPipelineInit();
  LightManagerReset(LightRoutinesGet());
  const std::vector<uint8_t> room = lighttest::Table({lighttest::Env{}});
  const std::vector<uint8_t> scene = lighttest::Table({lighttest::Env{}});
  LightManagerSetTables({}, lighttest::Block(room), {}, 8);
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked);
    Recorded().sounds.clear();
    if (locked) StatFlagSet(LIGHT_STAT_ENV_LOCK);
    // A later command keeps the scene stepping past the frame of its light command.
    file_ = EventFile(kName, {Cut(0, 3), EvtCmd{14, 0, 0, NameArg("lit", 48)}, EvtCmd{0, 0, 1}}, {{"lit", scene}}, 9);
    EventInstance* e = nullptr;
    ASSERT_TRUE(EvtStart(file_.data(), static_cast<uint32_t>(file_.size()), &e));
    EvtUpdateAll();
    ASSERT_EQ(EvtFindInstance(kName), e);
    EXPECT_FALSE(LightTableIsRoom());
    PlayOut();
    EXPECT_EQ(LightTableIsRoom(), !locked);
    EXPECT_EQ(std::count(Recorded().sounds.begin(), Recorded().sounds.end(), std::make_pair(0, 9)), 2);
    StatFlagClear(LIGHT_STAT_ENV_LOCK);
    LightUseTable(LightTableBlock{});
  }
  LightManagerReset(nullptr);
  ScreenFilterSetRelease();
}

// Opcode 9 on "cam0000" places the scene camera's frame: at the position and rotation, in the frame of
// the parent ("oya0000", the parents handed to the event system) when one is named.
TEST_F(EvtPlayerTest, TheSceneCameraIsPlacedInItsParentsFrame) {
  MtxUnit(&player_->world);
  player_->world.m[12] = 100.0f;
  EvtSetParents(player_, nullptr, nullptr);
  for (const char* parent : {"oya0000", ""}) {
    SCOPED_TRACE(parent);
    scenario_test::Bytes args(0x34, 0);
    const scenario_test::Bytes name = NameArg("cam0000", 12), up = NameArg(parent, 12);
    std::copy(name.begin(), name.end(), args.begin());
    std::copy(up.begin(), up.end(), args.begin() + 0x0C);
    PutF32(args, 0x18, 1.0f), PutF32(args, 0x1C, 2.0f), PutF32(args, 0x20, 3.0f);
    PutF32(args, 0x28, 90.0f);  // degrees about y
    const std::string scene = std::string("event/evd/r105s0") + (*parent ? "2" : "3") + ".evd";
    file_ = EventFile(scene, {Cut(0, 3), EvtCmd{9, 0, 0, args}, EvtCmd{0, 0, 2}});
    EventInstance* e = nullptr;
    ASSERT_TRUE(EvtStart(file_.data(), static_cast<uint32_t>(file_.size()), &e));
    EvtUpdateAll();
    EXPECT_FLOAT_EQ(e->cameraFrame.m[12], *parent ? 101.0f : 1.0f);
    EXPECT_FLOAT_EQ(e->cameraFrame.m[13], 2.0f);
    EXPECT_NEAR(e->cameraFrame.m[0], 0.0f, 1e-6f);  // turned a quarter about y
    EvtReleaseAll();
  }
  EvtSetParents(nullptr, nullptr, nullptr);
}

// Opcode 4's shared names follow the costumes: the main player's in a costume other than 0, the
// partner's in her armoured outfit; other names and other costumes keep theirs.
TEST_F(EvtPlayerTest, TheActorDataNamesFollowTheCostumes) {
  struct Case {
    uint8_t costume, setting;
    const char *model, *texture, *wantModel, *wantTexture;
  };
  for (const Case& c : {Case{0, 0, "ev000e", "ev000e", "ev000e", "ev000e"},
                        Case{1, 0, "ev000e", "ev001e", "em/pl00/pl000a.bin", "em/pl00/pl000a.tpl"},
                        Case{0, 2, "ev0104", "ev0105", "ev0104", "event/model/ev0100/ev0100.tpl"},
                        Case{0, 1, "ev0104", "ev0104", "ev0104", "ev0104"},
                        Case{3, 2, "em1000", "em1000", "em1000", "em1000"}}) {
    SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.costume) + "/" + std::to_string(c.setting));
    g_SystemWork->game.costume = c.costume;
    g_SystemWork->game.costumeChoice = c.setting;
    char model[EVT_NAME_SIZE], texture[EVT_NAME_SIZE];
    std::snprintf(model, sizeof model, "%s", c.model);
    std::snprintf(texture, sizeof texture, "%s", c.texture);
    EvtCostumeNames(model, texture);
    EXPECT_STREQ(model, c.wantModel);
    EXPECT_STREQ(texture, c.wantTexture);
  }
  g_SystemWork->game.costume = g_SystemWork->game.costumeChoice = 0;
}

// A model actor whose motion's root scale is 0 is hidden each step and shown again when it grows;
// actors of other kinds and models without such a key are left alone.
TEST_F(EvtPlayerTest, ModelActorsAreShownAndHiddenByTheirMotionsVisibilityKey) {
  auto scaleMotion = [](float x) {
    worldtest::Track t{MOT_TARGET_SCALE, 0, {{{0, x}, {600, x}}, {{0, 1.0f}, {600, 1.0f}}, {{0, 1.0f}, {600, 1.0f}}}};
    return worldtest::Motion(10, {t});
  };
  const std::vector<uint8_t> hidden = scaleMotion(0.0f), shown = scaleMotion(1.0f);
  const std::vector<uint8_t> plain = worldtest::Motion(10, {worldtest::Track{MOT_TARGET_ROTATION, 0, {}}});
  MotionData hide{}, show{}, other{};
  ASSERT_EQ(MotionDataBind(&hide, hidden.data(), static_cast<uint32_t>(hidden.size()), "hide"), 1);
  ASSERT_EQ(MotionDataBind(&show, shown.data(), static_cast<uint32_t>(shown.size()), "show"), 1);
  ASSERT_EQ(MotionDataBind(&other, plain.data(), static_cast<uint32_t>(plain.size()), "other"), 1);
  EnemyBase* model = Character(0x10, Vec4{0, 0, 0, 1});
  file_ = EventFile(kName, {Cut(0, 9), EvtCmd{0, 0, 8}});
  EventInstance* e = nullptr;
  ASSERT_TRUE(EvtStart(file_.data(), static_cast<uint32_t>(file_.size()), &e));
  EvtUpdateAll();
  EvtNameEntry* a = EvtNameAdd(&e->actors, "em1000", EVT_ACTOR_MODEL, 0);
  ASSERT_NE(a, nullptr);
  a->unit = model;
  EvtNameEntry* p = EvtNameAdd(&e->actors, "pl0000", EVT_ACTOR_PLAYER, 0);
  ASSERT_NE(p, nullptr);
  p->unit = player_;
  player_->motion.data = &hide;
  for (const auto& [motion, drawn] : {std::pair{&hide, false}, std::pair{&show, true}, std::pair{&other, true}}) {
    model->motion.data = motion;
    EvtUpdateAll();
    EXPECT_EQ((model->flags & UNIT_DATA_BOUND) != 0, drawn);
  }
  EXPECT_TRUE(player_->flags & UNIT_DATA_BOUND);
  model->motion.data = player_->motion.data = nullptr;
  EvtReleaseAll();
}

// The end kills the effects spawned while the scene played (the event commands' 0x3001 and the plain
// 0x2001, bits 8 to 10 aside) and leaves every other effect, the room's own among them.
TEST_F(EvtPlayerTest, TheEndKillsTheEffectsSpawnedWhileTheScenePlayed) {
  const struct {
    uint16_t id;
    bool dies;
  } rows[] = {{0x3001, true}, {0x2001, true}, {0x2701, true}, {0x1001, false}, {0x0001, false}, {0x2000, false}};
  ASSERT_EQ(EffTableCreate(8), 1);
  for (uint32_t i = 0; i < std::size(rows); ++i) {
    EffTableAt(i)->state = EFF_INST_IN_USE;
    EffTableAt(i)->head.effId = rows[i].id;
  }
  auto alive = [](uint32_t i) { return EffTableAt(i)->state == EFF_INST_IN_USE; };
  Start({Cut(0, 3), EvtCmd{0, 0, 1}});
  EvtUpdateAll();
  for (uint32_t i = 0; i < std::size(rows); ++i) EXPECT_TRUE(alive(i)) << std::hex << rows[i].id;
  PlayOut();
  for (uint32_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(alive(i), !rows[i].dies) << std::hex << rows[i].id;
  EffTableFree();
}

// A music override set for the instance replaces the stream of its next music command only; the
// override of an instance that ended is gone.
TEST_F(EvtPlayerTest, AMusicOverrideTakesTheNextMusicCommandOnly) {
  struct Music : scene_test::Recorder {
    std::vector<int> streams;
    int BgmPlay(int, int index, uint32_t, int, int) override {
      streams.push_back(index);
      return 0;
    }
  } music;
  ScePortsBindAll(&music);
  auto play = [](uint32_t stream, int16_t frame) {
    scenario_test::Bytes args = scene_test::U32(stream);
    const scenario_test::Bytes time = scene_test::U32(0);
    args.insert(args.end(), time.begin(), time.end());
    return EvtCmd{15, 0, frame, args};  // the music command
  };
  EventInstance* e = Start({Cut(0, 5), play(50, 1), play(51, 2)});
  ASSERT_NE(e, nullptr);
  EvtSetMusicOverride(e, 117);
  PlayOut();
  EXPECT_EQ(music.streams, (std::vector<int>{117, 51}));
  e = Start({Cut(0, 5), play(50, 1)});
  EvtSetMusicOverride(e, 117);
  EvtEnd(e);
  EXPECT_EQ(EvtMusicOverride(e), 0);
  PlayOut();
  scene_test::InstallRecorder();
}

}  // namespace

}  // namespace scenario_event_evt_player_test
