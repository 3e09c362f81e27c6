// The common enemy's mounted gun assembled from four set objects of the room (table slots 200 + 4k to
// 203 + 4k): made only when all four stand, its frames around the swivel's pivot, the cradle raised
// onto the player and the swivel turned to him until his place is in the line of fire, and the shots
// every third frame while it runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "object/kinds/kind_fixtures.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/common/gun/em_mounted_gun.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/maths/game_math.h"
#include "scenario/scene_builders.h"

namespace object_kinds_gun_assembly_test {

namespace {

using kindtest::Bytes;

class GunAssembly : public kindtest::KindTest {
 protected:
  // The four pieces of gun kind 0 (the swivel's pivot 1000 up at the origin, facing +z); `pieces`
  // of them only.
  void Place(int pieces) {
    std::vector<scene_test::SetRecord> records;
    for (int i = 0; i < pieces; ++i) {
      scene_test::SetRecord r;
      r.index = static_cast<uint8_t>(EM_MOUNTED_GUN_FIRST_SLOT + i);
      r.y = 1000.0f;
      records.push_back(r);
    }
    const Bytes smd =
        scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
    kept_.push_back(smd);
    SetObjLoad(kept_.back().data(), Size(smd), nullptr, 0, nullptr, 0);
    ASSERT_EQ(SetObjSetupAll(-1), 0);
  }
  static Vec4 InBarrel(MountedGun* gun, const Vec4& p) {
    Mtx44 m, inverse;
    gun->Matrix(&m, 0);
    MtxInverseRigid(&m, &inverse);
    Vec4 out;
    MtxApplyPoint(&inverse, &p, &out);
    return out;
  }
};

TEST_F(GunAssembly, AGunIsMadeOnlyOfAllFourSetObjectsOfItsKind) {
  Place(3);
  EXPECT_EQ(EmObjectPortGet().MountedGunCreate(0), nullptr) << "the barrels are missing";
  Place(4);
  EXPECT_NE(EmObjectPortGet().MountedGunCreate(0), nullptr);
  EXPECT_EQ(EmObjectPortGet().MountedGunCreate(1), nullptr) << "kind 1's slots are empty";
  EXPECT_EQ(EmObjectPortGet().MountedGunCreate(-1), nullptr);
  EXPECT_EQ(EmObjectPortGet().MountedGunCreate(EM_MOUNTED_GUN_KINDS), nullptr);
}

TEST_F(GunAssembly, TheOperatorStandsBehindAndTheGunAimsOntoThePlayerUntilHeIsInItsLine) {
  Place(4);
  MountedGun* gun = EmObjectPortGet().MountedGunCreate(0);
  ASSERT_NE(gun, nullptr);
  Vec4 pivot;
  gun->Pivot(&pivot);
  EXPECT_FLOAT_EQ(pivot.y, 1000.0f);
  Mtx44 mount;
  gun->Matrix(&mount, 1);
  const Vec4 standLocal{0, -1000, 2000, 1};
  Vec4 stand;
  MtxApplyPoint(&mount, &standLocal, &stand);
  EXPECT_NEAR(stand.y, 0.0f, 1e-2f);
  EXPECT_NEAR(stand.z, -2000.0f, 1e-2f) << "behind a gun that faces +z";

  const Vec4 player{3000, 0, 12000, 1};
  EXPECT_FALSE(gun->Hits(&player)) << "off to the side and under the line";
  for (int f = 0; f < 600; ++f) {
    const Vec4 local = InBarrel(gun, player);
    gun->AimLateral(std::clamp(local.x, -50.0f, 50.0f));
    gun->AimVertical(std::clamp(local.y + 2000.0f, -50.0f, 50.0f));
    gun->Turn(MathYawStepTo(&pivot, &player, gun->Yaw(), 0.0015f));
  }
  const Vec4 local = InBarrel(gun, player);
  EXPECT_LT(local.z, 0.0f) << "ahead of the barrels";
  EXPECT_LT(std::fabs(local.x), 50.0f);
  EXPECT_LT(std::fabs(local.y + 2000.0f), 150.0f) << "the aim error the burst waits for";
  EXPECT_TRUE(gun->Hits(&player));
  const Vec4 behind{-3000, 0, -12000, 1};
  EXPECT_FALSE(gun->Hits(&behind));
  const Vec4 beyond{player.x * 3.0f, 0, player.z * 3.0f, 1};
  EXPECT_FALSE(gun->Hits(&beyond)) << "past its reach";

  const float base = gun->SweepBase();
  gun->Sweep(base + 0.2f);
  EXPECT_NEAR(gun->Yaw(), MathWrapAngle(base + 0.2f), 1e-5f);
  EXPECT_FALSE(gun->Hits(&player)) << "swept off him";
}

TEST_F(GunAssembly, StartedItFiresEveryThirdFrameAndHeldItStops) {
  Place(4);
  MountedGun* gun = EmObjectPortGet().MountedGunCreate(0);
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->FiresNow()) << "not started";
  gun->Start();
  std::vector<int> fired;
  for (int f = 0; f < 9; ++f)
    if (gun->FiresNow()) fired.push_back(f);
  EXPECT_EQ(fired, (std::vector<int>{0, 3, 6}));
  gun->Hold();
  for (int f = 0; f < 6; ++f) EXPECT_FALSE(gun->FiresNow());
}

}  // namespace

}  // namespace object_kinds_gun_assembly_test
