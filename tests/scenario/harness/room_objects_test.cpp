// The scenario engine's room objects in the real game loop: after a new game's first room, room 0x107
// carries set objects ("SMD" with "SMX") that turn, sway and stand as their entries say, an item lying
// in it ("ITA" with its "ITM" model) whose pickup model shows and goes when the player takes it by its
// prompt, items waiting on placed objects ("ETM"/"ETS") that lie on the placement's unit, a cut-scene
// whose model actor the event player makes, and a traversal point ("AEV") whose prop hangs on the
// player's joint 16 while the traversal runs. Every object is made by the room objects' own creators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/model/obj_event_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/motion/motion_data.h"
#include "scenario/harness/room_game.h"
#include "scenario/harness/stand_in_player.h"
#include "scenario/scenario_fixtures.h"
#include "scenario/scene_builders.h"
#include "world/world_fixtures.h"

namespace scenario_harness_room_objects_test {

namespace {

using scenario_test::Bytes;
using scene_test::AreaDef;
using scene_test::F32s;
using scene_test::U16;
using scene_test::U8;

constexpr uint16_t kRoom = 0x107;  // a stage-1 room whose set-up does nothing, so only these objects stand in it
constexpr uint16_t kItem = 20;
constexpr int kLying = AREA_ITEM_ID_BIAS + 4, kOnPlacement = AREA_ITEM_ID_BIAS + 5, kOnNothing = AREA_ITEM_ID_BIAS + 6;
constexpr int kTraversal = 9;
constexpr int kPlacement = 0, kNoPlacement = 1;  // instance numbers; only the first is placed
const Vec4 kItemAt{2000.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kPlacedAt{-2000.0f, 200.0f, 3000.0f, 1.0f};
const Vec4 kTraversalAt{-6000.0f, 0.0f, -6000.0f, 1.0f};
const char kScene[] = "event/evd/r107s01.evd";

// Turning: 0.01, 0.02, -0.03 a frame. Swaying: x by phase 0.3, amplitude 0.4, frequency 0.05 about
// the placed rotation.
constexpr float kTurn[3] = {0.01f, 0.02f, -0.03f};
constexpr float kSwayPhase = 0.3f, kSwayAmplitude = 0.4f, kSwayFrequency = 0.05f;
constexpr float kPlacedYaw = 0.5f, kPlacedPitch = 0.2f;

Bytes Model(uint32_t joints) {
  std::vector<worldtest::Joint> j;
  for (uint32_t i = 0; i < joints; ++i) j.push_back({static_cast<uint8_t>(i ? i - 1 : 255), 0, i ? 50.0f : 0.0f, 0});
  return worldtest::ModelBin(j);
}

Bytes SetObjects() {
  scene_test::SetRecord turning, swaying, still;
  turning.index = 1, swaying.index = 2, still.index = 3;
  turning.x = 1000.0f, swaying.x = -1000.0f;
  swaying.rx = kPlacedPitch, swaying.ry = kPlacedYaw, still.ry = kPlacedYaw;
  return scene_test::SmdBlock({turning, swaying, still}, {Model(2)}, {worldtest::TexturePack()});
}

Bytes SetExtras() {
  scene_test::SetExtraDef turn, sway;
  turn.index = 1, turn.mode = SET_OBJ_TURN, turn.params = {kTurn[0], kTurn[1], kTurn[2]};
  // Words 0 to 2 the z wave (still), 3 the counter, 4 to 6 the x wave, 7 to 9 the y wave (still).
  sway.index = 2, sway.mode = SET_OBJ_SWAY, sway.params = {0, 0, 0, 0, kSwayPhase, kSwayAmplitude, kSwayFrequency};
  return scene_test::SmxBlock({turn, sway});
}

AreaDef Item(uint8_t id, const Vec4& at, uint8_t waitKind = AREA_WAIT_NONE, uint8_t waitNumber = 0) {
  AreaDef a;
  a.kind = AREA_KIND_ITEM, a.id = id, a.trigger = 0, a.x = at.x, a.z = at.z;
  a.data = {{AREA_ITEM_ID, U16(kItem)},         {AREA_ITEM_COUNT, U16(1)},
            {AREA_ITEM_DISPLAY, U8(2)},         {AREA_ITEM_ROOM_BIT, U16(id)},
            {AREA_ITEM_POSITION, F32s({at.x, at.y, at.z, 1.0f})},
            {AREA_ITEM_STATE, U8(AREA_ITEM_ALWAYS_VISIBLE)},
            {AREA_WAIT_KIND, U8(waitKind)},     {AREA_WAIT_NUMBER, U8(waitNumber)}};
  return a;
}

Bytes RoomFile() {
  AreaDef traversal;
  traversal.kind = AREA_KIND_TRAVERSAL, traversal.id = kTraversal;
  traversal.trigger = AREA_TRIGGER_ONCE;  // the room start makes it a prompt
  traversal.x = kTraversalAt.x, traversal.z = kTraversalAt.z;
  traversal.data = {{AREA_TRAVERSAL_ROW, U8(1)},
                    {AREA_TRAVERSAL_START, F32s({kTraversalAt.x, 0.0f, kTraversalAt.z, 1.0f})},
                    {AREA_TRAVERSAL_END, F32s({kTraversalAt.x, 0.0f, kTraversalAt.z - 500.0f, 1.0f})}};
  const Bytes ita = scene_test::AreaBlock(
      true, {Item(4, kItemAt), Item(5, Vec4{0, 0, 0, 1}, AREA_WAIT_OBJECT, kPlacement),
             Item(6, Vec4{0, 0, 0, 1}, AREA_WAIT_OBJECT, kNoPlacement)});
  const Bytes itm = scene_test::ItmBlock({{kItem, Model(1), worldtest::TexturePack()}});
  const Bytes etm = etctest::NamedPack(etctest::TypeEntries(20));  // object 0x57, its own texture
  const Bytes ets = etctest::Ets({{20, kPlacement, kPlacedAt, {0, 0, 0, 0}}});
  return scenario_test::TagFile({{"CNS", Bytes(8, 0)},
                                 {"SMD", SetObjects()},
                                 {"SMX", SetExtras()},
                                 {"AEV", scene_test::AreaBlock(false, {traversal})},
                                 {"ITA", ita},
                                 {"ITM", itm},
                                 {"ETM", etm},
                                 {"ETS", ets}});
}

// A scene of 40 frames whose model actor "pl0200" (event-model variant 3) brings its companion's files.
Bytes Scene() {
  Bytes actor(108, 0);
  std::memcpy(actor.data(), "pl0200", 6);
  std::memcpy(actor.data() + 0x0C, "pl0200.bin", 10);
  std::memcpy(actor.data() + 0x3C, "pl0200.tpl", 10);
  const std::vector<scene_test::EvtCmd> commands = {scene_test::Cut(0, 40), scene_test::EvtCmd{3, 0, 0, actor},
                                                     scene_test::EvtCmd{0, 0, 30}};
  return scene_test::EventFile(kScene, commands,
                               {{"pl0200.bin", Model(3)},
                                {"pl0200.tpl", worldtest::TexturePack()},
                                {"em/pl02/pl020f.bin", Model(1)},
                                {"em/pl02/pl020a.tpl", worldtest::TexturePack()}});
}

// The live room objects of a kind, in live-list order.
std::vector<ModelObject*> ObjectsOfKind(uint8_t kind) {
  std::vector<ModelObject*> out;
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next)
    if (static_cast<ModelObject*>(u)->id == kind) out.push_back(static_cast<ModelObject*>(u));
  return out;
}

class RoomObjectsOfTheScenario : public RoomGame {
 protected:
  static void SetUpTestSuite() {
    BootOn({{"st1/r120.dat", scenario_test::TagFile({{"CNS", Bytes(8, 0)}})},
            {"st1/r107.dat", RoomFile()},
            {kScene, Scene()}});
  }
  void TearDown() override {
    AreaSetTraverseModel(nullptr, 0, nullptr, 0);
    AreaResetTraverseSets();
    g_SystemWork->game.playerKind = 0;
    NullGame::TearDown();
  }
  // The room, entered from the new game's first one with both waiting items' persistent words marked
  // (they no longer wait for their objects).
  void EnterTheRoom() {
    StartNewGame();
    uint16_t* word = RoomGetEtcWord(kPlacement, kRoom);
    ASSERT_NE(word, nullptr);
    *word |= 1u;
    *RoomGetEtcWord(kNoPlacement, kRoom) |= 1u;
    EnterRoom(kRoom);
    ASSERT_EQ(g_SystemWork->game.currentRoom, kRoom);
  }
  static void Script(uint32_t) {
    EvtLoad(kScene, 0, nullptr, nullptr, 0, 0);
    EvtPlay(kScene, 0, 0);
    EvtTaskEnd();
  }
};

TEST_F(RoomObjectsOfTheScenario, SetObjectsTurnSwayAndStandAsTheirEntriesSay) {
  ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
  auto* turning = static_cast<SetObjUnit*>(SetObjGet(1));
  auto* swaying = static_cast<SetObjUnit*>(SetObjGet(2));
  auto* still = static_cast<SetObjUnit*>(SetObjGet(3));
  for (ModelObject* o : {static_cast<ModelObject*>(turning), static_cast<ModelObject*>(swaying),
                         static_cast<ModelObject*>(still)}) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->id, OBJ_KIND_SET_OBJECT);
    EXPECT_TRUE(g_SetObjPool.Holds(o));
    EXPECT_TRUE(o->flags & OBJ_FLAG_DRAWN);
  }
  EXPECT_EQ(turning->variant, SET_OBJ_TURN);
  EXPECT_EQ(swaying->variant, SET_OBJ_SWAY);
  EXPECT_EQ(still->variant, SET_OBJ_STILL);
  EXPECT_TRUE(turning->flags & UNIT_ACTIVE);
  EXPECT_TRUE(swaying->flags & UNIT_ACTIVE);
  EXPECT_FALSE(still->flags & UNIT_ACTIVE) << "a still set object is never moved";

  for (int i = 0; i < 20; ++i) Frame();
  // Both moving objects have stepped once a room frame since the room was set up.
  const float t = swaying->Param(3);
  ASSERT_GE(t, 20.0f);
  EXPECT_NEAR(turning->rotation.x, kTurn[0] * t, 1e-3f);
  EXPECT_NEAR(turning->rotation.y, kTurn[1] * t, 1e-3f);
  EXPECT_NEAR(turning->rotation.z, kTurn[2] * t, 1e-3f);
  // The sway's base is the placed rotation, taken at its first step.
  EXPECT_FLOAT_EQ(swaying->Param(10), kPlacedPitch);
  EXPECT_NEAR(swaying->rotation.x, std::sin(t * kSwayFrequency + kSwayPhase) * kSwayAmplitude + kPlacedPitch, 1e-4f);
  EXPECT_NEAR(swaying->rotation.y, kPlacedYaw, 1e-6f);
  EXPECT_FLOAT_EQ(still->rotation.y, kPlacedYaw);
  EXPECT_FLOAT_EQ(still->rotation.x, 0.0f);
}

TEST_F(RoomObjectsOfTheScenario, ALyingItemShowsItsPickupModelUntilItIsTaken) {
  ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
  ModelObject* pickup = AreaGetItemUnit(kLying);
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(pickup->id, OBJ_KIND_PICKUP_MODEL);
  EXPECT_TRUE(g_ObjPool.Holds(pickup));
  EXPECT_TRUE(pickup->flags & OBJ_FLAG_DRAWN);
  EXPECT_TRUE(pickup->flags & UNIT_PAUSE_RUNNER);
  EXPECT_FLOAT_EQ(pickup->position.x, kItemAt.x);
  EXPECT_EQ(pickup->volume.flags, OBJ_VOLUME_PICKUP);

  scene_test::StandIn(kItemAt);
  for (int i = 0; i < 4; ++i) Frame();
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return AreaIsItemTaken(kLying) == 1; }, 200));
  ASSERT_TRUE(RunUntil([] { return TaskGetState(EVT_LEVEL_FIRST) == TASK_STATE_FREE; }, 200));
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_FALSE(UnitIsLive(pickup)) << "the taken item's model goes";
  EXPECT_EQ(AreaGetItemUnit(kLying), nullptr);
}

TEST_F(RoomObjectsOfTheScenario, AnItemWaitingOnAPlacedObjectLiesOnItsUnit) {
  ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
  ModelObject* placed = nullptr;
  ASSERT_EQ(EtcGetAnyUnit(kPlacement, &placed), 1);
  ModelObject* pickup = AreaGetItemUnit(kOnPlacement);
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(pickup->id, OBJ_KIND_PICKUP_MODEL);
  EXPECT_FLOAT_EQ(pickup->position.x, placed->position.x);
  EXPECT_FLOAT_EQ(pickup->position.y, placed->position.y + 50.0f);
  EXPECT_FLOAT_EQ(pickup->position.z, placed->position.z);
  // Its word is marked too, but nothing is placed as instance 1: that item stays hidden.
  ModelObject* none = nullptr;
  EXPECT_EQ(EtcGetAnyUnit(kNoPlacement, &none), 0);
  EXPECT_EQ(AreaGetItemUnit(kOnNothing), nullptr);
}

TEST_F(RoomObjectsOfTheScenario, TheEventPlayerMakesTheSceneModelAndItsEndReleasesIt) {
  ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
  scene_test::StandIn();
  EvtTaskStart(10, Script, 0, 0, 5, 0);
  ASSERT_TRUE(RunUntil([] { return !ObjectsOfKind(OBJ_KIND_EVENT_MODEL).empty(); }, 60));
  const std::vector<ModelObject*> actors = ObjectsOfKind(OBJ_KIND_EVENT_MODEL);
  ASSERT_EQ(actors.size(), 1u);
  auto* actor = static_cast<ObjEventModel*>(actors[0]);
  EXPECT_EQ(actor->eventVariant, 3) << "the prefix table's kind of \"pl02\"";
  EXPECT_EQ(actor, g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)) << "from the end of the pool";
  EXPECT_FLOAT_EQ(actor->position.x, 0.0f);
  EXPECT_FLOAT_EQ(actor->position.z, 0.0f);
  ModelObject* companion = actor->companion.Get();
  ASSERT_NE(companion, nullptr) << "made from the event's own files";
  EXPECT_EQ(companion->id, OBJ_KIND_STATIC_MODEL);

  ASSERT_TRUE(RunUntil([] { return TaskGetState(10) == TASK_STATE_FREE; }, 200));
  EXPECT_FALSE(UnitIsLive(actor));
  EXPECT_FALSE(UnitIsLive(companion));
}

TEST_F(RoomObjectsOfTheScenario, TheTraversalPropHangsOnThePlayersHandWhileItRuns) {
  ASSERT_NO_FATAL_FAILURE(EnterTheRoom());
  static Bytes skeleton = Model(20), skin = worldtest::TexturePack();
  static Bytes prop = Model(2), propSkin = worldtest::TexturePack();
  // The player's motion of the one phase: 20 frames.
  const worldtest::Track turn{MOT_TARGET_ROTATION, 0, {{{0, 0.0f}, {20, 1.0f}}, {}, {}}};
  static const Bytes climb = worldtest::Motion(20, {turn});
  static MotionData motion;
  ASSERT_EQ(MotionDataBind(&motion, climb.data(), static_cast<uint32_t>(climb.size()), "climb"), 1);
  const MotionData* row[AREA_TRAVERSE_MOTIONS] = {&motion};
  AreaSetTraverseSet(1, row);
  AreaSetTraverseModel(prop.data(), static_cast<uint32_t>(prop.size()), propSkin.data(),
                       static_cast<uint32_t>(propSkin.size()));
  g_SystemWork->game.playerKind = 2;
  ModelObject* player = scene_test::StandIn(kTraversalAt, skeleton.data(), static_cast<uint32_t>(skeleton.size()),
                                            skin.data(), static_cast<uint32_t>(skin.size()));
  ASSERT_NE(player, nullptr);

  // The point offers its prompt; Action takes it.
  for (int i = 0; i < 4; ++i) Frame();
  Press(kScanReturn);
  ASSERT_TRUE(RunUntil([] { return !ObjectsOfKind(11).empty(); }, 30));
  ModelObject* held = ObjectsOfKind(11)[0];
  EXPECT_EQ(held, g_ObjPool.UnitAt(g_ObjPool.Capacity() - 1)) << "from the end of the pool";
  EXPECT_TRUE(held->flags & OBJ_FLAG_DRAWN) << "its model data bound";
  EXPECT_TRUE(held->flags & UNIT_PAUSE_RUNNER);
  EXPECT_TRUE(held->flags & UNIT_FIXED_BOUND);
  ASSERT_NE(held->parts, nullptr);
  EXPECT_EQ(held->parts->parent, ModelGetPart(player, 16)) << "on the player's joint 16";

  ASSERT_TRUE(RunUntil([&] { return !UnitIsLive(held); }, 60)) << "released when the traversal ends";
  EXPECT_TRUE(ObjectsOfKind(11).empty());
}

}  // namespace

}  // namespace scenario_harness_room_objects_test
