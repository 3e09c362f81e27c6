// Impact effects by the hit triangle's surface row: water or dust on the room's floor, the row's own
// effect and sound, the rows that sound only by their flag, and the rows and effects that give none.
#include "prog/effect/area/eff_hit.h"

#include <gtest/gtest.h>

#include <cstring>

#include "effect/particle/class_fixtures.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/work.h"

namespace effect_area_eff_hit_test {

namespace {

using efftest::Billboard;
using efftest::Definition;

// A bank apart from bank 0, which holds the common water and dust effects, so a row's own effect
// cannot be mistaken for one of them.
constexpr int kRowBank = 9, kRowNumber = 5;

// Sets up surface rows 2, 4 and 5 with the same effect pairs and leaves the others without
// parameters. The parameters and the room's floor are shared state outside the fixture, so
// TearDown resets both.
class ImpactEffects : public efftest::ParticleClasses {
 protected:
  void SetUp() override {
    ParticleClasses::SetUp();
    efftest::Block common;
    for (uint8_t n : {uint8_t{EFF_HIT_WATER_NUMBER}, uint8_t{EFF_HIT_DUST_NUMBER}, uint8_t{EFF_HIT_DUST2_NUMBER}})
      common.definitions.push_back(Definition{n, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
    ASSERT_EQ(Register(common, 0), 1);
    efftest::Block row;
    row.definitions.push_back(Definition{kRowNumber, 0, EFF_JOINT_WORLD, {}, {}, {Billboard(1)}});
    ASSERT_EQ(Register(row, kRowBank), 1);
    HitSysResetSlotParams(&HitSysEat);
    HitSurfaceRow keyed{};
    // All pairs start without an effect, then one is filled in. Hit kind 3 falls under pair 4 and
    // finds bank 9, number 5; kind 14 lies past 12 and finds nothing.
    for (auto& pair : keyed.pairs) pair[0] = HIT_ROW_NO_EFFECT_BANK, pair[1] = 1;
    keyed.pairs[4][0] = kRowBank, keyed.pairs[4][1] = kRowNumber;  // hit kinds 1 to 12
    HitSysSetSlotParams(&HitSysEat, 2, &keyed);
    HitSysSetSlotParams(&HitSysEat, 4, &keyed);
    // Rows 4 and 5 differ only in this bit, which decides whether they sound.
    keyed.lead = 0x1;
    HitSysSetSlotParams(&HitSysEat, 5, &keyed);
    g_SystemWork->gameState[0] = 3;
  }
  void TearDown() override {
    // The floor data was built in fse_, which dies with the fixture, so the room lets go of it
    // first.
    RoomFseInit(nullptr, 0);
    HitSysResetSlotParams(&HitSysEat);
    ParticleClasses::TearDown();
  }
  // The definitions the spawned sequences play.
  static std::vector<const uint8_t*> Spawned() {
    std::vector<const uint8_t*> out;
    for (uint32_t i = 0; i < EffTableCount(); ++i)
      if (EffTableAt(i)->state & EFF_INST_IN_USE) out.push_back(EffTableAt(i)->source);
    return out;
  }
  // A floor-sound area of water round the origin.
  void WaterFloor() {
    // One header and one entry, all zero, so that only the fields set below carry a value.
    fse_.assign(FSE_HEADER_SIZE + FSE_ENTRY_SIZE, 0);
    // Four bytes, so the terminating zero of the string is copied too.
    std::memcpy(fse_.data(), "FSE", 4);
    DwrStoreLE16(&fse_[4], FSE_VERSION);
    DwrStoreLE16(&fse_[6], 1);
    const std::vector<uint8_t> shape = efftest::AreaList({efftest::Area{0, 0, -100, -100, 100, 100}});
    uint8_t* e = &fse_[FSE_HEADER_SIZE];
    e[0] = 1, e[1] = FSE_FLOOR, e[71] = 0xFF;
    // The shape is borrowed from an area list made by the shared helper: past its 4-byte header
    // and 16 bytes into the area. The 48 bytes fill 20 to 67 of the entry and stay clear of the
    // material at 69.
    std::memcpy(e + 20, shape.data() + 4 + 16, 48);
    e[69] = FSE_MATERIAL_WATER;
    ASSERT_EQ(RoomFseInit(fse_.data(), static_cast<uint32_t>(fse_.size())), 1);
  }
  std::vector<uint8_t> fse_;
};

TEST_F(ImpactEffects, EachSurfaceRowGivesItsEffectsAndSounds) {
  const Vec4 at{0, 0, 0, 1}, up{0, 1, 0, 0}, wall{1, 0, 0, 0};
  const uint8_t* water = EffDataFind(0, EFF_HIT_WATER_NUMBER);
  const uint8_t* dust = EffDataFind(0, EFF_HIT_DUST_NUMBER);
  const uint8_t* dust2 = EffDataFind(0, EFF_HIT_DUST2_NUMBER);
  const uint8_t* own = EffDataFind(kRowBank, kRowNumber);
  const struct {
    const char* name;
    bool wet;
    Vec4 normal;
    int row, kind, result;
    std::vector<const uint8_t*> effects;
  } rows[] = {
      {"room floor over water", true, up, 0, 3, EFF_HIT_EFFECT | EFF_HIT_SOUND, {water}},
      {"room wall by water", true, wall, 0, 3, EFF_HIT_EFFECT, {dust}},
      {"room floor, dry", false, up, 0, 3, EFF_HIT_EFFECT, {dust}},
      {"row 1", false, up, 1, 3, EFF_HIT_EFFECT, {dust, dust2}},
      {"row 2", false, up, 2, 3, EFF_HIT_EFFECT | EFF_HIT_SOUND, {own}},
      {"row 2, a kind without a pair", false, up, 2, 14, EFF_HIT_SOUND, {}},
      {"row 2, kind 46: none", false, up, 2, 46, EFF_HIT_SOUND, {}},
      {"row 4 without its flag", false, up, 4, 3, EFF_HIT_EFFECT, {own}},
      {"row 5 with its flag", false, up, 5, 3, EFF_HIT_EFFECT | EFF_HIT_SOUND, {own}},
      {"row 6 without parameters", false, up, 6, 3, 0, {}},
      {"row 3", false, up, 3, 3, 0, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The floor is set anew for every row, so water from one case does not reach the dry ones
    // after it.
    if (r.wet) WaterFloor();
    else RoomFseInit(nullptr, 0);
    EffKillEverything();
    // Spawned looks only at the in-use bit, which a dying instance can still carry, so an update
    // follows the kill before the next hit.
    EffUpdateAll();
    EXPECT_EQ(EffHitSurface(&at, &r.normal, r.row, r.kind), r.result);
    EXPECT_EQ(Spawned(), r.effects);
  }
}

}  // namespace

}  // namespace effect_area_eff_hit_test
