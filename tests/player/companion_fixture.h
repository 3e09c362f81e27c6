// The companions' test room on the player's fixture: the packages of the partner ("em/pl11.dat" and
// its costumes), the armed allies ("em/pl14.dat", "em/pl1a.dat"), the chase vehicle ("em/pl0e.dat")
// and the lake boat ("em/pl0f.dat") put in the data folder and loaded through the module table as the
// game loads them, the core package with the trail and supply models, and the room-object pool (the
// packages themselves: companion_packs.h).
#pragma once

#include "player/companion_packs.h"
#include "player/player_fixture.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/ally/ally_unit.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/partner/partner_variants.h"
#include "prog/player/ride/ride_common.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/modules/read_module.h"

namespace pltest {

class CompanionTest : public PlayerTest {
 public:
  void SetUp() override {
    PlayerTest::SetUp();
    ObjPoolInit(40);
    PartnerModulesRegister();
    AllyModulesRegister();
    RideModulesRegister();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* name : {"pl11", "pl15", "pl18", "pl10", "pl14", "pl1a", "pl0e", "pl0f"})
      Put(std::string("em/") + name + ".snd", link);
    for (const char* name : {"pl11", "pl15", "pl18", "pl10"}) Put(std::string("em/") + name + ".dat", CompanionPackage(PartnerDef()));
    Put("em/pl14.dat", CompanionPackage(ArmedAllyDef()));
    Put("em/pl1a.dat", CompanionPackage(GunnerDef()));
    Put("em/pl0e.dat", CompanionPackage(VehicleDef()));
    Put("em/pl0f.dat", CompanionPackage(BoatDef()));
    // Core slots 7 and 8: the vehicle's trail and path model; 8 and 9: the thrown supply's.
    std::vector<Bytes> core(12);
    core[7] = BodyModel();
    core[8] = core[9] = worldtest::TexturePack();
    Put("etc/core.dat", scenario_test::DataPack(core));
    Put("SS/eng/option.dat", scenario_test::DataPack(std::vector<Bytes>(15)));
    ASSERT_TRUE(RunInTask(CoreDataLoad));
  }
  void TearDown() override {
    RunInTask(ReadModuleFreeAll);
    ObjPoolClear();
    PlayerTest::TearDown();
  }

  // The partner of a spawn type at a point (the module loaded from the data folder).
  EnemyBase* Spawn(int type, Vec4 at, float yaw = 0.0f) {
    const float point[4] = {at.x, at.y, at.z, 1.0f};
    EXPECT_TRUE(RunInTask([&] { PartnerSpawn(type, point, yaw); }));
    return static_cast<EnemyBase*>(g_PartnerUnit);
  }
  PartnerBase* SpawnPartner(Vec4 at, float yaw = 0.0f) { return PartnerOf(Spawn(1, at, yaw)); }
  // A character of the pool by id (its module loaded first).
  EnemyBase* Create(uint8_t id) {
    EnemyBase* unit = nullptr;
    EXPECT_TRUE(RunInTask([&] { unit = static_cast<EnemyBase*>(g_EnemyPool.Create(id)); }));
    return unit;
  }
  // One frame of the pool (the partner and the others) and the player, as the room runs them.
  static void RoomFrame(uint64_t on = 0) {
    g_PadWork.TRG = on & ~g_PadWork.previousON;
    g_PadWork.ON = on;
    g_PadWork.previousON = on;
    ActionPromptReset(g_ActionPrompts);
    g_EnemyPool.MoveAll();
    PlayerMove();
  }
  static void RoomFrames(int n, uint64_t on = 0) {
    for (int i = 0; i < n; ++i) RoomFrame(on);
  }
  // The frames of the motion a unit plays (which slot it is).
  static int PlayingOf(const ModelObject* u) { return u->motion.data ? u->motion.data->frameWord & 0x3FFF : 0; }
  static std::string Bytes4(const ModelObject* u) {
    char text[32];
    std::snprintf(text, sizeof text, "(%d,%d,%d,%d)", u->routine[0], u->routine[1], u->routine[2], u->routine[3]);
    return text;
  }
};

}  // namespace pltest
