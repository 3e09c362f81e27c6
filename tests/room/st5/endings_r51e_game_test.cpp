// Room 0x51e in the real game loop, on room files the suite writes, entered from room 0x51d through the
// real room change: the entry scene, the background fight on a seeded random source (the gunman's and
// the creature's motions as a golden list; a hit on his targets answered while he stands or fires and
// ignored while he reacts to the creature), the escape countdown from area 20 with its two placements,
// the goal's scenes, the results on the pad with the first completion's page, and the save question.
// Answered yes, the save screen writes slot 1, the soft reset reaches the title and the card read back
// holds the completion marks and the count; answered no, nothing is saved. Each answer's rows of (frame,
// flag, event) match a golden table, with no fault line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dwr/render/golden.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/hud/countdown.h"
#include "room/endings_game.h"
#include "room/room_game_files.h"
#include "room/st5/endings_r51e_files.h"
#include "room/st5/endings_r51e_game_files.h"

namespace {

using room_test::stage5_51e::kR51eGoalX;
using room_test::stage5_51e::kR51eStartZ;
using room_test::stage5_51e::kR51eStartX;
using room_test::stage5_51e::R51eGameFile;
using room_test::stage5_51e::R51eList;



constexpr char kEntry[] = "event/evd/r51es00.evd", kGoal[] = "event/evd/r51es10.evd", kAfter[] = "event/evd/r51es20.evd";

class R51eEndingGame : public endings_test::EndingsGame {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutEndingFiles({{"st5/r51d", room_test::GameRoomFile({}, {}, {}, 4, {})}, {"st5/r51e", R51eGameFile()}});
    tree_->File("etc/omake07.esl", scenario_test::Text(R51eList()));
    for (const char* scene : {kEntry, kGoal, kAfter})
      tree_->File(scene, scenario_test::Text(scene_test::EventFile(scene, {scene_test::Cut(0, 20)})));
    tree_->File("SS/eng/ysa_res.dat", scenario_test::Text(endings_test::ScreenPack()));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  // The fight's motion blocks traced so far.
  static std::vector<std::string> Motions() {
    std::vector<std::string> out;
    for (const std::string& line : room_test::Trace())
      if (line.rfind("R51eMotion ", 0) == 0) out.push_back(line);
    return out;
  }
  static std::string LastMotion() {
    const std::vector<std::string> m = Motions();
    return m.empty() ? "" : m.back();
  }
  // Every target hit in this frame.
  static void HitTargets() {
    for (EnemyBase* t : LiveProps()) AnimPropOf(t)->event = 1;
  }

  // The seeded fight's motions over 600 frames match the golden list (no idle motion after a reaction or
  // a hit); a hit while he reacts is ignored, one while he stands is answered.
  void Fight() {
    Frames(600);
    const std::vector<std::string> motions = Motions();
    ASSERT_GT(motions.size(), 20u) << "the fight runs";
    // After a reaction or a hit the gunman chooses again at once: his next motion is not the idle one.
    std::string last;
    for (const std::string& m : motions) {
      const int block = std::stoi(m.substr(m.find(' ') + 1));
      if (block > 87 && block != 101) continue;  // the weapon's and the creature's
      if (last == "86" || last == "87" || last == "101") {
        EXPECT_NE(block, 81) << "after " << last;
      }
      last = std::to_string(block);
    }
    std::string list;
    for (const std::string& m : motions) list += m + "\n";
    const std::string path = golden::Path(__FILE__, "Room51eFightSeeded.trace");
    if (golden::Updating()) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << list;
    } else {
      std::ifstream in(path, std::ios::binary);
      const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(list, want) << path;
    }
    ASSERT_EQ(LiveProps().size(), 5u) << "the gunman's five targets";
    ASSERT_TRUE(RunUntil([] { const std::string m = LastMotion(); return m == "R51eMotion 86" || m == "R51eMotion 87"; }, 900))
        << "a reaction to the creature";
    HitTargets();
    Frame();
    EXPECT_NE(LastMotion(), "R51eMotion 101") << "ignored while he reacts";
    ASSERT_TRUE(RunUntil([] { return LastMotion() == "R51eMotion 81"; }, 600)) << "standing again";
    HitTargets();
    ASSERT_TRUE(RunUntil([] { return LastMotion() == "R51eMotion 101"; }, 3)) << "the hit taken while he stands";
  }

  // A new game on an empty card, into room 0x51e, through to the save question.
  void PlayToTheQuestion(bool fight) {
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    MathRandSeed(51);
    golden_.Start();
    Enter(0x51e, 0x51d, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x51e));
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kEntry, 10));
    if (fight) Fight();
    if (HasFatalFailure()) return;
    golden_.Sample();

    PlayerTo(kR51eStartX, kR51eStartZ);
    ASSERT_TRUE(FramesUntilTraced("CountdownShow", 300)) << "the escape's countdown";
    Away();
    EXPECT_TRUE(CountdownRunning());
    ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(98) != nullptr && EmFindBySetNo(99) != nullptr; }, 30));
    Frames(60);

    PlayerTo(kR51eGoalX, 0.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kGoal, 30)) << "the goal";
    Away();
    EXPECT_FALSE(CountdownRunning());
    ASSERT_TRUE(PressUntil("SceMessage 143", 3000)) << "the results on the pad";
    EXPECT_TRUE(Traced("RoomEndingResults"));
    EXPECT_TRUE(Traced("RoomEndingPage 4")) << "the first completion's page";
    EXPECT_FALSE(Traced("RoomEndingPage 6"));
    EXPECT_FALSE(TracedPrefix("SceGamePortGet().GameOverStart"));
  }
};

TEST_F(R51eEndingGame, Room51eEndsTheSecondScenarioAndSavesOnAYes) {
  PlayToTheQuestion(true);
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kYes, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(saved.room, 0x51e);
  EXPECT_EQ(saved.optionBits & 0x10080000u, 0x10080000u) << "the scenario's completion marks";
  EXPECT_EQ(saved.progressBits & 0x20800000u, 0x20800000u);
}

TEST_F(R51eEndingGame, Room51eEndsTheSecondScenarioWithoutASaveOnANo) {
  PlayToTheQuestion(false);
  if (HasFatalFailure()) return;
  FinishWithoutASave(__FILE__);
}

}  // namespace
