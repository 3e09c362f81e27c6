// The demo's way through r100 played with the keys as README's Controls give them, headless: W walks
// on, right Ctrl closes area 12's message and opens door 5, right Shift held readies the handgun and
// Return fires at the common enemy the door's noise brings on. Along the way the camera keeps the
// player in the picture, beyond the door from the side the door's leaf does not open on; the shots
// flash at the muzzle and bleed where they meet the enemy, which flinches and falls before it reaches
// him, and the HUD counts the rounds left.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "demo_data/demo_game.h"
#include "demo_files.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/mes/mes.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/hud/hud.h"

namespace demo_data_demo_way_test {

namespace {

// How far along the way (from where r100's first-entry scene leaves him) and to its side (+x of the
// way's frame) a point lies.
struct OnWay {
  float ahead, across;
};
OnWay Along(const Vec4& p) {
  const float s = std::sin(demo::kR100WayYaw), c = std::cos(demo::kR100WayYaw);
  const float dx = p.x - demo::kR100WayX, dz = p.z - demo::kR100WayZ;
  return {dx * s + dz * c, dx * c - dz * s};
}

class DemoWay : public DemoGameOnData {
 protected:
  // A new game into r100 past its first-entry movie and call, the player free to move.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DemoR100UnderControl());
    // Where the first-entry scene leaves him on the demo's way (the test's room change comes by no
    // door), the camera started again there.
    PlayerBase* p = PlPlayer();
    p->position = Vec4{demo::kR100WayX, demo::kR100Floor, demo::kR100WayZ, 1.0f};
    p->rotation.y = demo::kR100WayYaw;
    CamInitRoom();
    for (int i = 0; i < 5; ++i) Frame();
  }

  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    Frame();
    host::NullSetKey(key, false);
  }
  // W held (right Ctrl closing any message on the way) until the player stands `ahead` on the way or
  // stops there; `each` runs after every frame.
  static void WalkTo(float ahead, const std::function<void()>& each = [] {}) {
    host::NullSetKey(kScanW, true);
    float last = -1e9f;
    int still = 0;
    for (int i = 0; i < 900 && Along(PlPlayer()->position).ahead < ahead && still < 30; ++i) {
      if (MesRunFlags(0) & MES_RUN_RUNNING) {
        host::NullSetKey(kScanW, false);
        Press(kScanRightControl);
        host::NullSetKey(kScanW, true);
      }
      Frame();
      each();
      const float now = Along(PlPlayer()->position).ahead;
      still = std::fabs(now - last) < 0.5f ? still + 1 : 0;
      last = now;
    }
    host::NullSetKey(kScanW, false);
  }
  // Up to door 5 (he stops at its leaf), and the door opened with right Ctrl.
  static void OpenTheDoor(const std::function<void()>& each = [] {}) {
    WalkTo(demo::kR100DoorAhead, each);
    ASSERT_GT(Along(PlPlayer()->position).ahead, demo::kR100DoorAhead - 600.0f) << "he did not reach the door";
    Press(kScanRightControl);
    for (int i = 0; i < 40; ++i) Frame();
  }
  static WeaponBase* Gun() { return WepBase(PlPlayer()->weaponHolder.mainWeapon); }
};

// He and the picture: his feet, chest and head lie inside the camera's view every frame along the way
// (W, the message closed, the door opened, through it to the save point), and beyond the door the
// camera looks from the way's right side, away from the leaf hinged on its left.
TEST_F(DemoWay, TheCameraKeepsThePlayerInThePictureAlongTheWay) {
  int frames = 0, outside = 0, behindTheLeaf = 0;
  auto look = [&] {
    const PlayerBase* p = PlPlayer();
    ++frames;
    for (float h : {100.0f, 1200.0f, 1700.0f}) {
      const Vec4 at{p->position.x, p->position.y + h, p->position.z, 1.0f};
      if (!DrawSphereVisible(&at, 0.0f)) ++outside;
    }
    if (Along(p->position).ahead > demo::kR100DoorAhead + 200.0f && Along(g_SystemWork->camera.eye).across > 0.0f)
      ++behindTheLeaf;
  };
  ASSERT_NO_FATAL_FAILURE(OpenTheDoor(look));
  // The enemy the door's noise brings on is out of the test: the way beyond is walked alone.
  if (EnemyBase* enemy = EmFindBySetNo(0)) enemy->hp = 0, enemy->routine[0] = EM_ROUTINE_DYING;
  WalkTo(demo::kR100SaveAhead, look);
  EXPECT_GT(Along(PlPlayer()->position).ahead, demo::kR100SaveAhead - 300.0f);
  EXPECT_GT(frames, 300);
  EXPECT_EQ(outside, 0) << "of " << frames << " frames";
  EXPECT_EQ(behindTheLeaf, 0) << "of " << frames << " frames";
}

// Ready and fire from the door: the shot flashes at the gun's muzzle (in front of his hand) and bleeds
// where it meets the enemy, which flinches, and it falls to the handgun's rounds before it reaches
// him, the gun not yet empty, and lies on the floor.
TEST_F(DemoWay, FromTheDoorTheShotsFlashBleedAndTheEnemyFallsBeforeItReachesHim) {
  ASSERT_NO_FATAL_FAILURE(OpenTheDoor());
  EnemyBase* enemy = EmFindBySetNo(0);
  ASSERT_NE(enemy, nullptr);
  PlayerBase* p = PlPlayer();
  const int16_t full = enemy->hp;
  host::NullSetKey(kScanRightShift, true);
  for (int i = 0; i < 10; ++i) Frame();
  ASSERT_EQ(p->routine[1], PL_NORMAL_WEAPON_READY);
  ASSERT_NE(Gun(), nullptr);

  struct Seen {
    bool flash = false, blood = false, flinch = false;
  } seen;
  auto watch = [&] {
    const Mtx44& hand = Gun()->parts->world;
    const Vec4 muzzle{hand.m[12], hand.m[13], hand.m[14], 1.0f};
    // A particle near the muzzle, or by the enemy above its knees (w marks a find).
    std::pair<Vec4, Vec4> at{muzzle, enemy->position};
    EffParticleForEach([](EffParticle* q, void* context) {
      auto* a = static_cast<std::pair<Vec4, Vec4>*>(context);
      const Vec4 w = q->WorldPosition();
      if (std::hypot(w.x - a->first.x, w.y - a->first.y, w.z - a->first.z) < 600.0f) a->first.w = 2.0f;
      if (std::hypot(w.x - a->second.x, w.z - a->second.z) < 700.0f && w.y > a->second.y + 300.0f) a->second.w = 2.0f;
    }, &at);
    seen.flash |= at.first.w == 2.0f;
    seen.blood |= at.second.w == 2.0f;
    // The flinch tilts the body about its feet: joint 0's up axis leans off the vertical.
    const Mtx44& body = ModelGetPart(enemy, 0)->world;
    seen.flinch |= enemy->hp > 0 && std::fabs(body.m[5]) < 0.95f * std::hypot(body.m[4], body.m[5], body.m[6]);
  };
  uint32_t fired = 0;
  float closest = 1e9f;
  while (enemy->routine[0] != EM_ROUTINE_DYING && ItemEquippedShots() > 0 && fired < 10) {
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    ++fired;
    for (int i = 0; i < 20 && enemy->routine[0] != EM_ROUTINE_DYING; ++i) {
      Frame();
      watch();
      closest = std::min(closest, std::hypot(enemy->position.x - p->position.x, enemy->position.z - p->position.z));
    }
  }
  host::NullSetKey(kScanRightShift, false);
  EXPECT_EQ(enemy->routine[0], EM_ROUTINE_DYING) << "still standing after " << fired << " shots";
  EXPECT_LT(enemy->hp, full);
  EXPECT_GT(ItemEquippedShots(), 0u);
  EXPECT_GT(closest, 800.0f) << "it reached him";
  EXPECT_TRUE(seen.flash) << "no flash at the muzzle";
  EXPECT_TRUE(seen.blood) << "no blood on the enemy";
  EXPECT_TRUE(seen.flinch) << "the enemy never flinched";
  // It falls where the last shot meets it: a second later its body lies along the floor (joint 0's up
  // axis level), whichever way it went down.
  for (int i = 0; i < 30; ++i) Frame();
  const Mtx44& body = ModelGetPart(enemy, 0)->world;
  EXPECT_LT(std::fabs(body.m[5]), 0.3f * std::hypot(body.m[4], body.m[5], body.m[6])) << "the enemy died standing";
  // The HUD counts the rounds left: its units digit (element 11 of the gauges) shows them.
  constexpr int kHudUnits = 11;
  const LayoutElement* units = LayoutFind(kHudUnits, HUD_SET_GAUGES);
  EXPECT_TRUE(units->flags & LAYOUT_DRAWN) << "no rounds counter";
  EXPECT_EQ(units->picture, ItemEquippedShots() % 10);
}

}  // namespace

}  // namespace demo_data_demo_way_test
