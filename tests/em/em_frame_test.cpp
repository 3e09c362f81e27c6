// The enemy-type module frame: the creators the module slots keep, an init failure released in its
// own Move, the pair dispatcher, the frame timers, the creation flags, the reader's two numbering
// spaces, the package's checked slots and the thrown head of the player.
#include "prog/em/em_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em22.h"
#include "prog/em/em23.h"
#include "prog/em/em2d.h"
#include "prog/em/em2e.h"
#include "prog/em/em2f.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/module_tables.h"

namespace em_em_frame_test {

namespace {

using em_test::Bytes;
using em_test::EmTypeTest;

// A type on the frame as a test builds it: its body from slots 3 and 4, motion 5, a pair table whose
// sub-state 0's pre function switches to sub-state 1.
template <uint8_t Type>
class FrameUnit : public EmType {
 public:
  static constexpr uint8_t kType = Type;
  void Move() override {
    if (routine[0] == EM_ROUTINE_INIT) {
      if (!EmTypeSetBody(this, 3, 4, nullptr)) {
        g_EnemyPool.ReleaseNow(this);
        return;
      }
      EmSetMoveState(this, 0);
    }
    static const EmStatePair<FrameUnit> kMove[] = {{Switch, Count}, {nullptr, Count}};
    EmDispatchPairs(this, kMove);
  }
  static void Switch(FrameUnit* u) {
    if (u->switchOnPre) EmSetMoveState(u, 1);
  }
  static void Count(FrameUnit* u) { ++u->mains[u->routine[1]]; }
  bool switchOnPre = false;
  int mains[2] = {};
};
using Unit22 = FrameUnit<0x22>;
using Unit23 = FrameUnit<0x23>;

int Prolog22(int, ModuleRecord*) {
  EnemyCreateHook = EmTypeCreate<Unit22>;
  return 1;
}
int Prolog23(int, ModuleRecord*) {
  EnemyCreateHook = EmTypeCreate<Unit23>;
  return 1;
}

class EmFrame : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmTypeModuleRegister("rel\\em22.rel", Prolog22);
    EmTypeModuleRegister("rel\\em23.rel", Prolog23);
  }
  void TearDown() override {
    EmTypeTest::TearDown();
    ModuleRegistryClear();
  }
  static Bytes Pack() { return em_test::TypePack({3, 4, -1, {5}, {}, {}, {}}).Build(); }
};

TEST_F(EmFrame, ASecondUnitOfALoadedTypeTakesTheCreatorItsSlotKept) {
  Em22Register();  // the built modules in place of the fixture's
  Em23Register();
  PutType(0x22, em_test::TypePack(em_test::Em22Layout()).Build());
  PutType(0x23, em_test::TypePack(em_test::Em23Layout()).Build());
  BaseObject* first = nullptr;
  BaseObject* other = nullptr;
  BaseObject* second = nullptr;
  ASSERT_TRUE(RunInTask([&] {
    first = g_EnemyPool.Create(0x22);
    other = g_EnemyPool.Create(0x23);  // its prolog leaves its own creator in the hook
    second = g_EnemyPool.Create(0x22);
  }));
  EXPECT_NE(dynamic_cast<Em22*>(first), nullptr);
  EXPECT_NE(dynamic_cast<Em23*>(other), nullptr);
  EXPECT_NE(dynamic_cast<Em22*>(second), nullptr);
  EXPECT_EQ(ReadModuleFind(0x22)->creator, &Em22Create);
}

TEST_F(EmFrame, AnInitFailureLeavesNoUnitAndOneLineNamingTheFileAndSlot) {
  // The textures' slot is missing.
  PutType(0x22, em_test::PackBuilder(6).Slot(3, enemy_test::BodyModel()).Slot(5, enemy_test::StandMotion()).Build());
  testing::internal::CaptureStderr();
  BaseObject* unit = nullptr;
  ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(0x22); }));
  ASSERT_NE(unit, nullptr);
  Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_EnemyPool.LiveHead(), nullptr);
  EXPECT_NE(err.find("em\\em22.das"), std::string::npos) << err;
  EXPECT_NE(err.find("slot 4"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(EmFrame, APreThatSwitchesTheSubStateRunsTheNewMainInThatFrame) {
  PutType(0x22, Pack());
  Unit22* u = Spawn<Unit22>(0x22);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->mains[0], 1);
  u->switchOnPre = true;
  Frame();
  EXPECT_EQ(u->routine[1], 1);
  EXPECT_EQ(u->mains[0], 1) << "the old main does not run";
  EXPECT_EQ(u->mains[1], 1) << "the new one runs in the frame of the switch";
}

// The pest and the rooted creatures through the pool: each module is loaded once, and a second unit of
// a type takes its creator even after the other types were created between.
TEST_F(EmFrame, TheRootedTypesAndThePestComeThroughThePoolEachModuleOnce) {
  Em2eRegister();
  Em30Register();
  Em34Register();
  PutType(0x2E, em_test::TypePack(em_test::Em2eLayout()).Build());
  PutType(0x30, em_test::Em30Pack().Build());
  PutType(0x34, em_test::Em34Pack().Build());
  std::vector<BaseObject*> units;
  ASSERT_TRUE(RunInTask([&] {
    for (uint8_t type : {0x30, 0x2E, 0x34, 0x30, 0x34, 0x2E}) units.push_back(g_EnemyPool.Create(type));
  }));
  ASSERT_EQ(units.size(), 6u);
  EXPECT_NE(dynamic_cast<Em30*>(units[0]), nullptr);
  EXPECT_NE(dynamic_cast<Em2e*>(units[1]), nullptr);
  EXPECT_NE(dynamic_cast<Em34*>(units[2]), nullptr);
  EXPECT_NE(dynamic_cast<Em30*>(units[3]), nullptr);
  EXPECT_NE(dynamic_cast<Em34*>(units[4]), nullptr);
  EXPECT_NE(dynamic_cast<Em2e*>(units[5]), nullptr);
  int slots = 0;
  for (const ModuleSlot* s = ReadModuleSlots(); s != ReadModuleSlots() + 4; ++s) slots += s->data != nullptr;
  EXPECT_EQ(slots, 3) << "one module slot a type";
}

// The lurker and the lake beast through the pool as well, each between units of the other: a second
// unit of each takes its creator, its module loaded once.
TEST_F(EmFrame, TheLurkerAndTheLakeBeastComeThroughThePoolEachModuleOnce) {
  Em2dRegister();
  Em2fRegister();
  PutType(0x2D, em_test::Em2dPack().Build());
  PutType(0x2F, em_test::Em2fPack().Build());
  std::vector<BaseObject*> units;
  ASSERT_TRUE(RunInTask([&] {
    for (uint8_t type : {0x2D, 0x2F, 0x2D, 0x2F}) units.push_back(g_EnemyPool.Create(type));
  }));
  ASSERT_EQ(units.size(), 4u);
  for (int i : {0, 2}) EXPECT_NE(dynamic_cast<Em2d*>(units[i]), nullptr) << i;
  for (int i : {1, 3}) EXPECT_NE(dynamic_cast<Em2f*>(units[i]), nullptr) << i;
  int slots = 0;
  for (const ModuleSlot* s = ReadModuleSlots(); s != ReadModuleSlots() + 4; ++s) slots += s->data != nullptr;
  EXPECT_EQ(slots, 2) << "one module slot a type";
}

// A sub-state past its table runs nothing and prints one line (once) naming the type, the set and the
// routine bytes; the damage dispatcher marks status bit 3 before its state runs.
TEST_F(EmFrame, ASubStatePastItsTableIsOneLineAndTheDamageDispatcherMarksBitThree) {
  Em30Register();
  PutType(0x30, em_test::Em30Pack().Build());
  Em30* u = Spawn<Em30>(0x30, {0, 0, 0, 1}, 0, 0, 1000);
  ASSERT_NE(u, nullptr);
  EmSetRoutine(u, EM_ROUTINE_NORMAL, 7, 0, 3);
  testing::internal::CaptureStderr();
  Frames(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(u->routine[2], 0) << "no state ran";
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("em\\em30.das"), std::string::npos) << err;
  EXPECT_NE(err.find("type 0x30 of set 1: routine bytes 1 7 0 3"), std::string::npos) << err;
  EmSetRoutine(u, EM_ROUTINE_DAMAGE, 0);
  u->Move();
  EXPECT_TRUE(u->typeFlags & EM_TYPE_STATUS_DAMAGED);
  EmSetMoveState(u, EM30_REST);
  u->Move();
  EXPECT_FALSE(u->typeFlags & EM_TYPE_STATUS_DAMAGED) << "cleared at the step's start";
}

TEST(EmFrameTimers, ATimerOfNActsOnFrameNAndARepeatingOneEveryKPlusOneFrames) {
  for (int n : {1, 2, 5}) {
    int timer = n, actedOn = 0;
    for (int frame = 1; frame <= 10 && !actedOn; ++frame)
      if (EmTimerRun(timer)) actedOn = frame;
    EXPECT_EQ(actedOn, n);
  }
  int repeat = 0;
  std::vector<int> fired;
  for (int frame = 0; frame < 70; ++frame)
    if (EmTimerRepeat(repeat, 30)) fired.push_back(frame);
  EXPECT_EQ(fired, (std::vector<int>{0, 31, 62}));
  int down = 0;
  EmTimerDown(down);
  EXPECT_EQ(down, 0) << "a stopped timer stays at 0";
}

// The thrown head: slot 11 of his own package with his part model, slot 12 for player kind 2, 136 for
// kind 0 in the costume setting 2 (not the costume byte), else 6, tossed from his joint 3; a slot absent
// from his package makes no part, and the object port is not asked.
TEST_F(EmFrame, TheThrownHeadTakesThePartOfTheCostumeSetting) {
  struct Parts : enemy_test::RecordingServices {
    ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& part, const Vec4*, const Vec4*,
                                   const Vec4* velocity, const float*) override {
      calls.push_back({model.data ? model.data[0] : 0, part.data ? part.data[0] : 0});
      toss = *velocity;
      return nullptr;
    }
    std::vector<std::pair<int, int>> calls;
    Vec4 toss{};
  } form;
  EmPortsBindAll(&form);
  struct Case {
    uint8_t kind, setting, costume;
    bool withSix;
    int part;  // the first byte of the part's block, 0: none made
  };
  const Case cases[] = {{0, 0, 2, true, 6}, {0, 2, 0, true, 136}, {2, 2, 0, true, 12}, {1, 0, 0, true, 6},
                        {0, 0, 0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << int{c.kind} << " setting " << int{c.setting});
    enemy_test::PackBuilder pack(140);
    for (uint32_t slot : {11u, 12u, 136u, 6u})
      if (slot != 6 || c.withSix) pack.Slot(slot, Bytes(16, static_cast<uint8_t>(slot)));
    Bytes& block = packs_.emplace_back(pack.Build());
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
    p->ownDataBlock = p->dataBlock = block.data();
    p->dataSize = static_cast<uint32_t>(block.size());
    p->CalcMatrix();
    g_SystemWork->game.playerKind = c.kind;
    g_SystemWork->game.costumeChoice = c.setting;
    g_SystemWork->game.costume = c.costume;
    form.calls.clear();
    const float parameters[4] = {15.0f, 150.0f, 1000.0f, 17.0f};
    EmTypeThrowHead(Vec4{0.0f, 80.0f, -50.0f, 0.0f}, parameters);
    if (c.part == 0) {
      EXPECT_TRUE(form.calls.empty());
    } else {
      ASSERT_EQ(form.calls.size(), 1u);
      EXPECT_EQ(form.calls[0], (std::pair<int, int>{11, c.part}));
      EXPECT_FLOAT_EQ(form.toss.y, 80.0f);
      EXPECT_FLOAT_EQ(form.toss.z, -50.0f);
    }
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
  g_SystemWork->game.playerKind = 0;
  g_SystemWork->game.costumeChoice = 0;
  g_SystemWork->game.costume = 0;
  EmPortsBindAll(&services);
}

TEST(EmFrameTables, TheCreationFlagsByType) {
  const uint8_t cullAndUniform = EM_CREATE_CULL | EM_CREATE_UNIFORM;
  for (uint8_t t = EM_TYPE_FIRST; t <= EM_TYPE_LAST; ++t) {
    uint8_t want = 0;
    if (t == 0x21 || t == 0x23 || (t >= 0x26 && t <= 0x29)) want = cullAndUniform;
    if (t == 0x24) want = EM_CREATE_CULL;
    if (t == 0x2C) want = EM_CREATE_RELINK;
    EXPECT_EQ(EmTypeCreationFlags(t, 0x105), want) << std::hex << int{t};
  }
  EXPECT_EQ(EmTypeCreationFlags(0x21, 0x119), 0) << "none for 0x21 in room 0x119";
  EXPECT_EQ(EmTypeCreationFlags(0x23, 0x119), cullAndUniform);
  EXPECT_EQ(EmTypeCreationFlags(0x20, 0x105), 0);
}

TEST_F(EmFrame, TheCreationFlagsReachTheUnitsMotionAndModel) {
  PutType(0x23, Pack());
  Unit23* u = Spawn<Unit23>(0x23);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->motion.stateFlags & 0x2200000u, 0x2200000u);
  EXPECT_EQ(u->plainLink, 1);
}

// Both numbering spaces of the reader name the ten types: the module numbers 10526 + 4 x (t - 0x21)
// and the module-data rows' data and code files.
TEST(EmFrameTables, TheReadersTablesNameTheTenTypes) {
  const uint16_t dataNumbers[10] = {14, 16, 18, 20, 22, 32, 37, 41, 62, 64};
  for (uint8_t t = 0x21; t <= 0x2A; ++t) {
    SCOPED_TRACE(testing::Message() << std::hex << int{t});
    char rel[16], das[16], code[16];
    std::snprintf(rel, sizeof rel, "rel\\em%02x.rel", t);
    std::snprintf(das, sizeof das, "em/em%02x.das", t);
    std::snprintf(code, sizeof code, "rel/em%02x.rel", t);
    const uint16_t number = EmTypeModuleNumber(t);
    EXPECT_EQ(number, 10526 + 4 * (t - 0x21));
    const char* moduleName = ModuleNumberName(number);
    ASSERT_NE(moduleName, nullptr);
    EXPECT_STREQ(moduleName, rel);
    const ModuleDataRow* row = ModuleCharacterRow(0, t);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->data, dataNumbers[t - 0x21]);
    EXPECT_STREQ(FileNumberName(row->data), das);
    EXPECT_STREQ(FileNumberName(row->code), code);
    EXPECT_EQ(row->data + 1, row->code);
    EXPECT_EQ(row->lowData, 0);
    EXPECT_EQ(row->reserved, 1);
    EXPECT_EQ(row->preload, 1u);
  }
}

// A missing motion is one line, once, and counts as ended at once; its key table missing too plays the
// motion without one.
TEST_F(EmFrame, AMissingMotionIsOneLineAndEndsAtOnce) {
  PutType(0x22, Pack());
  Unit22* u = Spawn<Unit22>(0x22);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  EmTypePlay(u, 9, EM_NO_KEYS, 0, MOT_PLAY_LOOP);
  const uint16_t first = EmTypeStep(u);
  EmTypePlay(u, 9, EM_NO_KEYS, 0, MOT_PLAY_LOOP);
  const uint16_t again = EmTypeStep(u);
  EmTypePlay(u, 5, 8, 0, MOT_PLAY_LOOP);
  const uint16_t played = EmTypeStep(u);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(EmEnded(first));
  EXPECT_TRUE(EmEnded(again));
  EXPECT_FALSE(EmEnded(played)) << "motion 5 is there";
  EXPECT_EQ(u->motion.table, nullptr);
  EXPECT_NE(err.find("em\\em22.das: slot 9"), std::string::npos) << err;
  EXPECT_NE(err.find("slot 8"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
}

// A motion slot whose bytes are no motion is refused once (the motion reader's line with its reason and
// the accessor's naming the entry) and ends at every play.
TEST_F(EmFrame, ARefusedMotionIsOneLineHoweverOftenItIsPlayed) {
  PutType(0x22, em_test::TypePack({3, 4, -1, {5}, {}, {}, {}}).Slot(9, em_test::Bytes(16, 0xFF)).Build());
  Unit22* u = Spawn<Unit22>(0x22);
  ASSERT_NE(u, nullptr);
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) {
    EmTypePlay(u, 9, EM_NO_KEYS, 0, MOT_PLAY_LOOP);
    EXPECT_TRUE(EmEnded(EmTypeStep(u)));
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
  EXPECT_NE(err.find("em\\em22.das: entry 0x28 is no motion"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_em_frame_test
