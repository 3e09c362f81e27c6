// Bad data for the types: a package that stops short of the body's slots refuses the unit with one line
// naming the data file and the slot, and a placement kind past a type's starts takes the default start
// with one line naming the file, the kind and the set, and the giant's missing squeeze motion and
// missing climb motion are reported once each and end their steps at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "em/em_fixtures.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"
#include "prog/em/em26.h"
#include "prog/em/em27.h"
#include "prog/em/em28.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_weak.h"

namespace em_em_bad_data_test {

namespace {

using em_test::EmTypeTest;

class EmBadData : public EmTypeTest {};

TEST_F(EmBadData, AShortPackageRefusesEachTypeInOneLine) {
  struct Case {
    uint8_t type;
    em_test::TypePackLayout layout;
    const char* file;
  };
  const Case cases[] = {{0x21, em_test::Em21Layout(), "em\\em21.das: slot 3"},
                        {0x22, em_test::Em22Layout(), "em\\em22.das: slot 3"},
                        {0x23, em_test::Em23Layout(), "em\\em23.das: slot 4"},
                        {0x24, em_test::Em24Layout(), "em\\em24.das: slot 4"},
                        {0x25, em_test::Em25Layout(), "em\\em25.das: slot 3"},
                        {0x2C, em_test::Em2cLayout(), "em\\em2c.das: slot 4"},
                        {0x26, em_test::Em26Layout(), "em\\em26.das: slot 3"},
                        {0x27, em_test::Em27Layout(), "em\\em27.das: slot 3"},
                        {0x28, em_test::Em28Layout(), "em\\em28.das: slot 3"},
                        {0x2B, {}, "em\\em2b.das: slot 4"},
                        {0x2D, {}, "em\\em2d.das: slot 4"},
                        {0x2E, {}, "em\\em2e.das: slot 3"},
                        {0x2F, {}, "em\\em2f.das: slot 3"},
                        {0x30, {}, "em\\em30.das: slot 3"},
                        {0x34, {}, "em\\em34.das: slot 3"},
                        // Type 0x4E
                        {0x4E, {3, 4, 9, {}, {}, {}, {}}, "em\\em4e.das: slot 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.type});
    // The package ends before the body's model: its count says 2 slots.
    PutType(c.type, em_test::PackBuilder(2).Slot(0, em_test::Bytes(16, 1)).Build());
    testing::internal::CaptureStderr();
    BaseObject* unit = nullptr;
    ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(c.type); }));
    ASSERT_NE(unit, nullptr);
    Frame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(UnitIsLive(unit));
    EXPECT_NE(err.find(c.file), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    RunInTask(ReadModuleFreeAll);
  }
  EXPECT_EQ(g_EnemyPool.LiveHead(), nullptr);
}

TEST_F(EmBadData, APlacementKindPastTheStartsTakesTheDefaultInOneLine) {
  PutType(0x21, em_test::TypePack(em_test::Em21Layout()).Build());
  PutType(0x22, em_test::TypePack(em_test::Em22Layout()).Build());
  testing::internal::CaptureStderr();
  Em21* animal = Spawn<Em21>(0x21, {0, 0, 0, 1}, 9);
  Em22* beast = Spawn<Em22>(0x22, {5000, 0, 0, 1}, 40);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(animal && beast);
  EXPECT_EQ(animal->routine[1], EM21_IDLE);
  EXPECT_EQ(beast->routine[1], EM22_STAND);
  EXPECT_NE(err.find("em\\em21.das: placement kind 9 of set 1"), std::string::npos) << err;
  EXPECT_NE(err.find("em\\em22.das: placement kind 40 of set 1"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

TEST_F(EmBadData, TheGiantsMissingMotionsAreReportedOnceAndEndTheirSteps) {
  // The squeeze's motion and the player's front climb are absent.
  PutType(0x2B, em_test::Em2bPack().Slot(56, {}).Slot(197, {}).Build());
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->position = Vec4{0, 0, 3000, 1};
  Em2b* u = Spawn<Em2b>(0x2B, {0, 0, 0, 1}, 2, 0, 1000);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    Em2bTo(u, EM2B_SQUEEZE);
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_GE(u->routine[2], 2) << "the squeeze let go at once";
    EXPECT_FALSE(u->pauseHeld);
    Em2bStabPromptTaken(u, 0);
    for (int i = 0; i < 150 && u->routine[0] == EM_ROUTINE_DAMAGE; ++i) {
      Frame();
      if (player->ownRoutine) player->ownRoutine(player);
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("em\\em2b.das: slot 56"), std::string::npos) << err;
  EXPECT_NE(err.find("em\\em2b.das: slot 197"), std::string::npos) << err;
}

// A package with the body alone: every motion it plays is missing, one line a slot, and counts as ended
// at once, so that each type goes on through its states (no state waits for ever) and stays in place.
TEST_F(EmBadData, APackageWithoutMotionsIsOneLineASlotAndNoStateWaits) {
  struct Case {
    uint8_t type;
    em_test::TypePackLayout layout;
  };
  const Case cases[] = {{0x26, {3, 4, 6, {}, {}, {}, {}}}, {0x27, {3, 4, 5, {}, {}, {}, {}}},
                        {0x28, {3, 4, 10, {}, {}, {}, {}}}};
  Floor();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.type});
    PutType(c.type, em_test::TypePack(c.layout).Build());
    testing::internal::CaptureStderr();
    EnemyBase* u = nullptr;
    if (c.type == 0x26) u = Spawn<Em26>(c.type);
    if (c.type == 0x27) u = Spawn<Em27>(c.type);
    if (c.type == 0x28) u = Spawn<Em28>(c.type);
    ASSERT_NE(u, nullptr);
    bool movedOn = false;  // out of its first state's first step
    for (int i = 0; i < 300; ++i) {
      Frame();
      movedOn = movedOn || u->routine[1] != 0 || u->routine[2] > 1;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(UnitIsLive(u));
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_TRUE(movedOn) << "its states go on";
    size_t lines = 0;
    for (size_t at = 0; (at = err.find('\n', at)) != std::string::npos; ++at) ++lines;
    char file[24];
    std::snprintf(file, sizeof file, "em\\em%02x.das: slot ", c.type);
    size_t named = 0;
    for (size_t at = 0; (at = err.find(file, at)) != std::string::npos; ++at) ++named;
    EXPECT_GT(lines, 0u);
    EXPECT_EQ(named, lines) << err;
    for (uint32_t slot = 0; slot < 32; ++slot) {
      const std::string line = std::string(file) + std::to_string(slot) + " ";
      const size_t first = err.find(line);
      if (first != std::string::npos) {
        EXPECT_EQ(err.find(line, first + 1), std::string::npos) << "once: " << line;
      }
    }
    g_EnemyPool.ReleaseNow(u);
    RunInTask(ReadModuleFreeAll);
  }
}

}  // namespace

}  // namespace em_em_bad_data_test
