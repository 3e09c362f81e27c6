/*
 * Builds the blocks of a room in memory from plain numbers and texts. Most functions fill small
 * records and hand them to the fixture builders, which lay out the bytes; the limits block is laid
 * out here by hand. Script areas come back as definitions instead, for the caller to gather into
 * one block. The functions keep no state of their own, so a room can call them in any order.
 */
#include "room_blocks.h"

#include <algorithm>

#include "effect/light/light_table_builder.h"
#include "menu/menu_fixtures.h"
#include "prog/runtime/draw/light.h"
#include "prog/scenario/area/area.h"
#include "prog/game/states/game.h"
#include "scenario/data_packs.h"
#include "world/camera/cam_blocks.h"
#include "world/world_fixtures.h"

namespace demo {

// Layout: the count, a bitmap of which limits are given, then one 32-bit value per limit. Every
// index must be below ROOM_LIMITS, as the offsets are not checked.
Bytes Limits(const std::vector<std::pair<uint32_t, uint32_t>>& values) {
  const uint32_t n = ROOM_LIMITS, words = n / 32 + 1;
  Bytes b(4 + 4 * words + 4 * n, 0);
  scenario_test::PutLE32(b, 0, n);
  for (const auto& [index, value] : values) {
    const size_t presence = 4 + 4 * (index / 32);
    // Reads the word back first so that bits set earlier survive. Index 35, for example, sets bit
    // 3 of the second word, at byte 8.
    scenario_test::PutLE32(b, presence, DwrLoadLE32(b.data() + presence) | 1u << (index % 32));
    scenario_test::PutLE32(b, 4 + 4 * words + 4 * index, value);
  }
  return b;
}

Bytes RoomLimits() {
  return Limits({{ROOM_LIMIT_CHARACTERS, 24}, {ROOM_LIMIT_ROOM_OBJECTS, 32}, {ROOM_LIMIT_LIGHTS, 16},
                 {ROOM_LIMIT_WORK_SIZE, 0x1000}});
}

Bytes Hall(float x0, float z0, float x1, float z1, float y, float height) {
  worldtest::MeshShape s;
  const float top = y + height;
  s.vertices = {{x0, y, z0, 1},   {x0, y, z1, 1},   {x1, y, z1, 1},   {x1, y, z0, 1},
                {x0, top, z0, 1}, {x0, top, z1, 1}, {x1, top, z1, 1}, {x1, top, z0, 1}};
  // The winding gives each face its direction: (b - a) x (c - a) points up for the floor and into
  // the hall for the walls. This holds only while x0 < x1 and z0 < z1.
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}},   // floor
                 {{0, 4, 5}}, {{0, 5, 1}},   // x = x0, facing +x
                 {{2, 6, 7}}, {{2, 7, 3}},   // x = x1, facing -x
                 {{3, 7, 4}}, {{3, 4, 0}},   // z = z0, facing +z
                 {{1, 5, 6}}, {{1, 6, 2}}};  // z = z1, facing -z
  s.leaves = {{x0, z0, x1 - x0, z1 - z0, {{0, 1}, {}, {2, 3, 4, 5, 6, 7, 8, 9}}}};
  return worldtest::HitMesh(s);
}

Bytes Cameras(float y, const std::vector<View>& views, const Halves* halves) {
  using namespace camtest;
  std::vector<Setting> settings;
  std::vector<Entry> areas;
  for (const View& v : views) {
    // An area refers to its camera by this zero-based position, while the ids of both are one
    // higher and must fit in a byte.
    const int setting = static_cast<int>(settings.size());
    Setting camera = Keyed(static_cast<uint8_t>(setting + 1), v.type, v.keys, P(v.eye.x, y + v.eye.y, v.eye.z),
                           P(v.target.x, y + v.target.y, v.target.z), v.step);
    // The look's w only tells that an offset was given; the camera itself gets w 0.
    if (v.look.w != 0.0f) camera.flags = CAM_SET_LOOK_GIVEN, camera.look = Vec4{v.look.x, v.look.y, v.look.z, 0.0f};
    settings.push_back(camera);
    areas.push_back(AreaOf(0, static_cast<uint8_t>(setting + 1), v.area, setting,
                           CAM_AREA_PRIORITY | CAM_AREA_CALM | CAM_AREA_ALERT));
  }
  if (halves) {
    const Halves& h = *halves;
    const float lookY = y + 800.0f, midZ = (h.z0 + h.z1) / 2;
    // The halves' cameras follow those of the views: after two views they take positions 2 and 3
    // and ids 3 and 4.
    const int west = static_cast<int>(settings.size());
    settings.push_back(Keyed(static_cast<uint8_t>(west + 1), CAM_TYPE_TRACK, 1, P(h.westEye.x, y + 3000, h.westEye.z), P(h.split, lookY, midZ), P(0, 0, 0)));
    settings.push_back(Keyed(static_cast<uint8_t>(west + 2), CAM_TYPE_TRACK, 1, P(h.eastEye.x, y + 3000, h.eastEye.z), P(h.split, lookY, midZ), P(0, 0, 0)));
    areas.push_back(AreaOf(0, static_cast<uint8_t>(west + 1), Square(h.x0, h.z0, h.split, h.z1), west, h.flags));
    areas.push_back(AreaOf(0, static_cast<uint8_t>(west + 2), Square(h.split, h.z0, h.x1, h.z1), west + 1, h.flags));
  }
  return camtest::Block(areas, settings);
}

Bytes Lights(float x, float y, float z) {
  lighttest::Env env;
  lighttest::Rec ambient;
  ambient.type = ROOM_LIGHT_AMBIENT;
  ambient.colour[0] = 70, ambient.colour[1] = 66, ambient.colour[2] = 80;
  lighttest::Rec above = ambient;
  above.type = ROOM_LIGHT_DIRECTIONAL;
  above.colour[0] = 90, above.colour[1] = 90, above.colour[2] = 110;
  above.position = Vec4{0.3f, -1.0f, 0.2f, 0};
  lighttest::Rec warm;
  warm.range = 60000.0f;
  warm.position = Vec4{x, y + 3000.0f, z, 1};
  // Copied from the warm lamp to share its range and type; only colour and position differ.
  lighttest::Rec cold = warm;
  cold.colour[0] = 60, cold.colour[1] = 90, cold.colour[2] = 160;
  cold.position = Vec4{x + 20000.0f, y + 3000.0f, z - 10000.0f, 1};
  env.lights = {ambient, above, warm, cold};
  return lighttest::Table({env});
}

Bytes Messages(const std::vector<std::pair<size_t, std::string>>& texts) {
  size_t n = 0;
  for (const auto& t : texts) n = std::max(n, t.first + 1);
  // The bank is indexed by message number, so gaps need empty messages: a highest number of 52
  // makes 53 entries.
  std::vector<std::vector<uint16_t>> messages(n, menutest::Message({}));
  for (const auto& [number, text] : texts) messages[number] = menutest::Message(menutest::Statement(text));
  return menutest::LanguageBank(messages);
}

scene_test::AreaDef ScriptArea(uint8_t id, float x, float z, float y, float radius) {
  scene_test::AreaDef a;
  a.kind = AREA_KIND_SCRIPT, a.id = id, a.x = x, a.z = z, a.base = y - 500.0f, a.height = 4000.0f, a.radius = radius;
  return a;
}

scene_test::AreaDef ScriptAreaOnce(uint8_t id, float x, float z, float y, float radius) {
  scene_test::AreaDef a = ScriptArea(id, x, z, y, radius);
  // Replaces the whole trigger value, so touch has to be named again beside once.
  a.trigger = AREA_TRIGGER_TOUCH | AREA_TRIGGER_ONCE;
  return a;
}

Bytes Scene(const std::string& name, const std::vector<uint32_t>& cuts) {
  std::vector<scene_test::EvtCmd> commands;
  for (size_t c = 0; c < cuts.size(); ++c) commands.push_back(scene_test::Cut(static_cast<int16_t>(c), cuts[c]));
  return scene_test::EventFile(name, commands);
}

Bytes Scenery(uint32_t n, const std::vector<std::pair<uint8_t, Vec4>>& placed, Vec4 rest) {
  std::vector<scene_test::SetRecord> records(n);
  // Every record starts at the rest place, and the loop below moves the placed ones, whose numbers
  // must be below n. Of r100's 69 records, 46 are placed and 23 stay at rest.
  for (uint32_t k = 0; k < n; ++k) {
    records[k].index = static_cast<uint8_t>(k);
    records[k].x = rest.x, records[k].y = rest.y, records[k].z = rest.z;
  }
  for (const auto& [k, at] : placed) records[k].x = at.x, records[k].y = at.y, records[k].z = at.z;
  return scene_test::SmdBlock(records, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()});
}

Bytes Chain(int joints, float step) {
  // Parent 255 marks the root; each later joint hangs from the one before it.
  std::vector<worldtest::Joint> j{{255, 0, 0, 0}};
  for (int i = 1; i < joints; ++i) j.push_back({static_cast<uint8_t>(i - 1), 0, step, 0});
  return worldtest::ModelBin(j);
}

Bytes Sway(uint16_t frames, float amount) {
  worldtest::Track t;
  t.target = 1, t.joint = 1;
  // Returns to zero at the end, so a repeat joins without a jump: 60 frames and 0.2 give 0, 0.2
  // and 0 at frames 0, 30 and 60.
  t.channels[1] = {{0, 0.0f}, {static_cast<uint16_t>(frames / 2), amount}, {frames, 0.0f}};
  return worldtest::Motion(frames, {t});
}

}  // namespace demo
