// Fuzz target for the placed object enemies and the range target. The first byte picks the kind:
// even: [class][variant][record word, 2 bytes][form][bytes]: the class and variant pick a placement
// type of the boxes, gates, levers, explosives, breakable and effect props and the trap; its record
// word is set; the bytes are the model entry of a well-formed package (form bit 0 clear) or the whole
// package (set); the placement is made through EtcCreate and the room runs 120 frames, hits posted on
// every unit now and then, the player circling. Odd: the bytes are a range target's spawn record of
// any length, set up on a well-formed package and run 120 frames with hits on its shapes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/object_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "object/etc/etc_blocks.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/object/etc/etc_create.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/range/em_range_target.h"

namespace {

constexpr uint16_t kRoom = 0x103;
// The placement types by class: boxes, gates, levers, explosives, breakable props, effect props, traps.
const std::vector<std::vector<uint16_t>> kTypes = {
    {1, 2, 17, 30, 31, 46, 47}, {15, 27, 38, 58, 67, 75, 76, 79, 97}, {14}, {18, 45, 60}, {26},
    {10, 11, 12, 16, 20, 25, 28, 56}, {66}};
// The effect model slots the types take their textures from.
const int kSlots[] = {4, 9, 11, 13, 15, 68, 69, 70, 75, 81, 93};

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::vector<uint8_t> Package(uint16_t type, const std::vector<uint8_t>* model) {
  std::vector<etctest::NamedEntry> entries = etctest::TypeEntries(type);
  if (model) entries[0].data = *model;
  const EtcTypeRow* row = EtcTypeRowGet(type);
  if (row && row->secondModel) entries.push_back({row->secondModel, worldtest::ModelBin({{255, 0, 0, 0}})});
  entries.push_back({kEm61ActionMotion, worldtest::Motion(12, {})});
  return etctest::NamedPack(entries);
}

std::vector<uint8_t> Input(uint8_t cls, uint8_t variant, uint16_t word, uint8_t form, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> in = {0, cls, variant, uint8_t(word), uint8_t(word >> 8), form};
  in.insert(in.end(), rest.begin(), rest.end());
  return in;
}

std::vector<uint8_t> Spawn(int kind, const std::vector<int32_t>& stream) {
  std::vector<int32_t> words{0, kind, 0, 0, 6000};
  words.insert(words.end(), stream.begin(), stream.end());
  std::vector<uint8_t> in(1 + 4 * words.size(), 1);
  std::memcpy(in.data() + 1, words.data(), 4 * words.size());
  return in;
}

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}});
  for (uint8_t c = 0; c < kTypes.size(); ++c) {
    char name[32];
    std::snprintf(name, sizeof name, "class%u", c);
    worldfuzz::WriteSeed(folder, name, Input(c, 0, 0, 0, model));
    std::snprintf(name, sizeof name, "class%u_spent", c);
    worldfuzz::WriteSeed(folder, name, Input(c, 1, 1, 0, model));
  }
  worldfuzz::WriteSeed(folder, "package", Input(0, 0, 0, 1, Package(31, nullptr)));
  worldfuzz::WriteSeed(folder, "target", Spawn(0, {0, 2, 20, 3, 1000, 0, 6000, 50, 1}));
  worldfuzz::WriteSeed(folder, "target_arm", Spawn(5, {0, 2, 200, 4}));
  worldfuzz::WriteSeed(folder, "target_cut", Spawn(2, {0, 3, 100}));
}

void Models() {
  static const std::vector<uint8_t> model = worldtest::ModelBin({{255, 0, 0, 0}}), textures = worldtest::TexturePack();
  static std::vector<std::vector<uint8_t>> copies;
  copies.clear();
  for (int slot : kSlots) {
    copies.push_back(model);
    copies.push_back(textures);
    EffModelRegister(slot, 7, copies[copies.size() - 2].data(), uint32_t(model.size()), copies.back().data(),
                     uint32_t(textures.size()), nullptr, 0, nullptr, 0);
  }
}

// The room's frames: the player circling, a hit on every unit every 10 frames.
void Frames(uint8_t seed) {
  EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit);
  for (int frame = 0; frame < 120; ++frame) {
    const float a = 0.05f * frame;
    if (player) player->position = Vec4{2500.0f * std::sin(a), 0, 2500.0f * std::cos(a), 1}, player->CalcMatrix();
    if (frame % 10 == 5)
      for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
        auto* u = dynamic_cast<EnemyBase*>(b);
        if (!u || u == player) continue;
        const HitShape* shape = &u->hitShape;
        for (int k = 0; shape && k < (seed + frame) % 4; ++k) shape = shape->next;
        EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, uint8_t(seed + frame) % EM_HIT_KINDS, &u->position,
                 int32_t(seed) << 20, shape);
      }
    g_EnemyPool.MoveAll();
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next)
      if (auto* u = dynamic_cast<EnemyBase*>(b); u && !Finite(u->position)) {
        std::fprintf(stderr, "NaN frame %d id %x routine %d.%d.%d\n", frame, u->id, u->routine[0], u->routine[1],
                     u->routine[2]);
        std::abort();
      }
  }
}

void Props(const uint8_t* data, size_t size) {
  if (size < 6) return;
  const std::vector<uint16_t>& types = kTypes[data[1] % kTypes.size()];
  const uint16_t type = types[data[2] % types.size()];
  const std::vector<uint8_t> rest(data + 6, data + size);
  const std::vector<uint8_t> package = (data[5] & 1) ? rest : Package(type, &rest);
  objectfuzz::Room(kRoom);
  Models();
  EtcReset();
  if (uint16_t* word = RoomGetEtcWord(0, kRoom)) *word = uint16_t(data[3] | data[4] << 8);
  EtcSetPackage(package.empty() ? nullptr : package.data(), uint32_t(package.size()));
  const std::vector<uint8_t> ets = etctest::Ets({{type, 0, {0, 0, 0, 1}, {0, 0.5f, 0, 0}}});
  EtcCreateAll(ets.data(), uint32_t(ets.size()));
  Frames(data[2]);
  EtcReset();
}

void Target(const uint8_t* data, size_t size) {
  objectfuzz::Room(kRoom);
  const std::vector<uint32_t> models{6, 8, 10, 12, 14, 16, 18, 20}, textures{7, 9, 11, 13, 15, 17, 19, 21};
  static std::vector<uint8_t> pack = em_test::TypePack({4, 5, 3, {}, {}, models, textures}).Build();
  auto* t = enemy_test::BuildOnPack<EmRangeTarget>(pack, EmRangeTargetCreate);
  if (!t) return;
  const std::vector<uint8_t> record(data + 1, data + size);  // exactly the input: a read past it is caught
  EmRangeTargetSetupFromRecord(t, record.empty() ? nullptr : record.data(), uint32_t(record.size()));
  Frames(size > 1 ? data[1] : 0);
  if (UnitIsLive(t)) EmRangeTargetReset(t);
  for (int frame = 0; frame < 30; ++frame) g_EnemyPool.MoveAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  switch (data[0] % 2) {
    case 0: Props(data, size); break;
    default: Target(data, size); break;
  }
  g_PlayerUnit = nullptr;
  return 0;
}
