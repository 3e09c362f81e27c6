// The room objects in the real game loop on the null platform: a new game's first room (its file built
// here with a floor, a fixed camera, and the motion and mesh blocks the kinds read by their place in
// the offset table; the core package holds the invisible companions' model) gets objects of every
// family made by the test; they move in the room-object pass, the frame draw registers the drawn ones,
// the turret fires from the pad's square button, and the room change drops them all.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/enemy/obj_enemy_missile.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_attached_body.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/props/obj_swing.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/rides/obj_turret.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/scenario/data/read.h"
#include "prog/world/camera/cam_data.h"
#include "prog/world/motion/motion.h"
#include "scenario/scenario_fixtures.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace object_game_object_room_test {

namespace {

using scenario_test::Bytes;

std::vector<ObjCall>& Calls() {
  static std::vector<ObjCall> calls;
  return calls;
}
void Record(const ObjCall& c) { Calls().push_back(c); }

Bytes Chain(int n) {
  std::vector<worldtest::Joint> joints;
  for (int i = 0; i < n; ++i) joints.push_back({static_cast<uint8_t>(i ? i - 1 : 255), 0.0f, 0.0f, i ? 30.0f : 0.0f});
  return worldtest::ModelBin(joints);
}

Bytes MeshTable(int entries) {
  const Bytes mesh = worldtest::HitMesh(worldtest::FloorAndWallBox());
  worldtest::Bytes t;
  t.U8(0, 0x80);
  uint32_t at = (4 + 4 * entries + 15) & ~15u;
  for (int i = 0; i < entries; ++i) {
    t.U32(4 + 4 * i, at);
    for (size_t k = 0; k < mesh.size(); ++k) t.U8(at + static_cast<uint32_t>(k), mesh[k]);
    at += (static_cast<uint32_t>(mesh.size()) + 15) & ~15u;
  }
  t.Fit(at);
  return t.b;
}

Bytes Still(uint16_t frames) { return worldtest::Motion(frames, {}); }

// The room file: the tagged blocks the room load reads, and at their places the kinds' blocks.
Bytes RoomFile() {
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 134, -320), camtest::P(0, 60, 0), camtest::P(0, 0, 0));
  std::vector<scenario_test::Block> blocks(55, scenario_test::Block{"NON", Bytes(4, 0)});
  blocks[0] = {"SAT", worldtest::HitMesh(worldtest::FloorAndWallBox())};
  blocks[1] = {"BLK", MeshTable(9)};
  blocks[2] = {"CAM", camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed})};
  blocks[3] = {"CNS", Bytes(8, 0)};
  blocks[4] = {"MDT", Bytes{1, 0, 0, 0}};
  blocks[14] = {"BLK", MeshTable(14)};
  blocks[32] = {"BLK", Still(600)};
  blocks[38] = {"BLK", MeshTable(6)};
  for (int b = 49; b <= 54; ++b) blocks[b] = {"BLK", Still(12)};
  return scenario_test::TagFile(blocks);
}

class ObjectRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd"})
      tree_->File(companion, scenario_test::Text(link));
    std::vector<Bytes> core(12);
    core[CORE_SLOT_LIGHTS] = Bytes(16, 0);
    core[7] = Chain(2);
    core[8] = worldtest::TexturePack();
    tree_->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(std::vector<Bytes>(15))));
    tree_->File("st1/r120.dat", scenario_test::Text(RoomFile()));
    tree_->File("st1/r105.dat", scenario_test::Text(scenario_test::TagFile({{"EFF", Bytes(16, 0)}})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    ObjCallObserve(nullptr);
    host::NullInputReset();
    NullGame::TearDown();
  }
  PlacementData Data(int joints) {
    kept_.push_back(Chain(joints));
    Bytes& m = kept_.back();
    kept_.push_back(worldtest::TexturePack());
    Bytes& t = kept_.back();
    return PlacementData{m.data(), static_cast<uint32_t>(m.size()), t.data(), static_cast<uint32_t>(t.size())};
  }
  static uint32_t LiveObjects() {
    uint32_t n = 0;
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) n += UnitIsLive(u);
    return n;
  }
  std::deque<Bytes> kept_;
};

TEST_F(ObjectRoom, TheKindsMoveAreDrawnFireFromThePadAndGoWithTheRoom) {
  StartNewGame();
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
  Calls().clear();
  ObjCallObserve(Record);
  for (int i = 0; i < 5; ++i) Frame();
  const uint32_t before = LiveObjects();
  const Vec4 here{0, 0, 100, 1}, left{-150, 0, 100, 1}, right{150, 0, 100, 1};
  ObjNoiseMaker* noise = ObjCreateNoiseMaker(Data(3), &here, nullptr);
  ObjRoamer* roamer = ObjCreateRoamer(Data(2), &left, nullptr);
  ObjPlayerTurret* turret = ObjCreateTurret(Data(3), &right, nullptr, 0);
  ObjCarrierPlatform* platform = ObjCreateCarrierPlatform(Data(2), &here, nullptr, 0);
  ObjVehicle* vehicle = ObjCreateVehicle(Data(5), &left, nullptr, 0);
  ObjEnemyHazard* hazard = ObjCreateSimpleModel(Data(3), &right, nullptr);
  ObjEnemyMissile* missile = ObjCreateEnemyMissile(Data(2), &here, nullptr, 0);
  // The invisible body of the core package's slots 7 and 8 on a character of the room.
  auto* owner = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(owner, nullptr);
  owner->id = 0x21;
  owner->position = here;
  ObjAttachedBody* body = ObjCreateAttached(owner, 0, nullptr, 500.0f, 1000.0f, ATTACHED_FOLLOW_FRAME);
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(ObjDrawn(body));
  const std::vector<ModelObject*> made{noise, roamer, turret, platform, vehicle, hazard, missile, body};
  for (ModelObject* o : made) ASSERT_NE(o, nullptr);
  ASSERT_NE(noise->companion.Get(), nullptr) << "the companion of the core package's model";
  ASSERT_NE(platform->floorA, nullptr) << "the floor of the room file's block 1";
  ASSERT_NE(vehicle->meshes[0], nullptr) << "the mesh of the room file's block 38";
  ObjEnemyMissileThrow(missile, nullptr);
  ObjPlatformSetRun(platform, 1);

  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(turret->routine[1], 1) << "the turret is ready";
  EXPECT_EQ(platform->step, 1);
  EXPECT_NE(platform->motion.data, nullptr) << "the route of the room file's block 32";
  EXPECT_TRUE(hazard->control & HAZARD_STATIC_BIT);
  EXPECT_EQ(missile->routine[0], MISSILE_IGNITE);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(missile->routine[0], MISSILE_FLIGHT);
  EXPECT_GE(MotGetTime(&platform->motion), 20.0f);

  // The frame draw registers every drawn object of the pool in view (the missile has flown off; the
  // roamer shows itself again every frame, so it stays).
  const std::vector<ModelObject*> standing{noise, turret, platform, vehicle, hazard};
  const int32_t idleEffect = roamer->effectTimer;
  ASSERT_EQ(Frame(), 0);
  EXPECT_NE(roamer->effectTimer, idleEffect) << "the roamer idles";
  const uint32_t shown = DrawRegisterCount();
  for (ModelObject* o : standing) {
    EXPECT_TRUE(ObjDrawn(o));
    ObjShow(o, false);
  }
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(shown - DrawRegisterCount(), standing.size());
  for (ModelObject* o : standing) ObjShow(o, true);

  // The pad's square button fires the burst.
  Calls().clear();
  host::NullSetKey(kScanReturn, true);
  for (int i = 0; i < 10; ++i) Frame();
  host::NullSetKey(kScanReturn, false);
  for (int i = 0; i < 10; ++i) Frame();
  int shots = 0;
  for (const ObjCall& c : Calls()) shots += c.kind == OBJ_CALL_SHOT && c.a == 15;
  EXPECT_GE(shots, 4);

  EXPECT_GT(LiveObjects(), before);
  EnterRoom(0x105);
  for (ModelObject* o : made) EXPECT_FALSE(UnitIsLive(o));
  EXPECT_EQ(LiveObjects(), 0u);
}

}  // namespace

}  // namespace object_game_object_room_test
