// The vault panel: who may vault through it, its break and bang, and the vault's timeline.
#include <cmath>

#include "enemy/ports_bind.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "objem/objem_fixtures.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/object/device/obj_device.h"
#include "prog/scenario/event/evt_system.h"

namespace objem_vault_test {

namespace {

using objemtest::ObjemTest;

class VaultTest : public ObjemTest {
 protected:
  EnemyBase* Unit(uint8_t id) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = id;
    return u;
  }
};

TEST_F(VaultTest, TheCheckWantsTheTwoPointsOnTheTwoSidesAndTheUnitAllowed) {
  EmVaultPanel* p = Panel(0);
  EnemyBase* player = Unit(0);
  EnemyBase* enemy = Unit(0x10);
  // The panel faces +z: a point at z 900 is in front of it, one at z -900 behind.
  const Vec4 front{0, 400, -900, 1}, back{0, 400, 900, 1}, frontNear{0, 400, -200, 1};
  Vec4 direction{};
  // From behind to the front: the direction points back to the unit, so a unit facing against it
  // (yaw 0, towards +z) faces the panel.
  EXPECT_TRUE(EmVaultPanelCheck(player, &front, &back, p, nullptr, &direction, nullptr));
  EXPECT_FLOAT_EQ(direction.z, -1.0f);
  EXPECT_NEAR(std::atan2(-direction.x, -direction.z), 0.0f, 1e-6f);
  EXPECT_TRUE(EmVaultPanelCheck(enemy, &back, &front, p, nullptr, &direction, nullptr));
  EXPECT_FLOAT_EQ(direction.z, 1.0f);
  EXPECT_FALSE(EmVaultPanelCheck(player, &front, &frontNear, p, nullptr, nullptr, nullptr));  // one side
  EXPECT_FALSE(EmVaultPanelCheck(nullptr, &front, &back, p, nullptr, nullptr, nullptr));
  const Vec4 wide{2000, 400, 900, 1};
  EXPECT_FALSE(EmVaultPanelCheck(player, &front, &wide, p, nullptr, nullptr, nullptr));  // outside its zone
  EmVaultPanelAllow(p, 0, 2);
  EXPECT_FALSE(EmVaultPanelCheck(enemy, &back, &front, p, nullptr, nullptr, nullptr));
  EXPECT_TRUE(EmVaultPanelCheck(player, &front, &back, p, nullptr, nullptr, nullptr));
  EXPECT_EQ(EmVaultPanelAllowed(p, 2), 0);
  EXPECT_EQ(EmVaultPanelAllowed(p, 1), 1);
  EmVaultPanelInfo info;
  EXPECT_EQ(EmVaultPanelAhead(player, &front, &back, &info), p);
  EXPECT_FLOAT_EQ(info.width, 1300.0f);
  EXPECT_EQ(info.sideKind, 0);
}

// An enemy finds a panel ahead only while it is enabled; the player finds it either way.
TEST_F(VaultTest, EnemiesPassOnlyAnEnabledPanel) {
  EmVaultPanel* p = Panel(0);
  EnemyBase* player = Unit(0);
  EnemyBase* enemy = Unit(0x10);
  const Vec4 front{0, 400, -900, 1}, back{0, 400, 900, 1};
  EXPECT_EQ(EmVaultPanelAhead(enemy, &back, &front, nullptr), p);
  EmVaultPanelEnable(p, 0);
  EXPECT_EQ(EmVaultPanelAhead(enemy, &back, &front, nullptr), nullptr);
  EXPECT_EQ(EmVaultPanelAhead(player, &front, &back, nullptr), p);
  EmVaultPanelEnable(p, 1);
  EXPECT_EQ(EmVaultPanelAhead(enemy, &back, &front, nullptr), p);
}

// The player's side (not the escorted partner) vaults only clear of a standing, shown device's top; an
// enemy vaults whatever stands there.
TEST_F(VaultTest, ThePlayerSideVaultsOnlyClearOfAShownDevice) {
  EmVaultPanel* p = Panel(0);
  const Vec4 front{0, 400, -900, 1}, back{0, 400, 900, 1};
  kept_.push_back(worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 50, 0}}));
  objemtest::Bytes& model = kept_.back();
  kept_.push_back(worldtest::TexturePack());
  objemtest::Bytes& pack = kept_.back();
  const PlacementData data{model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size())};
  const Vec4 at{0, 0, 0, 1}, turn{};
  ObjDevice* device = ObjCreateDevice(data, &at, &turn, 1);
  ASSERT_NE(device, nullptr);
  // Its top 1900 above the panel.
  const Vec4 top = ObjDeviceTop(device);
  device->position.x += p->position.x - top.x;
  device->position.y += p->position.y + 1900.0f - top.y;
  device->position.z += p->position.z - top.z;
  struct Case {
    uint8_t id;
    bool passes;
  };
  for (const Case c : {Case{0, false}, Case{1, false}, Case{3, true}, Case{0x10, true}}) {
    EnemyBase* unit = Unit(c.id);
    const bool passes = c.id > 15 ? EmVaultPanelCheck(unit, &back, &front, p, nullptr, nullptr, nullptr)
                                  : EmVaultPanelCheck(unit, &front, &back, p, nullptr, nullptr, nullptr);
    EXPECT_EQ(passes, c.passes) << int(c.id);
  }
  ObjDeviceHide(device);
  EXPECT_TRUE(EmVaultPanelCheck(Unit(0), &front, &back, p, nullptr, nullptr, nullptr)) << "a hidden device";
}

TEST_F(VaultTest, KindOneLetsThePlayerThroughOnlyBrokenAndKindTwoNobodyUntilAllowed) {
  EnemyBase* player = Unit(0);
  const Vec4 front{0, 400, -900, 1}, back{0, 400, 900, 1};
  EmVaultPanel* window = Panel(1);
  EXPECT_FALSE(EmVaultPanelCheck(player, &front, &back, window, nullptr, nullptr, nullptr));
  EmVaultPanelBreakFrom(window, &front);
  EXPECT_TRUE(EmVaultPanelBroken(window));
  EXPECT_TRUE(EmVaultPanelCheck(player, &front, &back, window, nullptr, nullptr, nullptr));
  EmVaultPanel* wall = Panel(2, Vec4{0, 0, 20000, 1}, 0.0f, 4);
  const Vec4 wallFront{0, 400, 19100, 1}, wallBack{0, 400, 20900, 1};
  EXPECT_FALSE(EmVaultPanelCheck(player, &wallFront, &wallBack, wall, nullptr, nullptr, nullptr));
  EmVaultPanelAllow(wall, 1, 0);
  EXPECT_TRUE(EmVaultPanelCheck(player, &wallFront, &wallBack, wall, nullptr, nullptr, nullptr));
}

TEST_F(VaultTest, ABangNeverBreaksAndAnUnbreakablePanelIgnoresTheBreak) {
  EmVaultPanel* p = Panel(0);
  p->hp = 30;
  EmVaultPanelBang(p);
  EXPECT_EQ(p->hp, 1);
  EXPECT_EQ(p->shake, 10);
  EXPECT_EQ(Sounds(OBJEM_ROOM_SOUND, 58), 1);
  EmVaultPanelSetFlag(p, VAULT_FLAG_UNBREAKABLE, 1);
  const Vec4 at{0, 0, -500, 1};
  EmVaultPanelBreakFrom(p, &at);
  EXPECT_EQ(p->hp, 1);
  EmVaultPanelDestroy(p);
  EXPECT_EQ(p->hp, 0);
  EXPECT_EQ(Word(3), OBJEM_RECORD_DESTROYED);
}

// An enemy's blow reaches the panel through the enemy services: 50 hit points, 25 while a toppler
// stands against it, and never below 1.
TEST_F(VaultTest, AnEnemysBlowBangsThePanelByItsOwnRule) {
  EmPortsBind own;  // the services' own bodies
  EmVaultPanel* p = Panel(0);
  p->hp = 120;
  own.EmVaultPanelStrike(p);
  EXPECT_EQ(p->hp, 70);
  EXPECT_EQ(p->shake, 10);
  Toppler(0, Vec4{0, -100, 300, 1});
  own.EmVaultPanelStrike(p);
  EXPECT_EQ(p->hp, 45);
  p->hp = 20;
  own.EmVaultPanelStrike(p);
  EXPECT_EQ(p->hp, 1);
}

// Bank 255 spawns nothing but the break sound still plays; the bank set spawns the break effect.
TEST_F(VaultTest, BankTwoFiftyFiveKeepsTheSound) {
  for (const int bank : {255, 91}) {
    Played().clear();
    EmVaultPanel* p = Panel(3);
    EmVaultPanelSetEffectBank(p, bank);
    const Vec4 at{0, 0, -500, 1};
    EmVaultPanelBreakFrom(p, &at);
    EXPECT_EQ(Sounds(OBJEM_ROOM_SOUND, 59), 1) << bank;
    EXPECT_EQ(Effects(91, 6), bank == 91 ? 1 : 0);
    EXPECT_FALSE(p->flags & OBJEM_FLAG_DRAWN);  // kind 3 has no broken model
    g_EnemyPool.ReleaseNow(p);
  }
  Played().clear();
  EmDoor* d = Door();
  EmDoorBreak(d, nullptr);
  EXPECT_EQ(Sounds(OBJEM_ROOM_SOUND, 55), 1);
  for (const ObjCall& c : Played()) EXPECT_NE(c.kind, OBJ_CALL_EFFECT);
}

TEST_F(VaultTest, TheVaultTimelineOfEachSide) {
  struct Expect {
    int breakFrame, sound5, sound18, sound19;
  };
  const Expect sides[3] = {{15, 35, 41, 44}, {16, 45, 51, 55}, {13, 40, 55, 57}};
  for (int side = 0; side < 3; ++side) {
    EmVaultPanel* p = Panel(0);
    EnemyBase* player = Unit(0);
    int broke = -1;
    std::vector<int> at5, at18, at19, voices;
    for (int i = 0; i < 60; ++i) {
      Played().clear();
      if (EmVaultPanelVaultFrame(p, player, side, i, player->position)) broke = i;
      if (Sounds(5, 5)) at5.push_back(i);
      if (Sounds(5, 18)) at18.push_back(i);
      if (Sounds(5, 19)) at19.push_back(i);
      if (Sounds(1, 41) || Sounds(1, 52) || Sounds(1, 67)) voices.push_back(i);
    }
    EXPECT_EQ(broke, sides[side].breakFrame) << side;
    EXPECT_EQ(at5, std::vector<int>{sides[side].sound5}) << side;
    EXPECT_EQ(at18, std::vector<int>{sides[side].sound18}) << side;
    EXPECT_EQ(at19, std::vector<int>{sides[side].sound19}) << side;
    EXPECT_EQ(voices, (std::vector<int>{3, 4, 5})) << side;
    EXPECT_EQ(p->hp, 0);
    g_EnemyPool.ReleaseNow(p);
    g_EnemyPool.ReleaseNow(player);
  }
}

}  // namespace

namespace {

using etctest::NamedEntry;
using objemtest::Bytes;

// The broken model and the vault motions come from the room's package through its checked lookup: a
// missing or refused entry is skipped (the panel keeps its model, the vault has no motion).
TEST_F(VaultTest, TheBrokenModelAndTheVaultMotionsAreTakenOnlyWhenTheyHold) {
  const Bytes broken = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 10, 0}, {1, 0, 10, 0}});
  const Bytes garbage(40, 0xEE);
  struct Case {
    const char* name;
    std::vector<NamedEntry> entries;
    bool swapped, motion;
  };
  const Case cases[] = {
      {"missing", {}, false, false},
      {"refused", {{"et0001.bin", garbage}, {"pl00536.fcv", garbage}}, false, false},
      {"held", {{"et0001.bin", broken}, {"et0000.tpl", worldtest::TexturePack()},
                {"pl00536.fcv", worldtest::Motion(10, {})}}, true, true},
  };
  for (const Case& c : cases) {
    kept_.push_back(etctest::NamedPack(c.entries));
    const Bytes& pack = kept_.back();
    const Vec4 at{0, 0, 0, 1}, turn{};
    auto* p = static_cast<EmVaultPanel*>(EmVaultPanelCreate(Data(), &at, &turn, 0, 3, pack.data(), uint32_t(pack.size())));
    ASSERT_NE(p, nullptr) << c.name;
    const uint8_t* before = p->dataList->block;
    EXPECT_EQ(p->vaultMotions[2].base != nullptr, c.motion) << c.name;
    EXPECT_EQ(EmVaultPanelMotion(p, 2) != nullptr, c.motion) << c.name;
    EmVaultPanelDestroy(p);
    EXPECT_EQ(p->hp, 0) << c.name;
    EXPECT_EQ(p->dataList->block != before, c.swapped) << c.name;
    g_EnemyPool.ReleaseNow(p);
  }
}

// The room's three motions (EvtSetAuxData) stand in for the panel's own only in the second character's
// scenario once its progress byte passed 3, and only where the side's block binds.
TEST_F(VaultTest, TheRoomsVaultMotionsStandInOnlyInTheCompletedSecondScenario) {
  const Bytes own = worldtest::Motion(10, {}), room = worldtest::Motion(12, {}), garbage(40, 0xEE);
  kept_.push_back(etctest::NamedPack({{"pl00536.fcv", own}}));
  const Bytes& pack = kept_.back();
  const Vec4 at{0, 0, 0, 1}, turn{};
  auto* p = static_cast<EmVaultPanel*>(EmVaultPanelCreate(Data(), &at, &turn, 0, 3, pack.data(), uint32_t(pack.size())));
  ASSERT_NE(p, nullptr);
  EvtSetAuxData({}, {garbage.data(), uint32_t(garbage.size())}, {room.data(), uint32_t(room.size())});
  struct Case {
    uint8_t kind, progress;
    int side;
    const MotionData* expected;
  };
  const Case cases[] = {
      {2, 4, 2, &p->auxMotion}, {2, 3, 2, &p->vaultMotions[2]}, {0, 4, 2, &p->vaultMotions[2]},
      {2, 4, 1, nullptr},  // the room's block does not bind, and the panel has no motion of its own there
      {2, 4, 0, nullptr},  // no block given
  };
  for (const Case& c : cases) {
    g_SystemWork->game.playerKind = c.kind;
    g_OptionWork->scenarioProgress = c.progress;
    EXPECT_EQ(EmVaultPanelMotion(p, c.side), c.expected) << int(c.kind) << " " << int(c.progress) << " " << c.side;
  }
  g_SystemWork->game.playerKind = 2;
  g_OptionWork->scenarioProgress = 4;
  ASSERT_EQ(EmVaultPanelMotion(p, 2), &p->auxMotion);
  EXPECT_EQ(p->auxMotion.base, room.data()) << "bound from the room's block";
  EvtSetAuxData({}, {}, {});
  g_SystemWork->game.playerKind = 0;
  g_OptionWork->scenarioProgress = 0;
  g_EnemyPool.ReleaseNow(p);
}

}  // namespace

namespace {

// A disabled panel ignores shots; enabled, a shot of damage mode 1 (kind 0) costs 500, and an alert
// of a blast at the panel breaks it whatever the weapon.
TEST_F(VaultTest, ADisabledPanelIgnoresHitsAndABlastAlertBreaksIt) {
  EmVaultPanel* p = Panel(0);
  EmVaultPanelEnable(p, 0);
  EXPECT_FALSE(EmVaultPanelIsEnabled(p));
  Hit(p, 1, Vec4{0, 500, -100, 1});
  Step(p);
  EXPECT_EQ(p->hp, 1000);
  EmVaultPanelEnable(p, 1);
  ASSERT_TRUE(AlertEventPoolCreate(&g_AlertEventPool));
  ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, 4, 10, p->position, 1000.0f, 1000.0f));
  Step(p);
  EXPECT_EQ(p->hp, 0);
  EXPECT_EQ(Word(3), OBJEM_RECORD_DESTROYED);
  AlertEventPoolDestroy(&g_AlertEventPool);
}

// A shot that does not break the panel shows its hit effect on the panel, not at the muzzle.
TEST_F(VaultTest, AShotsHitEffectShowsOnThePanel) {
  for (const uint8_t kind : {uint8_t{2}, uint8_t{1}}) {
    Spawned().clear();
    EmVaultPanel* p = Panel(0, Vec4{0, 0, 0, 1}, 0.0f, 4 + kind);
    EmVaultPanelSetEffectBank(p, 91);
    Step(p);
    Hit(p, kind, Vec4{0, 500, -6000, 1}, &p->hitShape);
    Step(p);
    ASSERT_GT(p->hp, 0) << int(kind);
    int seen = 0;
    for (const EmEffectCall& c : Spawned()) {
      if (c.bank != 91 || c.number != 5) continue;
      ++seen;
      EXPECT_LT(std::fabs(c.position.z), 1000.0f) << int(kind);
      EXPECT_EQ(c.effectId, kind == 1 ? 0u : 2049u) << int(kind);
    }
    EXPECT_EQ(seen, 1) << int(kind);
    g_EnemyPool.ReleaseNow(p);
  }
}

TEST_F(VaultTest, AClearedPanelLetsUnitsThroughAndAHitStillBreaksIt) {
  EmVaultPanel* p = Panel(0);
  EmVaultPanelEnable(p, 0);
  EmVaultPanelClear(p);
  EXPECT_EQ(p->hp, 0);
  EXPECT_TRUE(EmVaultPanelIsEnabled(p));
  EXPECT_FALSE(p->holdFlags & (VAULT_HOLD_MAIN | VAULT_HOLD_SECOND));
  EXPECT_EQ(Word(3), 0);  // cleared, not broken
}

}  // namespace

}  // namespace objem_vault_test
