// The room objects in the real game loop, headless: a new game's first room (0x120) carries the test
// room's floor and wall in both collision blocks and a fixed camera; the test makes an object of every
// family built here; they move with the room's frames (a casing bounces on the room's floor), the
// frame draw registers the drawn ones, a cut-scene lock's event operation releases the casings and
// the free bolts and leaves the thrown projectiles flying, and the room change drops them all.
#include <gtest/gtest.h>

#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "null_game.h"
#include "object/object_room.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/debris/obj_bolt.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/object/debris/obj_debris.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/model/obj_event_model.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/model/obj_pickup_model.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_enemy_prop.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/world/camera/cam_data.h"
#include "scenario/scenario_fixtures.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace object_game_obj_room_loop_test {

namespace {

using scenario_test::Bytes;
using objtest::CallLog;

// Indices into the core pack that SetUpTestSuite fills with an effect pack. Each must stay below
// that pack's 20 entries, so 19 is the last one that fits.
constexpr uint32_t kCoreEffectBanks[] = {4, 19};

// Only the first word is set. The other 44 of the 48 bytes stay zero.
Bytes EmptyEffectPack() {
  Bytes b(48, 0);
  scenario_test::PutLE32(b, 0, 11);
  return b;
}

Bytes RoomFile() {
  // The view is set far back because the test spreads its objects from x -1000 to 900 and then
  // counts the ones the frame draw registers.
  const camtest::Setting fixed =
      camtest::Keyed(1, CAM_TYPE_FIXED, 1, camtest::P(0, 1500, -4000), camtest::P(0, 200, 0), camtest::P(0, 0, 0));
  const Bytes cam = camtest::Block({camtest::AreaOf(0, 1, {camtest::P(0, 0, 0)}, 0)}, {fixed});
  // One mesh serves both collision blocks, so a lookup through either finds the same floor and
  // wall.
  const Bytes mesh = objtest::RoomMesh();
  return scenario_test::TagFile({{"CNS", Bytes(8, 0)}, {"CAM", cam}, {"SAT", mesh}, {"EAT", mesh}});
}

// The files are built once for the suite, while the model bytes in blocks_ and packs_ belong to a
// single test. Objects get raw pointers into those bytes, so they must not be used after the
// fixture is gone.
class RoomObjectsInTheLoop : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the tree must exist before files are added to it, and every file must be
    // there before the base set-up starts the game on it.
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd"})
      tree_->File(companion, scenario_test::Text(link));
    // Entries not filled below stay empty but keep their places, since the slots are found by
    // index.
    std::vector<Bytes> core(20);
    for (uint32_t slot : kCoreEffectBanks) core[slot] = EmptyEffectPack();
    // Slots 7 and 8 are the model and textures used by an object created without data of its own,
    // as the thrown shot is in the test.
    core[7] = worldtest::ModelBin({{255, 0, 0, 0}});
    core[8] = worldtest::TexturePack();
    tree_->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(std::vector<Bytes>(15))));
    tree_->File("st1/r120.dat", scenario_test::Text(RoomFile()));
    // The destination of the room change has no collision or camera block. It only has to load so
    // that the first room's objects can go.
    tree_->File("st1/r105.dat", scenario_test::Text(scenario_test::TagFile({{"CNS", Bytes(8, 0)}})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    // The recorder is detached first, so calls made while the game is torn down are not logged.
    ObjCallObserve(nullptr);
    NullGame::TearDown();
  }
  struct Data {
    uint8_t* model;
    uint32_t length;
    uint8_t* textures;
    uint32_t textureLength;
  };
  // Builds a chain in which each joint hangs from the one before it. Model(2) gives a root with
  // parent 255 at height 0 and a child with parent 0, offset by 50.
  Data Model(uint32_t joints) {
    std::vector<worldtest::Joint> j;
    for (uint32_t i = 0; i < joints; ++i) j.push_back({static_cast<uint8_t>(i ? i - 1 : 255), 0, i ? 50.0f : 0.0f, 0});
    blocks_.push_back(worldtest::ModelBin(j));
    packs_.push_back(worldtest::TexturePack());
    // The pointers outlive later Model calls: growing the outer vectors moves the inner ones, but
    // a moved vector keeps its buffer. That is why d is still usable after Model(40).
    return Data{blocks_.back().data(), uint32_t(blocks_.back().size()), packs_.back().data(), uint32_t(packs_.back().size())};
  }
  std::vector<Bytes> blocks_, packs_;
};

TEST_F(RoomObjectsInTheLoop, EveryFamilyMovesIsDrawnAndGoesWithTheRoom) {
  StartNewGame();
  ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
  for (int i = 0; i < 3; ++i) Frame();
  // The log is shared static state, so it is emptied before recording starts. Otherwise old sound
  // calls could satisfy the click count.
  CallLog::Calls().clear();
  ObjCallObserve(CallLog::Record);
  // Baseline taken after the room has run three frames and before any test object exists.
  const uint32_t before = DrawRegisterCount();
  const Vec4 zero{0, 0, 0, 0};
  auto at = [](float x, float y) { return Vec4{x, y, 0, 1}; };

  Data d = Model(2);
  const Vec4 casingAt = at(-600, 300), down{0, -40, 0, 0};
  ObjCasing* casing = ObjCreateCasing(d.model, d.length, d.textures, d.textureLength, &casingAt, &zero, &down, 10, 50, 120, 1, 2);
  ASSERT_NE(casing, nullptr);
  ObjCasingSetParams(casing, 0, 0, 0, 0, 0, 0, 19, 0, 0);
  casing->variant = OBJ_CASING_PLAYER;
  const Vec4 flyAt = at(-300, 300), up{0, 60, 0, 0};
  ObjFlyingModel* flying = ObjCreateFlyingModel(d.model, d.length, d.textures, d.textureLength, &flyAt, &zero, &up, 10, 50, 200, 0x3, OBJ_FLYING_PROP);
  ObjFlyingModelSetParams(flying, -1, -1, OBJ_FLYING_CLICK, -1, -1, -1, -1, -1, -1);
  const Vec4 shotAt = at(-1000, 800), ahead{100, 0, 0, 0};
  // Null model and texture data select the core pack's model from slots 7 and 8.
  ObjDebris* shot = ObjCreateDebris(nullptr, nullptr, 0, nullptr, 0, &shotAt, &zero, 0, nullptr);
  ASSERT_NE(shot, nullptr) << "the core package's invisible model";
  ObjDebrisSetMotion(shot, &ahead, 0.0f, 100.0f, 300);
  const Vec4 stillAt = at(0, 100);
  ObjStaticModel* still = ObjCreateModel(d.model, d.length, d.textures, d.textureLength, &stillAt, nullptr);
  const Vec4 barAt = at(300, 200);
  ObjDoorBar* bar = ObjCreateDoorBar(d.model, d.length, d.textures, d.textureLength, &barAt, &zero);
  ObjScatter(bar, nullptr, 0);
  const Vec4 boltAt = at(600, 500), fast{0, 0, 300, 0};
  ObjBolt* bolt = ObjCreateBolt(d.model, d.length, d.textures, d.textureLength, &boltAt, nullptr);
  bolt->Update();
  ObjBoltFire(bolt, &fast);
  const Vec4 eventAt = at(900, 0), pickupAt = at(-900, 0);
  ModelObject* actor = ObjCreateEventModel(d.model, d.length, d.textures, d.textureLength, &eventAt, nullptr, 0);
  ModelObject* pickup = ObjCreatePickupModel(40, d.model, d.length, d.textures, d.textureLength, &pickupAt, nullptr);
  // This unit lives in a pool of its own, which is why the room change is checked on two pools.
  auto* set = static_cast<SetObjUnit*>(g_SetObjPool.Create(OBJ_KIND_SET_OBJECT));
  ASSERT_NE(set, nullptr);
  ModelSetData(set, d.model, d.length, d.textures, d.textureLength);
  set->variant = SET_OBJ_TURN;
  // The turn per frame: ten frames of 0.1 give the rotation of 1.0 expected below.
  set->SetParam(1, 0.1f);
  auto* carrier = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  const Data big = Model(40);
  ModelSetData(carrier, big.model, big.length, big.textures, big.textureLength);
  carrier->hp = 100;
  ObjEnemyProp* prop = ObjCreateEnemyProp(d.model, d.length, d.textures, d.textureLength, carrier, carrier, 3, 1, 0, nullptr, nullptr);
  ASSERT_NE(prop, nullptr);
  // No create helper is used here, so the test fills in the model, frame, motion, scale and
  // colours itself.
  auto* debris = static_cast<ObjEffectDebris*>(g_ObjPool.CreateFromEnd(OBJ_KIND_EFFECT_DEBRIS));
  ModelSetData(debris, d.model, d.length, d.textures, d.textureLength);
  debris->frame = EffWorldFrame();
  debris->position = at(0, 400);
  debris->vel = Vec4{0, 5, 0, 0};
  debris->drag = debris->width = debris->height = debris->scaleValue = debris->scaleDamp = 1.0f;
  for (int c = 0; c < 4; ++c) debris->color[c] = 255.0f, debris->colorDecay[c] = 1.0f;
  // Age rises by one a frame and is 10 when checked, far below this value.
  debris->detachAge = 255;

  // The count is tied to the exact checks below, the set object's rotation of 1.0 and the debris
  // age of 10. Change them together.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);
  // The comparison is strict, so at least nine more registrations than the baseline are needed.
  EXPECT_GT(DrawRegisterCount(), before + 8) << "the drawn ones are registered every frame";
  EXPECT_GE(casing->position.y, 0.0f) << "on the room's floor, not through it";
  EXPECT_GT(casing->velocity.y, -50.0f);
  EXPECT_GE(CallLog::Count(OBJ_CALL_SOUND, 2, 15), 1) << "the casing's click";
  EXPECT_GT(flying->position.y, 300.0f);
  EXPECT_GT(shot->position.x, -1000.0f);
  EXPECT_NEAR(set->rotation.y, 1.0f, 1e-4f);
  EXPECT_GT(debris->position.y, 400.0f);
  EXPECT_GT(bolt->position.z, 0.0f);
  EXPECT_EQ(debris->age, 10);
  for (const ModelObject* o : {static_cast<const ModelObject*>(still), static_cast<const ModelObject*>(actor),
                               static_cast<const ModelObject*>(pickup), static_cast<const ModelObject*>(prop),
                               static_cast<const ModelObject*>(bar)})
    EXPECT_TRUE(UnitIsLive(o));

  // Called directly, with no cut-scene running. The checks follow before another frame, so the
  // release has to take effect at once.
  ObjPoolEventBegin();
  EXPECT_FALSE(UnitIsLive(casing));
  EXPECT_FALSE(UnitIsLive(bolt)) << "it rides nothing";
  EXPECT_TRUE(UnitIsLive(shot)) << "thrown projectiles fly on";
  Frame();

  // Both live lists must end up empty, which also covers units the test did not make itself.
  EnterRoom(0x105);
  EXPECT_EQ(g_ObjPool.LiveHead(), nullptr);
  EXPECT_EQ(g_SetObjPool.LiveHead(), nullptr);
}

}  // namespace

}  // namespace object_game_obj_room_loop_test
