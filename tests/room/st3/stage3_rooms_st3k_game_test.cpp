// Rooms 0x328, 0x329 and 0x330 in the real game loop, on room files the suite writes, each entered
// through the real room change, run 300 frames, left and entered again. r328: nothing runs. r329: the
// first visit's scene, the partner brought in, the scenery's end state, and that state at once on the
// return. r330: the gates locked until area 3's scene, the chapter's end and its save, and the walk
// on to room 0x329. Each case keeps a golden table, prints no fault line and gives one table in two
// runs; a last case changes rooms under a running card screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/room/frame/room_script.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/st3k_files.h"
#include "room/st3/stage3_rooms_st3k_game_files.h"

namespace room_st3_stage3_rooms_st3k_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_328::kEtcDoor;
using room_test::stage3_328::R328GameFile;
using room_test::stage3_328::R329GameFile;
using room_test::stage3_328::R330GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class St3kGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r327", room_test::St3kFile()},
                  {"st3/r328", R328GameFile()},
                  {"st3/r329", R329GameFile()},
                  {"st3/r330", R330GameFile()}});
    NullGame::SetUpTestSuite();
  }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static EnemyBase* Gate(int n) {
    EnemyBase* u = nullptr;
    return EtcGetGate(n, &u) ? u : nullptr;
  }
  static bool Locked(int n) { return Gate(n) && GateOf(Gate(n))->lock != 0; }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) NullGame::Frame();
  }
  static bool Unlocked(int n) {
    return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n);
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    NullGame::Frame();
    host::NullSetKey(key, false);
  }
  // An empty card, as on a first boot: the image read again from no file.
  static void EmptyCard() {
    ::unlink(tree_->Host("SaveData.dat").c_str());
    McLoadImage();
    CardServiceInit();
  }
  // The save screen, from its slot list: slot 1 confirmed (its questions have no bank here, so each
  // stands answered yes), then closed; the slot as the card holds it, judged whole.
  static void SaveToSlot1() {
    ASSERT_TRUE(RunUntil([] { return CardScreenCurrent() && CardScreenCurrent()->phase == CARD_PHASE_SELECT; }, 300));
    EXPECT_EQ(CardScreenCurrent()->mode, CARD_MODE_SAVE);
    Press(kScanReturn);
    ASSERT_TRUE(RunUntil([] { return !CardScreenRunning(); }, 300));
    const uint8_t* slot = McImage() + MC_SLOT_FILE_OFFSET;
    const char* why = nullptr;
    EXPECT_EQ(SaveSlotJudge(slot, SAVE_SLOT_SIZE, &why), 0) << (why ? why : "");
  }
  // The case run twice from a new game, one table, no fault line naming the room.
  template <class Run>
  void Twice(const char* room, Run run) {
    testing::internal::CaptureStderr();
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    run();
    const std::vector<std::string> first = golden_.Rows();
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    run();
    EXPECT_EQ(first, golden_.Rows()) << "two runs, one table";
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(room), std::string::npos) << "no fault line";
    golden_.ExpectGolden(__FILE__);
  }
  room_test::GoldenTrace golden_;
};

TEST_F(St3kGame, Room328RunsNothingOnEitherVisit) {
  Twice("room 0x328", [this] {
    for (int visit = 0; visit < 2; ++visit) {
      Enter(0x328, visit ? 0x329 : 0x327, 0, -60000.0f, 60000.0f);
      ASSERT_TRUE(InRoomNumber(0x328));
      Frames(300);
      uint32_t size = 0;
      EXPECT_NE(RoomWorkCurrent(&size), nullptr);
      EXPECT_EQ(size, 1u) << "the one-byte work block";
      EXPECT_EQ(LiveEventTasks(), 0);
      EXPECT_FALSE(TracedPrefix("RoomFault"));
      golden_.Sample();
      if (!visit) Enter(0x329, 0x328, 0, -60000.0f, 60000.0f);
    }
  });
}

TEST_F(St3kGame, Room329PlaysItsSceneOnceAndShowsItsEndStateOnTheReturn) {
  Twice("room 0x329", [this] {
    Enter(0x329, 0x328, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x329));
    EXPECT_TRUE(FramesUntilTraced("EvtPlay event/evd/r329s00.evd", 5));
    EXPECT_TRUE(Unlocked(300));
    Frames(300);
    EXPECT_NE(Flags(0x329) & Flag(0), 0u);
    EXPECT_TRUE(GameProgressFlagTest(65));
    EXPECT_TRUE(Traced("ScePlayerPortGet().PartnerSpawn"));
    EXPECT_TRUE(Traced("EmDoorLinkPair"));
    for (int n : {46, 47, 50, 51}) EXPECT_TRUE(Shown(n)) << n;
    for (int n : {43, 48, 49}) EXPECT_FALSE(Shown(n)) << n;
    golden_.Sample();
    Enter(0x328, 0x329, 0, -60000.0f, 60000.0f);
    golden_.Sample();
    room_test::Trace().clear();
    Enter(0x329, 0x328, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x329));
    golden_.Sample();
    Frames(300);
    EXPECT_FALSE(TracedPrefix("EvtPlay"));
    EXPECT_FALSE(TracedPrefix("SndEmitterEnable"));
    for (int n : {46, 47}) EXPECT_TRUE(Shown(n)) << n;
    for (int n : {43, 48, 49}) EXPECT_FALSE(Shown(n)) << n;
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
  });
}

// The chapter's end asks to save: answered yes, the save screen takes the game into slot 1 and the
// room comes back once it is closed; the player then leaves for room 0x329 (the return visit after
// the scene is r330_test's).
TEST_F(St3kGame, Room330OpensItsGatesInItsSceneAndEndsChapter17) {
  Twice("room 0x330", [this] {
    for (int visit = 0; visit < 2; ++visit) {
      Enter(0x330, 0x329, 0, -60000.0f, 60000.0f);
      ASSERT_TRUE(InRoomNumber(0x330));
      EXPECT_TRUE(Locked(10));
      EXPECT_TRUE(Locked(11));
      Frames(300);
      EXPECT_FALSE(TracedPrefix("SceChapterEnd"));
      golden_.Sample();
      if (!visit) Enter(0x329, 0x330, 0, -60000.0f, 60000.0f);
    }
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
    EXPECT_NE(Flags(0x330) & Flag(0), 0u);
    EXPECT_TRUE(GameProgressFlagTest(84));
    EXPECT_TRUE(GameProgressFlagTest(94));
    EXPECT_TRUE(RoomDoorUnlockIs(124));
    EXPECT_FALSE(Locked(10));
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    ASSERT_TRUE(RunUntil(CardScreenRunning, 300)) << "the save question's yes opens the card screen";
    SaveToSlot1();
    EXPECT_EQ(DwrLoadLE16(McImage() + MC_SLOT_FILE_OFFSET + SLOT_AT_ROOM), 0x330);
    ASSERT_TRUE(RunUntil([] { return LiveEventTasks() == 0; }, 120)) << "the chapter end's task ends";
    EXPECT_TRUE(InRoomNumber(0x330));
    Frames(30);
    golden_.Sample();
    Enter(0x329, 0x330, 0, -60000.0f, 60000.0f);
    ASSERT_TRUE(InRoomNumber(0x329));
    Frames(60);
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
  });
}

// A room change while the card screen runs (forced here: in the game the screen freezes the room's
// code and areas) leaves the screen on its own work, which the room's memory does not hold: the save
// made after the change is whole and is of the new room.
TEST_F(St3kGame, ARoomChangeUnderTheCardScreenLeavesItsWorkHeld) {
  EmptyCard();
  StartNewGame();
  Enter(0x328, 0x327, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x328));
  CardScreenStartOpt(CARD_MODE_SAVE, 0);
  ASSERT_TRUE(RunUntil([] { return CardScreenCurrent() && CardScreenCurrent()->phase == CARD_PHASE_SELECT; }, 300));
  Enter(0x329, 0x328, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x329));
  Frames(30);
  ASSERT_TRUE(CardScreenRunning());
  EXPECT_NE(HeapRecordFind(CardScreenCurrent()), MEM_HEAP_NOT_FOUND) << "the screen's work is still held";
  SaveToSlot1();
  EXPECT_EQ(DwrLoadLE16(McImage() + MC_SLOT_FILE_OFFSET + SLOT_AT_ROOM), 0x329);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3k_game_test
