// The partner's variants: the escorted partner's package and models by the costume setting, her
// second body's mark by room, the hand models by pose, and the third variant's hit points.
#include "prog/player/partner/partner_variants.h"

#include <gtest/gtest.h>

#include <string>

#include "player/companion_fixture.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/player/ally/ally_gunner.h"
#include "prog/player/ally/armed_ally.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/player/iface/pl_ports.h"

namespace pltest {
namespace player_partner_partner_variants_test {
namespace {

class PartnerVariantTest : public CompanionTest {
 protected:
  void TearDown() override {
    g_SystemWork->game.costumeChoice = 0;
    CompanionTest::TearDown();
  }
  EnemyBase* SpawnWith(uint8_t setting, uint16_t room = 0x100) {
    g_SystemWork->game.costumeChoice = setting;
    g_SystemWork->game.currentRoom = room;
    MakePlayer();
    return Spawn(PARTNER_SPAWN_ESCORT, {0, 0, 5000, 1});
  }
};

TEST_F(PartnerVariantTest, TheCostumeSettingPicksThePackageAndTheModels) {
  const struct {
    uint8_t setting;
    const char* package;
    const char* body;
  } cases[] = {{0, "pl11", "XFile\\Em\\pl01\\pl0100.pmd"}, {1, "pl15", "XFile\\Em\\pl05\\pl0500.pmd"}};
  for (const auto& c : cases) {
    EnemyBase* u = SpawnWith(c.setting);
    auto* p = dynamic_cast<PartnerEscorted*>(u);
    ASSERT_NE(p, nullptr) << "setting " << int{c.setting};
    EXPECT_EQ(p->id, PARTNER_ID_ESCORTED) << "her id byte stays 3 whatever module made her";
    EXPECT_NE(std::string(EmPackFileName(p)).find(c.package), std::string::npos) << EmPackFileName(p);
    EXPECT_STREQ(p->models[0], c.body);
    g_EnemyPool.Release(p);
    g_PartnerUnit = nullptr;
    ASSERT_TRUE(RunInTask(ReadModuleFreeAll));
  }
}

// The enemies' call of her operation 10 (a hold's or a fling's start) reaches her face through the
// port the boot installs: expressions 1 and 3 take face slot 110, 2 and 4 slot 111, 0 stops it.
TEST_F(PartnerVariantTest, TheEnemyPortsOperationTenSetsHerFace) {
  auto* p = dynamic_cast<PartnerEscorted*>(SpawnWith(0));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(p->dataList, nullptr);
  PlayerPortsInstall();
  const uint8_t* faceA = EmPackSlot(p, 110).data;
  const uint8_t* faceB = EmPackSlot(p, 111).data;
  ASSERT_NE(faceA, nullptr);
  ASSERT_NE(faceB, nullptr);
  const struct {
    int value;
    const uint8_t* stream;
  } cases[] = {{1, faceA}, {2, faceB}, {3, faceA}, {4, faceB}, {0, nullptr}, {5, nullptr}};
  for (const auto& c : cases) {
    EmPlayerPortGet().PartnerCallSlot10(1);
    EmPlayerPortGet().PartnerCallSlot10(c.value);
    EXPECT_EQ(p->dataList->channel.stream, c.stream) << "expression " << c.value;
  }
  g_EnemyPool.Release(p);
  g_PartnerUnit = nullptr;
}

TEST_F(PartnerVariantTest, HerSecondBodyIsMarkedOutsideRooms20aAnd20b) {
  for (uint16_t room : {0x209, 0x20a, 0x20b, 0x20c, 0x100}) {
    auto* p = dynamic_cast<PartnerEscorted*>(SpawnWith(0, room));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->secondBody, nullptr);
    EXPECT_EQ((p->secondBody->flags & 0x40) != 0, room != 0x20a && room != 0x20b) << std::hex << room;
    g_EnemyPool.Release(p);
    g_PartnerUnit = nullptr;
  }
}

// Draw class 7 draws her second body in its own pass; model kind 0 gives her the room's light set-up,
// which her drop shadow needs.
TEST_F(PartnerVariantTest, SheIsDrawnInTwoPassesAndLitByTheRoom) {
  auto* p = dynamic_cast<PartnerEscorted*>(SpawnWith(0));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->drawClass, 7);
  EXPECT_EQ(p->modelKind, 0);
  EXPECT_TRUE(p->flags & UNIT_ROOM_LIT);
  EXPECT_NE(p->shadow, nullptr);
}

TEST_F(PartnerVariantTest, TheHandModelsByPose) {
  auto* p = dynamic_cast<PartnerEscorted*>(SpawnWith(0));
  ASSERT_NE(p, nullptr);
  const struct {
    int pose;
    const char *right, *left;
  } cases[] = {{0, "pl01rh00", "pl01lh00"}, {1, "pl01rh01", "pl01lh01"}, {2, "pl01rh02", "pl01lh00"},
               {3, "pl01rh03", "pl01lh00"}, {5, "pl01rh01", "pl01lh00"}};
  for (const auto& c : cases) {
    p->SetHands(c.pose);
    EXPECT_EQ(std::string(p->models[2]), std::string("XFile\\Em\\pl01\\") + c.right + ".pmd") << c.pose;
    EXPECT_EQ(std::string(p->models[3]), std::string("XFile\\Em\\pl01\\") + c.left + ".pmd") << c.pose;
    EXPECT_NE(p->rightHand, nullptr);
    EXPECT_NE(p->leftHand, nullptr);
  }
}

TEST_F(PartnerVariantTest, TheThirdVariantStartsWith1200HitPoints) {
  // No module row names "rel/pl12.rel" (id 12 is the escorted partner's third costume): the variant is
  // built on its package as its module would build it.
  MakePlayer();
  std::vector<uint8_t> pack = CompanionPackage(PartnerDef());
  auto* c = dynamic_cast<PartnerVariantC*>(BuildOnPackage(PartnerVariantCCreate, 12, pack));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hp, 1200);
}

// Every partner call of the interface with each class in the partner pointer: the three partner
// variants, the armed ally and player kind 2's companion (id 2 in that kind's table).
TEST_F(PartnerVariantTest, EveryPartnerCallWithEachClassPresent) {
  const struct {
    int (*create)(void*);
    uint8_t id;
    PackDef def;
    bool commands;  // takes the go-to and wait orders (a PartnerBase that is not id 2)
    uint32_t stateBits;  // after the set-up frame 3000 from the player: following, free
  } cases[] = {{PartnerVariantACreate, 2, PartnerDef(), false, 0},
               {PartnerEscortedCreate, 3, PartnerDef(), true, 0x20000002},
               {PartnerVariantCCreate, 12, PartnerDef(), true, 0},
               {ArmedAllyCreate, 4, ArmedAllyDef(), false, 0},
               {AllyGunnerCreate, 2, GunnerDef(), false, 0}};
  for (const auto& c : cases) {
    MakePlayer();
    std::vector<uint8_t> pack = CompanionPackage(c.def);
    EnemyBase* u = BuildOnPackage(c.create, c.id, pack);
    ASSERT_NE(u, nullptr) << int{c.id};
    const Vec4 at{0, 0, 3000, 1};
    ModelSetPosRotY(u, &at, 0.0f);
    g_PartnerUnit = u;
    u->Move();  // its set-up frame
    const std::string what = "id " + std::to_string(c.id);
    EXPECT_EQ(PartnerGetStateBits(), c.stateBits) << what;
    const Vec4 point{500, 0, 3000, 1};
    PartnerGoTo(point.x, point.y, point.z, kPartnerNoPoint, 0);
    if (PartnerBase* p = PartnerOf(u)) {
      EXPECT_EQ((p->modeBits & PARTNER_MODE_GO_TO) != 0, c.commands) << what;
    }
    PartnerSetWaitPoint(&point, 0.0f);
    PartnerSetFace(1);
    PartnerSetHands(1);
    PartnerSetLookDelay(10);
    PartnerStopVoice();
    PartnerIsFree();
    PartnerIsAvailable();
    PartnerCanReach();
    auto* enemy = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    const EmRoutine held = [](EnemyBase*) {};
    PartnerSetExtRoutine(enemy, held);
    EXPECT_EQ(u->routine[0], 4) << what;
    EXPECT_EQ(CompanionOf(u)->extRoutine, held) << what;
    u->Move();
    PartnerClearExtRoutine();
    EXPECT_EQ(u->routine[0], 0) << what;
    for (int i = 0; i < 5; ++i) u->Move();
    PartnerCommand(2, 0);  // id 2 takes no command: it stays
    EXPECT_EQ(g_PartnerUnit == nullptr, c.id != PARTNER_ID_NO_COMMANDS) << what;
    g_EnemyPool.Release(u);
    g_PartnerUnit = nullptr;
    g_EnemyPool.Release(enemy);
  }
}

}  // namespace
}  // namespace player_partner_partner_variants_test
}  // namespace pltest
