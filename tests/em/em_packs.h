// The enemy types' data packages built by code (on enemy_test::PackBuilder): the model data and
// textures at the type's slots, every motion slot a short stand motion, every key table slot a table
// with the events a test asks for, and each type's slots as its module reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "enemy/enemy_packs.h"
#include "prog/em/em4x_variants.h"
#include "world/world_fixtures.h"

namespace em_test {

using enemy_test::Bytes;
using enemy_test::PackBuilder;

// Key-table events by frame.
using Events = std::vector<std::pair<int, uint8_t>>;

// A type's package: model data and textures at their slots, the effect data (when the type has a slot
// for it), a motion of `frames` frames in every motion slot and a key table in every key slot (events
// by slot where given).
struct TypePackLayout {
  uint32_t model, texture;
  int effects = -1;
  std::vector<uint32_t> motions, keys;
  std::vector<uint32_t> extraModels, extraTextures;
};
inline PackBuilder TypePack(const TypePackLayout& layout, uint16_t frames = 10,
                            const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p(100);
  p.Slot(layout.model, enemy_test::BodyModel(50)).Slot(layout.texture, worldtest::TexturePack());
  if (layout.effects >= 0) p.Slot(static_cast<uint32_t>(layout.effects), Bytes(16, 1));
  for (uint32_t m : layout.extraModels) p.Slot(m, enemy_test::PieceModel());
  for (uint32_t t : layout.extraTextures) p.Slot(t, worldtest::TexturePack());
  for (uint32_t m : layout.motions) {
    const auto len = lengths.find(m);
    p.Slot(m, enemy_test::StandMotion(len == lengths.end() ? frames : len->second));
  }
  for (uint32_t k : layout.keys) {
    const auto e = events.find(k);
    const auto len = lengths.find(k);
    p.Slot(k, enemy_test::KeyTable(len == lengths.end() ? frames : len->second, e == events.end() ? Events{} : e->second));
  }
  return p;
}

inline std::vector<uint32_t> Range(uint32_t first, uint32_t last, std::vector<uint32_t> more = {}) {
  for (uint32_t n = first; n <= last; ++n) more.push_back(n);
  return more;
}
// Each type's slots as its module reads them.
inline TypePackLayout Em21Layout() {
  return {3, 4, -1, Range(6, 11, Range(23, 26, Range(29, 32, Range(35, 37)))), Range(12, 22, {27, 28, 33, 34, 38}), {},
          {5}};
}
inline TypePackLayout Em22Layout() {
  return {3, 4, 5, Range(6, 6, Range(8, 8, Range(10, 25, Range(52, 55, Range(58, 59, Range(61, 63, Range(67, 68,
          Range(72, 75, Range(78, 79, Range(82, 88)))))))))),
          Range(32, 36, Range(43, 51, {38, 60, 64, 65, 66, 69, 81, 89})), {56, 70}, {57, 71}};
}
inline TypePackLayout Em23Layout() {
  return {4, 7, 3, Range(8, 14, {19, 20, 21}), Range(27, 39, {41}), {5, 6}, {}};
}
inline TypePackLayout Em24Layout() {
  return {4, 5, 3, {6, 7, 8, 9, 13, 14, 16, 17, 18, 20, 22}, {23}, {24}, {25, 26, 27}};
}
inline TypePackLayout Em25Layout() {
  return {3, 4, 6, {7, 8, 9, 11, 13, 14, 15, 18, 20, 24, 25, 27, 29, 31, 32, 33, 35, 37, 38, 40, 42, 46, 47, 50, 51, 52},
          {12, 19, 21, 26, 28, 30, 34, 36, 41, 45}, {48}, {49}};
}

// Type 0x30: the further meshes, the props' blocks and motions and the props' link data (slot 31).
inline TypePackLayout Em30Layout() {
  return {3, 4, 13, Range(22, 30, {14, 15, 19}), {}, {5, 7, 8, 9, 10, 11, 12, 17, 20}, {6, 18, 21}};
}
inline PackBuilder Em30Pack(uint16_t frames = 10, const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack(Em30Layout(), frames, {}, lengths);
  p.Slot(31, Bytes(16, 0));
  return p;
}

// Type 0x34: the three looks' bodies (the jointed ones at 8 and 11), their further meshes, motions and
// the strike's key table (events by frame).
inline PackBuilder Em34Pack(const Events& strikeEvents = {}, uint16_t strikeFrames = 10) {
  PackBuilder p = TypePack({3, 7, 15, {16, 17, 18, 19, 22, 23}, {}, {4, 5, 6, 9, 12}, {10, 13, 14}});
  p.Slot(8, enemy_test::BodyModel(50)).Slot(11, enemy_test::BodyModel(50));
  p.Slot(20, enemy_test::StandMotion(strikeFrames)).Slot(21, enemy_test::KeyTable(strikeFrames, strikeEvents));
  return p;
}

inline TypePackLayout Em2eLayout() { return {3, 4, 6, {}, {}, {}, {5}}; }

// ---- Type 0x2C ----------------------------------------------------------------------------------------

// Type 0x2C: the full body at 4 (120 joints: the jaws, the body the drops test and the tail 57 to 76),
// the second body at 133, the effect data at 3, and every motion and key table its states name.
inline TypePackLayout Em2cLayout() {
  return {4, 5, 3,
          {6, 7, 9, 11, 12, 13, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 43, 45, 47, 49, 50, 51, 53,
           55, 57, 59, 61, 63, 65, 67, 70, 72, 86, 95, 96, 98, 99, 100, 102, 103, 104, 106, 108, 110, 114, 115, 118,
           120, 122, 123, 124, 126, 128, 130, 132, 134, 136, 137, 139, 141, 143, 145, 146, 147},
          {8, 10, 15, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 44, 46, 48, 52, 54, 56, 58, 60, 62, 64, 66,
           71, 73, 88, 89, 90, 97, 105, 107, 109, 111, 116, 119, 121, 125, 127, 129, 131, 135, 138, 140, 142, 144, 148},
          {},
          {}};
}
// Its package: motions of `frames` frames (`lengths` by slot), key tables with the events by slot, and
// the two bodies with every joint the type names.
inline PackBuilder Em2cPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack(Em2cLayout(), frames, events, lengths);
  p.Slot(4, enemy_test::BodyModel(120)).Slot(133, enemy_test::BodyModel(120));
  return p;
}

// ---- Types 0x29 and 0x2A -------------------------------------------------------------------------------

// Type 0x29: the body, the effect data and the motions of the states it reaches; a small body of the
// 21 joints its mirror table covers.
inline TypePackLayout Em29Layout() { return {3, 4, 5, Range(6, 16, {20, 21, 22}), {}, {}, {}}; }
// Its turns (motions 12 to 14) turn it a quarter right, a quarter left and half round.
inline PackBuilder Em29Pack(uint16_t frames = 10) {
  PackBuilder p = TypePack(Em29Layout(), frames);
  p.Slot(3, enemy_test::BodyModel(21));
  p.Slot(12, enemy_test::TurnMotion(frames, -1.5707964f)).Slot(13, enemy_test::TurnMotion(frames, 1.5707964f));
  p.Slot(14, enemy_test::TurnMotion(frames, 3.1415927f));
  return p;
}

// Type 0x2A: the spring trap's body at 3 and 4, and both wires' (5 and 6, 7 and 8): posts at joints 0
// and 2 of a wire 4000 long with its middle joint 1 halfway, all three along z from the origin.
inline Bytes Em2aWireModel() { return worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 0, 2000}, {0, 0, 0, 4000}}); }
inline TypePackLayout Em2aLayout() {
  return {3, 4, 17, {9, 10, 11, 15, 18, 20, 21, 22, 23, 25, 26, 27, 28, 29}, {12, 13, 14, 16, 19, 24}, {}, {}};
}
inline PackBuilder Em2aPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {}) {
  PackBuilder p = TypePack(Em2aLayout(), frames, events);
  p.Slot(5, Em2aWireModel()).Slot(6, worldtest::TexturePack());
  p.Slot(7, Em2aWireModel()).Slot(8, worldtest::TexturePack());
  return p;
}

// ---- Type 0x2F -----------------------------------------------------------------------------------------

// Type 0x2F, the lake beast: its motions and key tables (events by key slot), the spike prop's blocks
// (46, 47) and the second look's body (5, 6). The swim's motion (slot 9) walks ahead when `walk`.
inline TypePackLayout Em2fLayout() {
  return {3, 4, 7, Range(12, 15, Range(18, 27, {8, 9, 45, 48, 49})), Range(28, 32, Range(35, 44, {50, 51})), {46},
          {6, 47}};
}
inline PackBuilder Em2fPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}, bool walk = false) {
  PackBuilder p = TypePack(Em2fLayout(), frames, events, lengths);
  p.Slot(5, enemy_test::BodyModel(50));
  if (walk) p.Slot(9, enemy_test::WalkMotion(30));
  return p;
}

// ---- Type 0x2D -----------------------------------------------------------------------------------------

// Type 0x2D: the five variants' bodies (57 parts: variant 4 hides some past 30), the motions and key
// tables of the states and of the player's grabs, the player's head-off piece (108/109).
inline TypePackLayout Em2dLayout() {
  return {4, 5, 3,
          Range(94, 107, {14, 17, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49, 51, 53, 58, 60, 62,
                          63, 65, 69, 70, 71, 74, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86, 88, 90, 92, 110, 112, 113,
                          114, 117, 119}),
          {15, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 55, 56, 57, 59, 61,
           64, 66, 72, 75, 85, 87, 89, 91, 111, 118, 120},
          {108},
          {7, 9, 11, 13, 109}};
}
inline PackBuilder Em2dPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack(Em2dLayout(), frames, events, lengths);
  p.Slot(4, enemy_test::BodyModel(57)).Slot(6, enemy_test::BodyModel(57)).Slot(8, enemy_test::BodyModel(57));
  p.Slot(10, enemy_test::BodyModel(57)).Slot(12, enemy_test::BodyModel(57));
  return p;
}

// ---- Types 0x26, 0x27 and 0x28 -------------------------------------------------------------------------

// Types 0x26, 0x27 and 0x28: the second look's textures (0x26, 0x28) and 0x28's dropped objects.
inline TypePackLayout Em26Layout() { return {3, 4, 6, Range(7, 15), Range(16, 22), {}, {5}}; }
inline TypePackLayout Em27Layout() { return {3, 4, 5, Range(6, 21, {26, 27}), {28, 29, 30}, {}, {}}; }
inline TypePackLayout Em28Layout() { return {3, 4, 10, Range(11, 25), Range(26, 29), {7, 8, 9}, {5, 6}}; }

// ---- Type 0x2B ----------------------------------------------------------------------------------------

// The giant's body: 92 joints under joint 0 at 900 up (joint j at x = 10 j), but the weak point's joint
// 62 stands 5000 to the side, so that a line through it meets no other shape.
inline Bytes Em2bBody() {
  std::vector<worldtest::Joint> list;
  list.push_back({255, 0, 900, 0});
  for (uint32_t j = 1; j < 92; ++j) list.push_back({0, j == 62 ? 5000.0f : 10.0f * j, 0, 0});
  return worldtest::ModelBin(list);
}
// The slots that hold key tables; every other slot from 24 to 233 but the props' blocks holds a motion.
inline std::vector<uint32_t> Em2bKeySlots() {
  std::vector<uint32_t> k = {97, 104, 105, 107, 108, 109, 110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121,
                             122, 123, 124, 125, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
                             157, 158, 159, 160, 161, 162, 163, 164, 166, 167, 168, 169, 170, 171, 172, 182, 193,
                             227, 230};
  for (uint32_t n = 126; n <= 143; ++n) k.push_back(n);
  for (uint32_t n = 200; n <= 207; ++n) k.push_back(n);
  return k;
}
inline std::vector<uint32_t> Em2bMotionSlots() {
  const std::vector<uint32_t> keys = Em2bKeySlots();
  std::vector<uint32_t> m;
  for (uint32_t n = 24; n <= 233; ++n) {
    const bool key = std::find(keys.begin(), keys.end(), n) != keys.end();
    const bool block = n == 213 || n == 214 || n == 223 || n == 224 || n == 106 || n == 111 || n == 165;
    if (!key && !block) m.push_back(n);
  }
  return m;
}
// The package: the bodies of the four variants, their second models, the swinging objects, the carried
// prop, the knife, the weak-point and body props, and every motion and key table of `frames` frames
// (events and lengths by slot where given).
inline PackBuilder Em2bPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p(240);
  p.Slot(3, Bytes(16, 1));
  for (uint32_t b : {4u, 7u, 10u, 13u}) p.Slot(b, Em2bBody());
  for (uint32_t m : {5u, 8u, 11u, 14u, 16u, 18u, 20u, 23u, 213u, 223u}) p.Slot(m, enemy_test::PieceModel());
  for (uint32_t t : {6u, 9u, 12u, 15u, 17u, 19u, 21u, 22u, 214u, 224u}) p.Slot(t, worldtest::TexturePack());
  const auto length = [&](uint32_t slot) {
    const auto l = lengths.find(slot);
    return l == lengths.end() ? frames : l->second;
  };
  for (uint32_t m : Em2bMotionSlots()) p.Slot(m, enemy_test::StandMotion(length(m)));
  for (uint32_t k : Em2bKeySlots()) {
    const auto e = events.find(k);
    p.Slot(k, enemy_test::KeyTable(length(k), e == events.end() ? Events{} : e->second));
  }
  return p;
}

// An "EMI" block of marker points (a u32 count, 12 bytes, then 64-byte points: x, y, z, w, yaw, kind,
// index, state).
struct EmiPointDef {
  float x, y, z, yaw;
  uint8_t kind, index, state;
  uint8_t pair = 0;  // parameter B
};
inline Bytes EmiBlock(const std::vector<EmiPointDef>& points) {
  Bytes b(16 + 64 * points.size(), 0);
  DwrStoreLE32(b.data(), static_cast<uint32_t>(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = b.data() + 16 + 64 * i;
    const float f[5] = {points[i].x, points[i].y, points[i].z, 1.0f, points[i].yaw};
    std::memcpy(p, f, sizeof f);
    p[20] = points[i].kind, p[21] = points[i].index, p[22] = points[i].state, p[23] = points[i].pair;
  }
  return b;
}

// Type 0x35, the creature of room 0x11F: its three bodies (80 joints) with the shared textures and the
// second model, the effect data, its motions and key tables (events by key slot), the player's motions
// 137 to 153 and the attached models' blocks (154, 155).
inline std::vector<uint32_t> Em35KeySlots() {
  return {11,  13,  15,  17,  19,  21,  23,  25,  27,  29,  31,  34,  36,  38,  40,  42,  44,  46,  48,
          52,  54,  56,  60,  62,  64,  66,  68,  70,  74,  76,  78,  80,  82,  84,  86,  88,  90,  96,
          98,  100, 102, 104, 106, 110, 112, 114, 116, 119, 121, 124, 126, 128, 130, 132, 134};
}
inline PackBuilder Em35Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em35KeySlots();
  std::vector<uint32_t> motions;
  for (uint32_t m = 9; m <= 153; ++m)
    if (std::find(keys.begin(), keys.end(), m) == keys.end()) motions.push_back(m);
  PackBuilder p = TypePack({3, 4, 8, motions, keys, {5, 154}, {155}}, frames, events, lengths);
  p.Slot(3, enemy_test::BodyModel(80)).Slot(6, enemy_test::BodyModel(80)).Slot(7, enemy_test::BodyModel(80));
  return p;
}

// ---- Type 0x36 ----
// Type 0x36, the regenerating hunter: both main models (60 joints) with their textures (18, 19, 35),
// the part models of both sets (4 to 17, 21 to 34, a one-joint piece each), the effect data (36), its
// motions and key tables (events by key slot), the pod's blocks (128, 129) and the growth prop's (140,
// 141).
inline std::vector<uint32_t> Em36KeySlots() {
  return {39,  41,  43,  45,  47,  49,  51,  53,  55,  57,  60,  62,  64,  66,  68,  70,  76,  78,  80,  82,  84, 86,
          89,  92,  96,  100, 103, 106, 108, 110, 112, 114, 116, 118, 137, 144, 147, 149, 151, 153, 155, 161, 163, 165};
}
inline PackBuilder Em36Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em36KeySlots();
  std::vector<uint32_t> motions;
  for (uint32_t m = 37; m <= 165; ++m)
    if (std::find(keys.begin(), keys.end(), m) == keys.end() && m != 128 && m != 129 && m != 140 && m != 141)
      motions.push_back(m);
  std::vector<uint32_t> parts = Range(4, 17, Range(21, 34, {128, 140}));
  PackBuilder p = TypePack({3, 18, 36, motions, keys, parts, {19, 35, 129, 141}}, frames, events, lengths);
  p.Slot(3, enemy_test::BodyModel(60)).Slot(20, enemy_test::BodyModel(60));
  return p;
}

// ---- Type 0x32 ----
// Type 0x32, the arena creature: the body (100 joints) on its textures (4), the second and third mesh (5,
// 6), the effect data (7), and the motions and key tables of slots 8 to 172 (events by key slot), the
// player routines' motions among them (134 to 147, 157 to 159); the remains' models and motions (148 to
// 156, 160, 161) and the prop's (170, 171) are left out.
inline std::vector<uint32_t> Em32KeySlots() {
  return {11,  15,  17,  19,  21,  23,  25,  27,  29,  31,  33,  37,  39,  41,  44,  46,  48,  52,  54,  56,
          58,  63,  67,  69,  71,  73,  75,  77,  79,  83,  85,  87,  89,  93,  97,  99,  101, 103, 105, 107,
          109, 113, 115, 117, 119, 123, 125, 127, 129, 131, 133, 163, 165, 167, 169};
}
inline PackBuilder Em32Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em32KeySlots();
  std::vector<uint32_t> motions;
  for (uint32_t m = 8; m <= 172; ++m)
    if (std::find(keys.begin(), keys.end(), m) == keys.end() && (m < 148 || (m >= 155 && m <= 161) || (m >= 162 && m <= 172 && m != 170 && m != 171)))
      motions.push_back(m);
  PackBuilder p = TypePack({3, 4, 7, motions, keys, Range(148, 154, Range(173, 181, {5, 6, 171})), {170}}, frames,
                           events, lengths);
  p.Slot(3, enemy_test::BodyModel(100));
  return p;
}

// ---- Type 0x31 ----
// Type 0x31, the walker and its rider: both bodies (120 joints) on the shared textures (6), the second
// model (4), the markers' model (5), the effect data (8), the motions and key tables (events by key
// slot), the props' blocks (117, 118) and motions, the thrown object's blocks (121, 122) and motions, and
// the finishing object's blocks (132, 133).
inline std::vector<uint32_t> Em31KeySlots() {
  return {11, 13, 17, 19, 21, 23, 26, 29, 31, 33, 35, 37, 39, 41, 43, 48, 51, 56, 60, 62,
          71, 73, 75, 78, 80, 83, 88, 90, 96, 100, 104, 109};
}
inline PackBuilder Em31Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em31KeySlots();
  std::vector<uint32_t> motions;
  for (uint32_t m = 9; m <= 131; ++m)
    if (std::find(keys.begin(), keys.end(), m) == keys.end() && m != 117 && m != 118 && m != 121 && m != 122)
      motions.push_back(m);
  PackBuilder p = TypePack({3, 6, 8, motions, keys, {4, 5, 117, 121, 132}, {118, 122, 133}}, frames, events, lengths);
  p.Slot(3, enemy_test::BodyModel(120)).Slot(7, enemy_test::BodyModel(120));
  return p;
}

// ---- Type 0x38 ----
// Type 0x38, the five-unit creature: the bodies of the body (60 joints), the arms, the core and the
// mount (20 each) on the shared textures (7), the body's second model (8, 9), the effect data (10), the
// motions and key tables (events by key slot) and the eye object's blocks (80, 81).
inline std::vector<uint32_t> Em38KeySlots() { return {15, 19, 21, 24, 32, 36, 50, 52, 56, 58, 60, 62, 74}; }
inline PackBuilder Em38Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em38KeySlots();
  std::vector<uint32_t> motions;
  for (uint32_t m = 11; m <= 79; ++m)
    if (std::find(keys.begin(), keys.end(), m) == keys.end()) motions.push_back(m);
  PackBuilder p = TypePack({3, 7, 10, motions, keys, {8, 80}, {9, 81}}, frames, events, lengths);
  p.Slot(3, enemy_test::BodyModel(60));
  for (uint32_t body = 4; body <= 6; ++body) p.Slot(body, enemy_test::BodyModel(20));
  return p;
}

// ---- The late members of the common family (ids 0x40 to 0x4F) -----------------------------------------

// A late member's package: the common package with the row's body (the mesh at slot 1's entry, the
// textures at slot 0's), the family's motion group from slot 2's entry (motions at its even words and
// the last, key tables at the odd ones, then the four move tables) and a motion at every other listed
// slot of both tables.
inline PackBuilder Em4xPack(uint8_t id, uint8_t subType, uint16_t number = 1) {
  PackBuilder p = enemy_test::CommonPack();
  Em4xChoice c;
  Em4xChoose(id, subType, number, &c);
  for (uint16_t e : c.body)
    if (e) p.Slot(e, enemy_test::StandMotion());
  for (uint16_t e : c.action)
    if (e) p.Slot(e, enemy_test::StandMotion());
  if (const uint32_t g = c.body[2]) {
    for (uint32_t w = 0; w <= EM_MOTION_WORDS + EM_MOVE_TABLES - 1; ++w) {
      const bool keys = w < EM_MOTION_WORDS - 1 && w % 2;
      p.Slot(g + w, keys ? enemy_test::KeyTable(60, {}) : w == 2 ? enemy_test::WalkMotion() : enemy_test::StandMotion());
    }
  }
  p.Slot(c.body[1], enemy_test::BodyModel()).Slot(c.body[0], worldtest::TexturePack());
  return p;
}

// ---- Type 0x4E, the emplacement ---------------------------------------------------------------------

// The gun's body (3, 4) and the cannon's (5, 6), both banks' effect data (9, 10) and the motions 11 to
// 19 (lengths by slot where given).
inline PackBuilder Em4ePack(uint16_t frames = 10, const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack({3, 4, 9, Range(11, 19), {}, {}, {}}, frames, {}, lengths);
  p.Slot(5, enemy_test::BodyModel(50)).Slot(6, worldtest::TexturePack()).Slot(10, Bytes(16, 1));
  return p;
}

// ---- Type 0x3A ---------------------------------------------------------------------------------------

// Type 0x3A: the gunship's body at 4 and 5, its gun's motions 6 and 7, the charge's mesh at 8 and 9,
// the mine's body at 10 and 11 with its motions 12 to 20 (14 the walk's key table), the effects at 3.
inline TypePackLayout Em3aLayout() { return {4, 5, 3, {6, 7, 12, 13, 15, 16, 17, 18, 19, 20}, {14}, {8}, {9}}; }
inline PackBuilder Em3aPack(uint16_t frames = 10) {
  PackBuilder p = TypePack(Em3aLayout(), frames);
  p.Slot(10, enemy_test::BodyModel(50)).Slot(11, worldtest::TexturePack());
  return p;
}

// ---- Type 0x3D ---------------------------------------------------------------------------------------

// Type 0x3D: the body at 5 and 6 (its guns, rotors and the missiles' joints 12 to 15), the effects at 3,
// the missiles' mesh and textures at 7 and 8.
inline TypePackLayout Em3dLayout() { return {5, 6, 3, {}, {}, {7}, {8}}; }

// ---- Type 0x3B ---------------------------------------------------------------------------------------

// Type 0x3B: the machine's body at 3 and 4 with its run (6, `runFrames` long), breakdowns (130 and 60
// frames) and start, the
// effects at 5; the explosive object's body at 10 and 11, its motions 12 and 13; the partner's 14.
inline PackBuilder Em3bPack(uint16_t runFrames = 500) {
  PackBuilder p = TypePack({3, 4, 5, {6, 7, 8, 9, 12, 13, 14}, {}, {}, {}}, 10, {}, {{6, runFrames}, {7, 130}, {8, 60}});
  p.Slot(10, enemy_test::BodyModel(50)).Slot(11, worldtest::TexturePack());
  return p;
}

// ---- Type 0x3C ---------------------------------------------------------------------------------------

// Type 0x3C: the bodies at 5 and 6 (alternate 9 and 10), the second bodies 7 and 11 on textures 8, the
// arms 12 and 14 on 13, the effects at 3; each motion of both sets with its key table (the events by
// key slot), the ambush poses, the growth's model (72, 73) and motions, the small props' (101 to 103),
// the partner's and the player's motions.
inline PackBuilder Em3cPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  std::vector<uint32_t> motions = Range(74, 84, Range(86, 95, {68, 69, 70, 99, 103, 104, 105, 106, 107}));
  std::vector<uint32_t> keys;
  for (uint32_t base : {15u, 41u}) {
    motions.push_back(base);
    motions.push_back(base + 25);
    for (uint32_t m = base + 1; m < base + 25; m += 2) {
      if (m == base + 7) continue;  // no motion between the catch and the dormant pose
      motions.push_back(m);
      keys.push_back(m + 1);
    }
  }
  PackBuilder p = TypePack({5, 6, 3, motions, keys, {7, 12, 14, 72, 101}, {8, 13, 73, 102}}, frames, events, lengths);
  p.Slot(9, enemy_test::BodyModel(50)).Slot(10, worldtest::TexturePack()).Slot(11, enemy_test::PieceModel());
  p.Slot(96, Bytes(16, 0)).Slot(97, Bytes(16, 0));
  p.Slot(16, enemy_test::WalkMotion(frames)).Slot(18, enemy_test::WalkMotion(frames));  // the walk and run go ahead
  return p;
}

// ---- Type 0x3F ---------------------------------------------------------------------------------------

// Type 0x3F: the body at 7 (54 joints) with textures 4, its further models 8 to 10, the limbs' models 11
// and 12 with textures 5 and 6, the effects at 3, every motion 13 to 110 of `frames` frames (`lengths` by
// slot), the knife's mesh 97 and textures 96.
inline PackBuilder Em3fPack(uint16_t frames = 10, const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack({7, 4, 3, Range(13, 95, Range(98, 110)), {}, {8, 9, 10, 11, 12, 97}, {5, 6, 96}}, frames, {},
                           lengths);
  p.Slot(7, enemy_test::BodyModel(54));
  p.Slot(14, enemy_test::WalkMotion(frames)).Slot(18, enemy_test::WalkMotion(frames));  // the walks go ahead
  return p;
}

// ---- Type 0x39 ----
// Type 0x39, the pursuer: its three bodies (128 joints) and their extra parts, the hand models, the
// damaged body, the hand-held objects, the case and the shell, the knife (296/297), the effect data (3),
// its motions with their key tables (a key table at the slot after each keyed motion; events by key
// slot) and the player's motions 267 to 304 (268 the back dodge's key table).
inline std::vector<uint32_t> Em39KeySlots() {
  std::vector<uint32_t> keys;
  for (uint32_t m : {59u,  61u,  63u,  65u,  67u,  69u,  71u,  73u,  75u,  77u,  79u,  81u,  83u,  85u,  87u,  89u,
                     91u,  93u,  95u,  97u,  99u,  101u, 103u, 105u, 108u, 110u, 112u, 114u, 116u, 118u, 120u, 130u,
                     132u, 135u, 137u, 139u, 141u, 143u, 145u, 147u, 150u, 152u, 154u, 158u, 160u, 162u, 168u, 171u,
                     173u, 175u, 179u, 181u, 183u, 185u, 187u, 189u, 191u, 193u, 195u, 200u, 208u, 211u, 214u, 216u,
                     218u, 220u, 222u, 224u, 226u, 228u, 233u, 235u, 237u, 239u, 241u, 243u, 245u, 247u, 249u, 251u,
                     253u, 267u})
    keys.push_back(m + 1);
  return keys;
}
inline PackBuilder Em39Pack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  const std::vector<uint32_t> keys = Em39KeySlots();
  const std::vector<uint32_t> models = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 21, 26, 27, 32, 36, 42, 44, 48, 54, 296, 306, 307};
  const std::vector<uint32_t> textures = {15, 17, 19, 22, 23, 24, 28, 29, 30, 31, 33, 37, 43, 45, 49, 55, 297, 308};
  std::vector<uint32_t> motions;
  for (uint32_t m = 38; m <= 310; ++m) {
    const bool taken = std::find(keys.begin(), keys.end(), m) != keys.end() ||
                       std::find(models.begin(), models.end(), m) != models.end() ||
                       std::find(textures.begin(), textures.end(), m) != textures.end() || m == 305;
    if (!taken) motions.push_back(m);
  }
  PackBuilder p = TypePack({20, 22, 3, motions, keys, models, textures}, frames, events, lengths);
  p.Slot(20, enemy_test::BodyModel(128)).Slot(25, enemy_test::BodyModel(128)).Slot(305, enemy_test::BodyModel(128));
  return p;
}

}  // namespace em_test
