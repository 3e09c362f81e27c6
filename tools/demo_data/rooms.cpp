// The rooms of a new game: "st1/r120.dat", the closing room that plays its three scenes and sends the
// player on, and "st1/r100.dat", the first hall, each with limits, floor and walls for both collision
// systems, camera areas, lights, effects, areas, messages and (r100) the door, vault panels and
// toppler with the models and motions its code takes by block number; their scenes as event files
// and the sound companions.
#include <cmath>
#include <cstring>
#include <string>

#include "demo_files.h"
#include "room_blocks.h"
#include "effect/eff_blocks.h"
#include "effect/light/light_table_builder.h"
#include "menu/menu_fixtures.h"
#include "object/etc/etc_blocks.h"
#include "prog/runtime/draw/light.h"
#include "prog/game/states/game.h"
#include "prog/object/etc/etc_types.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/camera/cam_data.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace demo {
namespace {

using scenario_test::Block;

// ---- r120 ------------------------------------------------------------------------------------------

constexpr float kR120Y = 0.0f;

Bytes R120Cameras() {
  const Halves halves{-4000, -4000, 4000, 4000, 0, Vec4{-3500, 0, 3500, 1}, Vec4{3500, 0, -3500, 1}};
  return Cameras(kR120Y, {}, &halves);
}

Bytes R120() {
  return scenario_test::TagFile({{"CNS", RoomLimits()},
                                 {"SAT", Hall(-4000, -4000, 4000, 4000, kR120Y, 3000)},
                                 {"EAT", Hall(-4000, -4000, 4000, 4000, kR120Y, 3000)},
                                 {"CAM", R120Cameras()},
                                 {"LIT", Lights(0, kR120Y, 0)},
                                 {"MDT", Messages({{0, "The night is over."}})},
                                 {"SMD", Scenery(5,
                                                 {{0, Vec4{0, kR120Y, 0, 1}}, {1, Vec4{0, kR120Y, -4000, 1}},
                                                  {2, Vec4{0, kR120Y, 4000, 1}}, {3, Vec4{-4000, kR120Y, 0, 1}},
                                                  {4, Vec4{4000, kR120Y, 0, 1}}},
                                                 Vec4{0, kR120Y, 0, 1})}});
}

// ---- r100 ------------------------------------------------------------------------------------------

// The hall spans the places r100's code puts things at: the player's arrival (-109450, -515, 820),
// the scripted character (-77630, 860, -36500), the set objects from x -120225 to -60821.
constexpr float kX0 = -125000, kZ0 = -42000, kX1 = -55000, kZ1 = 8000, kY = -520, kSplit = -90000;

static_assert(kY == kR100Floor);

// Door 5's hinge: its leaf (1300 wide, along its local -x from the hinge) stands across the way.
const WayPoint kDoor5Hinge = R100Way(kR100DoorAhead, 650.0f);

// The stretch of the way from `from` to `to` ahead, `half` to either side.
std::vector<Vec4> WayStretch(float from, float to, float half) {
  const WayPoint a = R100Way(from, -half), b = R100Way(to, -half), c = R100Way(to, half), d = R100Way(from, half);
  return {Vec4{a.x, 0, a.z, 1}, Vec4{b.x, 0, b.z, 1}, Vec4{c.x, 0, c.z, 1}, Vec4{d.x, 0, d.z, 1}};
}
Vec4 WayAt(float ahead, float across, float height) {
  const WayPoint p = R100Way(ahead, across);
  return Vec4{p.x, height, p.z, 1};
}

// The demo's way in two views that ride along it (rail cameras: the eye keys lie beside the way, the
// target keys on it, 1500 apart), looking at a point 1500 ahead of the player on the way, so that
// what comes at him shows too: up to door 5 from behind him and on his left (+x of the way's frame);
// beyond it, where the open leaf (hinged on the left) would stand between that eye and him, from the
// way's right side, over the item and the save point to where the enemy waits. The rest of the hall
// is watched by the two tracking cameras of its halves.
std::vector<View> WayViews() {
  constexpr float kKeyStep = 1500.0f, kLookAhead = 1500.0f;
  const WayPoint origin = R100Way(0.0f), next = R100Way(kKeyStep);
  const Vec4 step{next.x - origin.x, 0.0f, next.z - origin.z, 0.0f};
  const Vec4 look{step.x * kLookAhead / kKeyStep, 1000.0f, step.z * kLookAhead / kKeyStep, 1.0f};
  const float door = kR100DoorAhead - 100.0f;
  return {{WayStretch(-2000.0f, door, 3000.0f), CAM_TYPE_RAIL_LOOK, WayAt(-5100.0f, 1600.0f, 2600.0f),
           WayAt(-800.0f, 0.0f, 1000.0f), 4, step, look},
          {WayStretch(door, kR100EnemyAhead + 2500.0f, 3000.0f), CAM_TYPE_RAIL_LOOK,
           WayAt(door - kLookAhead, -3400.0f, 2600.0f), WayAt(door, 0.0f, 1000.0f), 6, step, look}};
}

// The way's views, then the hall's halves, of both sets: an enemy's alert changes no camera (the halves
// were of the calm set alone, and while the common enemy was alerted the follow camera took over).
Bytes R100Cameras() {
  const Halves halves{kX0, kZ0, kX1, kZ1, kSplit, Vec4{-116000, 0, 6500, 1}, Vec4{-58000, 0, -39000, 1},
                      CAM_AREA_CALM | CAM_AREA_ALERT};
  return Cameras(kY, WayViews(), &halves);
}

Bytes R100Areas() {
  // r100's areas by number (its code turns them on and off and hangs its events on them), each at
  // a place its script names or near the arrival.
  std::vector<scene_test::AreaDef> areas = {
      ScriptAreaOnce(1, -102000, 1500, kY),  ScriptArea(4, -118000, -2000, kY),  ScriptArea(5, -116000, -6000, kY),
      ScriptArea(6, -100000, -8000, kY),     ScriptArea(7, -95000, -14000, kY),  ScriptArea(8, -92000, -18000, kY),
      ScriptArea(10, -80000, -37000, kY),    ScriptAreaOnce(11, -104000, -500, kY), ScriptAreaOnce(12, -98000, -3000, kY),
      ScriptArea(13, -84000, -30000, kY, 6000), ScriptArea(21, -80540, -12073, kY), ScriptAreaOnce(22, -70000, -20000, kY),
      ScriptAreaOnce(24, -102000, 4000, kY), ScriptAreaOnce(25, -103500, 2500, kY, 800), ScriptAreaOnce(26, -101500, 2500, kY, 800),
      ScriptAreaOnce(27, -112251, -4420, kY), ScriptArea(28, -90000, -25000, kY), ScriptArea(30, -88000, -25000, kY),
      ScriptArea(34, -66000, -10000, kY),    ScriptArea(35, -62000, -10000, kY), ScriptArea(37, -119000, -9000, kY),
      ScriptArea(38, -121000, -3000, kY),    ScriptArea(39, -121000, 1000, kY),
  };
  // The save point, on the way beyond the item.
  const WayPoint at = R100Way(kR100SaveAhead);
  scene_test::AreaDef save;
  save.kind = AREA_KIND_SAVE, save.id = 40, save.x = at.x, save.z = at.z;
  save.base = kY - 500, save.height = 4000, save.radius = 800;
  areas.push_back(save);
  return scene_test::AreaBlock(false, areas);
}

// The item to pick up, lying on the way beyond door 5.

Bytes R100Items() {
  const WayPoint at = R100Way(kR100ItemAhead);
  scene_test::AreaDef item;
  item.kind = AREA_KIND_ITEM, item.id = 1, item.trigger = 0, item.x = at.x, item.z = at.z, item.base = kY - 500;
  item.radius = 800.0f;
  item.data = {{AREA_ITEM_POSITION, scene_test::F32s({at.x, kY, at.z})},
               {AREA_ITEM_ID, scene_test::U16(kR100ItemId)},
               {AREA_ITEM_COUNT, scene_test::U16(1)},
               {AREA_ITEM_DISPLAY, scene_test::U8(2)},
               {AREA_ITEM_ROOM_BIT, scene_test::U16(1)},
               {AREA_ITEM_STATE, scene_test::U8(AREA_ITEM_ALWAYS_VISIBLE)}};
  return scene_test::AreaBlock(true, {item});
}

// The door (instance 2), the two vault panels (0 and 1) and a toppler (3), and the package of the
// model, texture and effect data their types look up. Door 2 is held open by r100's script for the
// whole first half; door 5, a plain leaf a few steps ahead of where the first-entry scene leaves the
// player, facing the way he faces, is the one he opens by hand.
constexpr uint16_t kDoorType = 13, kPanel0Type = 0, kPanel1Type = 7, kTopplerType = 21;

Bytes R100Placements() {
  return etctest::Ets({{kDoorType, 2, Vec4{-96000, kY, -6000, 1}, Vec4{0, 1.5708f, 0, 0}},
                       {kDoorType, 5, Vec4{kDoor5Hinge.x, kY, kDoor5Hinge.z, 1}, Vec4{0, kR100WayYaw, 0, 0}},
                       {kPanel0Type, 0, Vec4{-86000, kY, -30000, 1}, Vec4{}},
                       {kPanel1Type, 1, Vec4{-82000, kY, -30000, 1}, Vec4{}},
                       {kTopplerType, 3, Vec4{-108000, kY, -3000, 1}, Vec4{}}});
}

Bytes R100PlacementPackage() {
  std::vector<etctest::NamedEntry> entries;
  for (uint16_t type : {kDoorType, kPanel0Type, kPanel1Type, kTopplerType}) {
    const std::vector<etctest::NamedEntry> e = etctest::TypeEntries(type);
    entries.insert(entries.end(), e.begin(), e.end());
  }
  entries.push_back({kEtcDoorEffect, efftest::EffBlock(efftest::Block{})});
  return etctest::NamedPack(entries);
}

// Blocks 23 to 48 as r100's code takes them by number: models, texture packs and motions.
std::vector<Block> R100NumberedBlocks() {
  const Bytes pack = worldtest::TexturePack();
  std::vector<Block> b(26);
  auto at = [&](int n) -> Block& { return b[size_t(n - 23)]; };
  for (int n = 23; n <= 48; ++n) at(n) = {"DMY", Bytes(16, 0)};
  at(23) = {"BIN", Chain(16, 40)}, at(24) = {"TPL", pack};  // obm2a00: parts 10 to 15 are moved
  at(25) = {"BIN", Chain(2, 100)}, at(26) = {"TPL", pack};  // obm2d00
  at(30) = {"BIN", Chain(3, 60)}, at(31) = {"TPL", pack};   // the two actors and their second models
  at(32) = {"BIN", Chain(3, 60)};
  at(33) = {"BIN", Chain(3, 60)}, at(34) = {"TPL", pack};
  at(35) = {"BIN", Chain(3, 60)}, at(36) = {"TPL", pack};
  at(37) = {"MOT", Sway(60, 0.2f)}, at(38) = {"MOT", Sway(60, -0.2f)};  // standing
  for (int n : {40, 41, 42}) at(n) = {"MOT", Sway(90, 0.4f)};         // placements 6 to 8
  at(43) = {"BIN", Chain(2, 80)}, at(44) = {"TPL", pack};               // obm4100 and obm4101
  at(45) = {"BIN", Chain(2, 80)};
  at(47) = {"MOT", Sway(40, 0.6f)}, at(48) = {"MOT", Sway(40, -0.6f)};  // the prompt
  return b;
}

// The hall's floor in 7 x 5 pieces of 10000 (records 0 to 34, row by row from the -x, -z corner),
// its walls (36 to 39: -z, +z, -x, +x, each about its middle), three pillars (40 to 42), and the crates
// that r100's code shows and hides (35, 55, 56, 68) near the arrival.
Bytes R100Scenery() {
  std::vector<std::pair<uint8_t, Vec4>> placed;
  for (int k = 0; k < 35; ++k)
    placed.push_back({static_cast<uint8_t>(k), Vec4{kX0 + 5000 + 10000 * (k % 7), kY, kZ0 + 5000 + 10000 * (k / 7), 1}});
  const float midX = (kX0 + kX1) / 2, midZ = (kZ0 + kZ1) / 2;
  placed.push_back({36, Vec4{midX, kY, kZ0, 1}});
  placed.push_back({37, Vec4{midX, kY, kZ1, 1}});
  placed.push_back({38, Vec4{kX0, kY, midZ, 1}});
  placed.push_back({39, Vec4{kX1, kY, midZ, 1}});
  placed.push_back({40, Vec4{-100000, kY, -12000, 1}});
  placed.push_back({41, Vec4{-80000, kY, -12000, 1}});
  placed.push_back({42, Vec4{-70000, kY, -30000, 1}});
  placed.push_back({35, Vec4{-104000, kY, 3000, 1}});
  placed.push_back({55, Vec4{-112000, kY, 4000, 1}});
  placed.push_back({56, Vec4{-113000, kY, 2000, 1}});
  placed.push_back({68, Vec4{-106000, kY, 5000, 1}});
  return Scenery(69, placed, Vec4{kX0 + 1000, kY, kZ0 + 1000, 1});
}

Bytes R100() {
  std::vector<Block> blocks = {{"CNS", RoomLimits()},
                               {"SAT", Hall(kX0, kZ0, kX1, kZ1, kY, 4000)},
                               {"EAT", Hall(kX0, kZ0, kX1, kZ1, kY, 4000)},
                               {"CAM", R100Cameras()},
                               {"LIT", Lights(-95000, kY, -15000)},
                               {"EFF", efftest::EffBlock(efftest::Block{})},
                               {"AEV", R100Areas()},
                               {"ITA", R100Items()},
                               {"MDT", Messages({{11, "The door slams shut."},
                                                 {12, "Someone has been here."},
                                                 {13, "He does not move."},
                                                 {14, "The hall lies still."},
                                                 {15, "Not yet."},
                                                 {40, "Something moved up there."},
                                                 {47, "Listen."},
                                                 {51, "Hello."},
                                                 {52, "Good evening."}})},
                               {"ETM", R100PlacementPackage()},
                               {"ETS", R100Placements()},
                               {"SMD", R100Scenery()}};
  while (blocks.size() < 23) blocks.push_back({"DMY", Bytes(16, 0)});
  const std::vector<Block> numbered = R100NumberedBlocks();
  blocks.insert(blocks.end(), numbered.begin(), numbered.end());
  return scenario_test::TagFile(blocks);
}

// The closing scenes of r120, long enough for the fades its scene functions start at their cuts and
// frames (r120s00: in at cut 0 frame 120 over 60, out at cut 8 frame 50 over 60; r120s01: in from cut
// 0 frame 0 over 150), the rest of their cuts short; r100's scenes two seconds each.
const std::vector<std::pair<std::string, std::vector<uint32_t>>>& SceneCuts() {
  static const std::vector<std::pair<std::string, std::vector<uint32_t>>> scenes = {
      {"r120s99", {45, 45}},
      {"r120s00", {200, 20, 20, 20, 20, 20, 20, 20, 110}},
      {"r120s01", {160, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
      {"r100s03", {60}}, {"r100s20", {60}}, {"r100s30", {60}}, {"r100s40", {60}},
      {"r100s41", {60}}, {"r100s43", {60}}, {"r100s44", {60}}};
  return scenes;
}

}  // namespace

WayPoint R100Way(float ahead, float across) {
  const float s = std::sin(kR100WayYaw), c = std::cos(kR100WayYaw);
  return {kR100WayX + across * c + ahead * s, kR100WayZ - across * s + ahead * c};
}

std::vector<std::string> SceneNames() {
  std::vector<std::string> names;
  for (const auto& scene : SceneCuts()) names.push_back(scene.first);
  return names;
}

void AddRooms(Files& files) {
  const Bytes link = scenario_test::EmptyLinkFile();
  files.push_back({"st1/r120.dat", R120()});
  files.push_back({"st1/r120.snd", link});
  files.push_back({"st1/r100.dat", R100()});
  files.push_back({"st1/r100.snd", link});
  for (const auto& [scene, cuts] : SceneCuts()) {
    const std::string name = std::string("event/evd/") + scene + ".evd";
    files.push_back({name, Scene(name, cuts)});
  }
}

}  // namespace demo
