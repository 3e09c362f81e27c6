// The weapon objects in the real game loop on the null platform: a new game into a room the test
// builds (a floor and a wall ahead), the weapon packages and sound sets in the data folder; the keys
// ready, fire and reload weapon 1, throw a grenade that bounces off the floor and blows up, and fire
// weapon 14. The weapons' services record what they are asked and forward it.
#include <gtest/gtest.h>

#include <cmath>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/runtime/draw/colour_state.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/weapon/throwables/thrown_object.h"
#include "weapon/weapon_fixture.h"

namespace weptest {
namespace weapon_game_weapon_game_test {
namespace {

enum : uint16_t { kHandgunItem = 33, kGrenadeItem = 1, kLauncherItem = 54 };
enum : int { kFootCategory = 5, kFloorSound = 6, kPlayerCategory = 1, kWallSound = 33 };

// The services the game's weapons call, recorded and forwarded.
class GameLog : public WepPortsBind {
 public:
  uint32_t SndSeRequest(int category, int index, const float* at, int bank, int32_t volume,
                        const uint32_t* tracked) override {
    floorSounds += category == kFootCategory && index == kFloorSound;
    wallSounds += category == kPlayerCategory && index == kWallSound;
    return WepPortsBind::SndSeRequest(category, index, at, bank, volume, tracked);
  }
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override {
    if (kind == 19 && reach == 6000.0f) ++blasts;
    return WepPortsBind::WepShoot(shooter, from, to, kind, flags, reach);
  }
  EnemyBase* Em5fCreate(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                        const Vec4* at, const Vec4* velocity, int kind) override {
    launchSpeed = std::sqrt(velocity->x * velocity->x + velocity->y * velocity->y + velocity->z * velocity->z);
    ++launches;
    return WepPortsBind::Em5fCreate(model, modelLength, textures, textureLength, at, velocity, kind);
  }
  int floorSounds = 0, wallSounds = 0, blasts = 0, launches = 0;
  float launchSpeed = 0.0f;
};

Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({{-20000.0f, 20000.0f, 6000.0f, -1000.0f, 5000.0f, 0}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}});
}

class WeaponGame : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "st1/r106.snd", "em/pl00.snd",
                                  "em/wep01.snd", "em/wep19.snd", "em/wep14.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(Bytes(8192, 0)));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat", "st1/r106.dat"})
      tree_->File(room, scenario_test::Text(RoomFile()));
    tree_->File("em/pl00.dat", scenario_test::Text(PlayerPackageForWeapons(0)));
    tree_->File("em/wep01.dat", scenario_test::Text(WeaponPackageOf({5}, {4})));
    tree_->File("em/wep19.dat", scenario_test::Text(WeaponPackageOf({}, {})));
    tree_->File("em/wep14.dat", scenario_test::Text(WeaponPackageOf({7}, {6})));
    NullGame::SetUpTestSuite();
  }
  void SetUp() override { WepPortsBindAll(&log_); }
  void TearDown() override {
    host::NullInputReset();
    NullGame::TearDown();
    WepPortsBindAll(nullptr);
  }
  // The item carried and equipped, and the room entered again: the weapon's module is loaded.
  static void Equip(uint16_t item, uint32_t count, uint8_t weapon) {
    ASSERT_TRUE(ItemAdd(item, count));
    ASSERT_TRUE(ItemEquip(ItemFind(item)));
    ItemStoreEquippedWeapon();
    ASSERT_EQ(g_SystemWork->game.weaponId, weapon);
    EnterRoom(0x105);
    ASSERT_NE(PlPlayer()->weaponHolder.mainWeapon, nullptr);
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Ready held, a press of fire, and the frames after it.
  static void ReadyAndFire(int after) {
    host::NullSetKey(kScanRightShift, true);
    Frames(25);
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    Frames(after);
  }
  GameLog log_;
};

TEST_F(WeaponGame, Weapon1FiresAndReloadsAGrenadeBouncesAndBlowsUpAndWeapon14Fires) {
  StartNewGame();
  // Weapon 1: a shot, then a reload.
  Equip(kHandgunItem, 1, 1);
  const uint32_t rounds = ItemEquippedShots();
  ASSERT_GT(rounds, 0u);
  ReadyAndFire(25);
  EXPECT_EQ(ItemEquippedShots(), rounds - 1);
  host::NullSetKey(kScanRightControl, true);
  Frames(3);
  host::NullSetKey(kScanRightControl, false);
  Frames(60);
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(ItemEquippedShots(), rounds);  // refilled
  Frames(20);

  // Weapon 19: the grenade leaves the hand, lands, bounces and blows up at its fuse.
  Equip(kGrenadeItem, 2, 19);
  ASSERT_NE(PlPlayer()->weaponHolder.subWeapon, nullptr);  // the one in the hand
  const uint32_t carried = ItemEquippedShots();
  ASSERT_GT(carried, 0u);
  ReadyAndFire(0);
  int flying = 0;
  float lowest = 1e9f, farthest = -1e9f;
  for (int i = 0; i < 120 && !log_.blasts; ++i) {
    Frame();
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
      if (auto* t = dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(u)); t && UnitIsLive(u)) {
        ++flying;
        lowest = std::min(lowest, t->position.y);
        farthest = std::max(farthest, t->position.z);
      }
  }
  host::NullSetKey(kScanRightShift, false);
  EXPECT_GE(flying, 40);  // its 45-frame fuse
  EXPECT_GE(lowest, 0.0f);  // never through the floor
  EXPECT_LT(farthest, 6000.0f);  // nor through the wall
  EXPECT_GE(log_.floorSounds, 2);
  EXPECT_LE(log_.floorSounds, 4);  // four at most
  EXPECT_EQ(log_.wallSounds, 1);
  EXPECT_EQ(log_.blasts, 1);
  EXPECT_EQ(ItemEquippedShots(), carried - 1);
  Frames(5);
  int left = 0;
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    left += UnitIsLive(u) && dynamic_cast<ThrownObject*>(static_cast<RoomObject*>(u)) != nullptr;
  EXPECT_EQ(left, 0);  // gone with its blast

  // Weapon 14: a launch at 1500.
  Equip(kLauncherItem, 1, 14);
  ReadyAndFire(40);
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(log_.launches, 1);
  EXPECT_NEAR(log_.launchSpeed, 1500.0f, 1.0f);
}

// The held weapon follows the player: his slow motion slows its motion, his opacity fade reaches its
// draw, and the unit its aim ray met is forgotten at the top of his frame.
TEST_F(WeaponGame, TheHeldWeaponTakesThePlayersSlowMotionAndOpacity) {
  StartNewGame();
  Equip(kHandgunItem, 1, 1);
  PlayerBase* player = PlPlayer();
  WeaponBase* w = WepBase(player->weaponHolder.mainWeapon);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->motion.data, nullptr);  // its idle motion, 51 frames
  ASSERT_NE(w->dataList, nullptr);
  const auto advance = [w] {
    const float before = w->motion.position;
    Frame();
    return w->motion.position - before;
  };
  const float normal = advance();
  ASSERT_GT(normal, 0.0f);
  SystemWorkGame& g = g_SystemWork->game;
  g_GameStatics.slowScale = 0.25f;
  g_GameStatics.slowDivisor = 1;  // the room objects move every frame
  g.status4 |= STATUS4_SLOW_MOTION;
  EXPECT_NEAR(advance(), normal * 0.25f, 1e-4f);
  EXPECT_NEAR(advance(), normal * 0.25f, 1e-4f);
  g.status4 &= ~STATUS4_SLOW_MOTION;
  EXPECT_NEAR(advance(), normal, 1e-4f);

  player->fadeStep = 0.25f;
  StatFlagSet(PL_STAT_FADE_OUT);
  Frames(2);
  EXPECT_FLOAT_EQ(w->dataList->factor, 0.5f);
  ModelDrawColorSetup(w);
  EXPECT_EQ(g_ColourChannels[0].material[3], 127);  // half the model's opacity
  Frames(2);
  EXPECT_EQ(ModelDrawColorSetup(w), 0.0f);  // faded out: not drawn
  StatFlagClear(PL_STAT_FADE_OUT);
  Frames(4);
  EXPECT_FLOAT_EQ(w->dataList->factor, 1.0f);

  w->aimHitUnit = player;
  Frame();
  EXPECT_EQ(w->aimHitUnit, nullptr);
}

}  // namespace
}  // namespace weapon_game_weapon_game_test
}  // namespace weptest
