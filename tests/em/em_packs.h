// The enemy types' data packages built by code (on enemy_test::PackBuilder): the model data and
// textures at the type's slots, every motion slot a short stand motion, every key table slot a table
// with the events a test asks for, and each type's slots as its module reads them.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "enemy/enemy_packs.h"
#include "world/world_fixtures.h"

namespace em_test {

using enemy_test::Bytes;
using enemy_test::PackBuilder;

// Key-table events by frame.
using Events = std::vector<std::pair<int, uint8_t>>;

// A type's package: model data and textures at their slots, the effect data (when the type has a slot
// for it), a motion of `frames` frames in every motion slot and a key table in every key slot (events
// by slot where given).
struct TypePackSpec {
  uint32_t model, texture;
  int effects = -1;
  std::vector<uint32_t> motions, keys;
  std::vector<uint32_t> extraModels, extraTextures;
};
inline PackBuilder TypePack(const TypePackSpec& spec, uint16_t frames = 10,
                            const std::map<uint32_t, Events>& events = {},
                            const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p(100);
  p.Slot(spec.model, enemy_test::BodyModel(50)).Slot(spec.texture, worldtest::TexturePack());
  if (spec.effects >= 0) p.Slot(static_cast<uint32_t>(spec.effects), Bytes(16, 1));
  for (uint32_t m : spec.extraModels) p.Slot(m, enemy_test::PieceModel());
  for (uint32_t t : spec.extraTextures) p.Slot(t, worldtest::TexturePack());
  for (uint32_t m : spec.motions) {
    const auto len = lengths.find(m);
    p.Slot(m, enemy_test::StandMotion(len == lengths.end() ? frames : len->second));
  }
  for (uint32_t k : spec.keys) {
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
inline TypePackSpec Em21Spec() {
  return {3, 4, -1, Range(6, 11, Range(23, 26, Range(29, 32, Range(35, 37)))), Range(12, 22, {27, 28, 33, 34, 38}), {},
          {5}};
}
inline TypePackSpec Em22Spec() {
  return {3, 4, 5, Range(6, 6, Range(8, 8, Range(10, 25, Range(52, 55, Range(58, 59, Range(61, 63, Range(67, 68,
          Range(72, 75, Range(78, 79, Range(82, 88)))))))))),
          Range(32, 36, Range(43, 51, {38, 60, 64, 65, 66, 69, 81, 89})), {56, 70}, {57, 71}};
}
inline TypePackSpec Em23Spec() {
  return {4, 7, 3, Range(8, 14, {19, 20, 21}), Range(27, 39, {41}), {5, 6}, {}};
}
inline TypePackSpec Em24Spec() {
  return {4, 5, 3, {6, 7, 8, 9, 13, 14, 16, 17, 18, 20, 22}, {23}, {24}, {25, 26, 27}};
}
inline TypePackSpec Em25Spec() {
  return {3, 4, 6, {7, 8, 9, 11, 13, 14, 15, 18, 20, 24, 25, 27, 29, 31, 32, 33, 35, 37, 38, 40, 42, 46, 47, 50, 51, 52},
          {12, 19, 21, 26, 28, 30, 34, 36, 41, 45}, {48}, {49}};
}

// Type 0x30: the further meshes, the props' blocks and motions and the props' link data (slot 31).
inline TypePackSpec Em30Spec() {
  return {3, 4, 13, Range(22, 30, {14, 15, 19}), {}, {5, 7, 8, 9, 10, 11, 12, 17, 20}, {6, 18, 21}};
}
inline PackBuilder Em30Pack(uint16_t frames = 10, const std::map<uint32_t, uint16_t>& lengths = {}) {
  PackBuilder p = TypePack(Em30Spec(), frames, {}, lengths);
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

inline TypePackSpec Em2eSpec() { return {3, 4, 6, {}, {}, {}, {5}}; }

// ---- Type 0x2C ----------------------------------------------------------------------------------------

// Type 0x2C: the full body at 4 (120 joints: the jaws, the body the drops test and the tail 57 to 76),
// the second body at 133, the effect data at 3, and every motion and key table its states name.
inline TypePackSpec Em2cSpec() {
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
  PackBuilder p = TypePack(Em2cSpec(), frames, events, lengths);
  p.Slot(4, enemy_test::BodyModel(120)).Slot(133, enemy_test::BodyModel(120));
  return p;
}

// ---- Types 0x29 and 0x2A -------------------------------------------------------------------------------

// Type 0x29: the body, the effect data and the motions of the states it reaches; a small body of the
// 21 joints its mirror table covers.
inline TypePackSpec Em29Spec() { return {3, 4, 5, Range(6, 16, {20, 21, 22}), {}, {}, {}}; }
// Its turns (motions 12 to 14) turn it a quarter right, a quarter left and half round.
inline PackBuilder Em29Pack(uint16_t frames = 10) {
  PackBuilder p = TypePack(Em29Spec(), frames);
  p.Slot(3, enemy_test::BodyModel(21));
  p.Slot(12, enemy_test::TurnMotion(frames, -1.5707964f)).Slot(13, enemy_test::TurnMotion(frames, 1.5707964f));
  p.Slot(14, enemy_test::TurnMotion(frames, 3.1415927f));
  return p;
}

// Type 0x2A: the spring trap's body at 3 and 4, and both wires' (5 and 6, 7 and 8): posts at joints 0
// and 2 of a wire 4000 long with its middle joint 1 halfway, all three along z from the origin.
inline Bytes Em2aWireModel() { return worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 0, 2000}, {0, 0, 0, 4000}}); }
inline TypePackSpec Em2aSpec() {
  return {3, 4, 17, {9, 10, 11, 15, 18, 20, 21, 22, 23, 25, 26, 27, 28, 29}, {12, 13, 14, 16, 19, 24}, {}, {}};
}
inline PackBuilder Em2aPack(uint16_t frames = 10, const std::map<uint32_t, Events>& events = {}) {
  PackBuilder p = TypePack(Em2aSpec(), frames, events);
  p.Slot(5, Em2aWireModel()).Slot(6, worldtest::TexturePack());
  p.Slot(7, Em2aWireModel()).Slot(8, worldtest::TexturePack());
  return p;
}

// ---- Type 0x3A ---------------------------------------------------------------------------------------

// Type 0x3A: the gunship's body at 4 and 5, its gun's motions 6 and 7, the charge's mesh at 8 and 9,
// the mine's body at 10 and 11 with its motions 12 to 20 (14 the walk's key table), the effects at 3.
inline TypePackSpec Em3aSpec() { return {4, 5, 3, {6, 7, 12, 13, 15, 16, 17, 18, 19, 20}, {14}, {8}, {9}}; }
inline PackBuilder Em3aPack(uint16_t frames = 10) {
  PackBuilder p = TypePack(Em3aSpec(), frames);
  p.Slot(10, enemy_test::BodyModel(50)).Slot(11, worldtest::TexturePack());
  return p;
}

// ---- Type 0x3D ---------------------------------------------------------------------------------------

// Type 0x3D: the body at 5 and 6 (its guns, rotors and the missiles' joints 12 to 15), the effects at 3,
// the missiles' mesh and textures at 7 and 8.
inline TypePackSpec Em3dSpec() { return {5, 6, 3, {}, {}, {7}, {8}}; }

// ---- Type 0x3B ---------------------------------------------------------------------------------------

// Type 0x3B: the machine's body at 3 and 4 with its run (6, `runFrames` long), breakdowns (130 and 60
// frames) and start, the
// effects at 5; the explosive object's body at 10 and 11, its motions 12 and 13; the partner's 14.
inline PackBuilder Em3bPack(uint16_t runFrames = 500) {
  PackBuilder p = TypePack({3, 4, 5, {6, 7, 8, 9, 12, 13, 14}, {}, {}, {}}, 10, {}, {{6, runFrames}, {7, 130}, {8, 60}});
  p.Slot(10, enemy_test::BodyModel(50)).Slot(11, worldtest::TexturePack());
  return p;
}

}  // namespace em_test
