// Bad data for the types: a package that stops short of the body's slots refuses the unit with one line
// naming the data file and the slot, and a placement kind past a type's starts takes the default start
// with one line naming the file, the kind and the set.
#include <gtest/gtest.h>

#include <string>

#include "em/em_fixtures.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"

namespace {

using em_test::EmTypeTest;

class EmBadData : public EmTypeTest {};

TEST_F(EmBadData, AShortPackageRefusesEachTypeInOneLine) {
  struct Case {
    uint8_t type;
    em_test::TypePackSpec spec;
    const char* file;
  };
  const Case cases[] = {{0x21, em_test::Em21Spec(), "em\\em21.das: slot 3"},
                        {0x22, em_test::Em22Spec(), "em\\em22.das: slot 3"},
                        {0x23, em_test::Em23Spec(), "em\\em23.das: slot 4"},
                        {0x24, em_test::Em24Spec(), "em\\em24.das: slot 4"},
                        {0x25, em_test::Em25Spec(), "em\\em25.das: slot 3"},
                        {0x2C, em_test::Em2cSpec(), "em\\em2c.das: slot 4"},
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
  PutType(0x21, em_test::TypePack(em_test::Em21Spec()).Build());
  PutType(0x22, em_test::TypePack(em_test::Em22Spec()).Build());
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

}  // namespace
